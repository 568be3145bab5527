#pragma once
// Where the window's own files are: the day's decode log and conf.ini.
//
// Beside the program when its folder can be written (run from the build folder, or a copy in
// a folder of the operator's). An installed program (in /usr/bin, say) cannot write there: its
// decode log goes to the user's data folder for the program, and conf.ini is read from the
// program's folder when it is there, else from the user's configuration folder for the program.
#include <QString>
#include <functional>

namespace kirav {

struct ProgramFolders {
  QString program;     // the executable's folder
  QString userData;    // e.g. ~/.local/share/kirav (QStandardPaths::AppDataLocation)
  QString userConfig;  // e.g. ~/.config/kirav (QStandardPaths::AppConfigLocation)
};

// What is asked of the file system; tests put their own answers in.
struct FolderAccess {
  std::function<bool(const QString& folder)> canWrite;    // a folder this user may write in
  std::function<bool(const QString& file)> exists;        // a file (or anything) of that name
  std::function<bool(const QString& folder)> makeFolder;  // made with its parents, or there

  static FolderAccess System();
};

struct FilePlaces {
  // The decode log's folder; empty when there is none: the user's data folder could not be
  // made, and no log is written.
  QString logFolder;
  // The folder that was wanted for the log, also when it could not be made.
  QString wantedLogFolder;
  // The conf.ini read at start.
  QString configFile;
};

// Decides once at start; makes the user's data folder when the log goes there.
FilePlaces ChooseFilePlaces(const ProgramFolders& folders,
                            const FolderAccess& access = FolderAccess::System());

}  // namespace kirav
