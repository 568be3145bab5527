// Where the decode log and conf.ini are: beside a writable program, else in the user's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSet>
#include <QString>

#include "TempDir.h"
#include "files/FilePlaces.h"

namespace kirav {
namespace {

// Folder names in the order program, user data, user configuration; the first test only compares
// them inside the access functions it hands in, and nothing touches the disk.
const ProgramFolders kFolders{"/opt/kirav/bin", "/home/op/.local/share/kirav",
                              "/home/op/.config/kirav"};

// What the program folder allows, and where the log and conf.ini must then be; an empty logFolder
// means that no log is written.
struct Case {
  const char* name;
  bool programWritable;
  bool configBesideProgram;
  bool dataFolderCanBeMade;
  QString logFolder;
  QString configFile;
};

// Across the table, conf.ini beside the program is chosen whenever it exists or the program folder
// is writable; otherwise the user's configuration folder is used.
const Case kCases[] = {
    {"build folder: both beside the program", true, true, true, "/opt/kirav/bin",
     "/opt/kirav/bin/conf.ini"},
    {"build folder without conf.ini: still beside the program", true, false, true, "/opt/kirav/bin",
     "/opt/kirav/bin/conf.ini"},
    {"installed with conf.ini beside: log in the user's data folder", false, true, true,
     "/home/op/.local/share/kirav", "/opt/kirav/bin/conf.ini"},
    {"installed: conf.ini from the user's configuration folder", false, false, true,
     "/home/op/.local/share/kirav", "/home/op/.config/kirav/conf.ini"},
    {"installed, data folder cannot be made: no log", false, false, false, "",
     "/home/op/.config/kirav/conf.ini"},
};

TEST(FilePlacesTest, ChoosesByWhatTheProgramFolderAllows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QSet<QString> made;
    FolderAccess access;
    // Only the program folder can be writable, and only when the case says so; any other folder
    // answers false.
    access.canWrite = [&](const QString& folder) {
      return folder == kFolders.program && c.programWritable;
    };
    // The user's conf.ini always exists here, so a case that still picks the program's conf.ini
    // shows that the program's file takes precedence.
    access.exists = [&](const QString& file) {
      return file == kFolders.program + "/conf.ini" ? c.configBesideProgram
                                                    : file == kFolders.userConfig + "/conf.ini";
    };
    // Records every folder that is asked for and answers as the case says.
    access.makeFolder = [&](const QString& folder) {
      made.insert(folder);
      return c.dataFolderCanBeMade;
    };

    const FilePlaces places = ChooseFilePlaces(kFolders, access);
    EXPECT_EQ(places.logFolder, c.logFolder);
    EXPECT_EQ(places.configFile, c.configFile);
    // wantedLogFolder names the intended folder even when that folder could not be made and
    // logFolder is empty.
    EXPECT_EQ(places.wantedLogFolder, c.programWritable ? kFolders.program : kFolders.userData);
    // A program that writes beside itself makes no folder in the user's home.
    EXPECT_EQ(made, c.programWritable ? QSet<QString>{} : QSet<QString>{kFolders.userData});
  }
}

QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(FilePlacesTest, SystemAccessOnRealFolders) {
  test::TempDir dir;
  const auto file = dir.path() / "a-file";
  test::WriteFile(file, "x");
  // The real file-system functions, checked on a temporary folder.
  const FolderAccess access = FolderAccess::System();

  EXPECT_TRUE(access.canWrite(Q(dir.path())));
  EXPECT_FALSE(access.canWrite(Q(file)));
  EXPECT_FALSE(access.canWrite(Q(dir.path() / "missing")));
  // A file, a missing path and the empty name are all not writable folders.
  EXPECT_FALSE(access.canWrite(""));
  EXPECT_TRUE(access.exists(Q(file)));
  EXPECT_FALSE(access.exists(Q(dir.path() / "missing")));

  // Made with its parents; a folder that is there already counts as made.
  const auto nested = dir.path() / "share" / "kirav";
  EXPECT_TRUE(access.makeFolder(Q(nested)));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(access.makeFolder(Q(nested)));
  // Under a file, or with no name, nothing can be made.
  EXPECT_FALSE(access.makeFolder(Q(file / "kirav")));
  EXPECT_FALSE(access.makeFolder(""));
}

TEST(FilePlacesTest, ReadOnlyProgramFolderSendsTheLogToTheUser) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  test::TempDir program, user;
  ASSERT_EQ(chmod(program.path().c_str(), 0555), 0);
  const FilePlaces places = ChooseFilePlaces(
      {Q(program.path()), Q(user.path() / "data" / "kirav"), Q(user.path() / "config")});
  // Permissions are restored before the checks, so TempDir can remove the folder even when a check
  // fails.
  chmod(program.path().c_str(), 0755);
  EXPECT_EQ(places.logFolder, Q(user.path() / "data" / "kirav"));
  EXPECT_TRUE(std::filesystem::is_directory(user.path() / "data" / "kirav"));
  // No conf.ini exists anywhere, yet the path in the user's configuration folder is still returned
  // when the program folder is read-only.
  EXPECT_EQ(places.configFile, Q(user.path() / "config" / "conf.ini"));
}

}  // namespace
}  // namespace kirav
