/*
 * Decides where the log and conf.ini live, asking the file system only through FolderAccess so
 * that other answers can be put in. A writable program folder takes everything. Otherwise the log
 * goes to the user's data folder if that folder can be made, and a conf.ini beside the program is
 * preferred when one is there.
 */
#include "files/FilePlaces.h"

#include <QDir>
#include <QFileInfo>

namespace kirav {
namespace {

const QString kConfigName = QStringLiteral("conf.ini");

QString Join(const QString& folder, const QString& name) { return folder + u'/' + name; }

}  // namespace

FolderAccess FolderAccess::System() {
  FolderAccess access;
  // The user's own right to write, as the system grants it (a read-only mount included).
  access.canWrite = [](const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
  };
  access.exists = [](const QString& file) { return QFileInfo::exists(file); };
  access.makeFolder = [](const QString& folder) {
    return !folder.isEmpty() && QDir().mkpath(folder) && QFileInfo(folder).isDir();
  };
  return access;
}

FilePlaces ChooseFilePlaces(const ProgramFolders& folders, const FolderAccess& access) {
  FilePlaces places;
  if (access.canWrite(folders.program)) {
    places.wantedLogFolder = folders.program;
    places.logFolder = folders.program;
    places.configFile = Join(folders.program, kConfigName);
    return places;
  }
  places.wantedLogFolder = folders.userData;
  // When the folder cannot be made, logFolder stays empty while wantedLogFolder still names it.
  if (access.makeFolder(folders.userData)) places.logFolder = folders.userData;
  const QString beside = Join(folders.program, kConfigName);
  places.configFile = access.exists(beside) ? beside : Join(folders.userConfig, kConfigName);
  return places;
}

}  // namespace kirav
