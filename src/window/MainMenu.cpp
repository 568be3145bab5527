/*
 * Builds the menu bar from a table. Each entry gives its menu (or none, for an action on the bar
 * itself), its text, its object name, the MainWindow command it triggers and an optional shortcut.
 * Neighbouring entries of one menu share it, and a new menu starts when the name changes. It
 * returns the Follow and Stop following actions, found again by object name, with Stop following
 * disabled.
 */
#include "window/MainMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "window/MainWindow.h"

namespace kirav {

MainMenu BuildMainMenu(MainWindow& window) {
  // Menus keep the system's menu font, not the window's bold one.
  QFont menuFont = QApplication::font("QMenuBar");
  // Marking every property as resolved keeps the bar from taking anything from the window's font.
  menuFont.setResolveMask(QFont::AllPropertiesResolved);  // nothing taken from the window
  window.menuBar()->setFont(menuFont);
  struct Entry {
    const char* menu;  // the menu's name, or null for an entry of the menu bar itself
    const char* text;
    const char* name;  // the object name: "menu", the menu's name and the entry's
    void (MainWindow::*command)();
    QKeyCombination shortcut{};
  };
  const Entry entries[] = {
      {"File", "Open", "menuFileOpen", &MainWindow::OpenFile},
      {"File", "Open recording...", "menuFileOpenRecording", &MainWindow::OpenRecordingFile},
      {"File", "Open IQ recording...", "menuFileOpenIqRecording", &MainWindow::OpenIqRecordingFile},
      {"File", "Save CSV...", "menuFileSaveCsv", &MainWindow::SaveCsv},
      {"File", "Follow...", "menuFileFollow", &MainWindow::FollowFile},
      {"File", "Stop following", "menuFileStopFollowing", &MainWindow::StopFollowing},
      {"File", "Listen...", "menuFileListen", &MainWindow::OpenListenPanel},
      {"File", "Exit", "menuFileExit", &MainWindow::ExitProgram},
      {"Edit", "Break lines at headers", "menuEditBreakLines", &MainWindow::BreakLines,
       MainWindow::kBreakLinesShortcut},
      {nullptr, "Info", "menuInfo", &MainWindow::ShowInfo},
  };
  QMenu* menu = nullptr;
  for (const Entry& entry : entries) {
    QAction* action = nullptr;
    if (entry.menu == nullptr) {
      action = window.menuBar()->addAction(QString::fromLatin1(entry.text));
    } else {
      // Only the last menu made is compared, so the entries of one menu must stand together. A
      // name that comes back after another menu gets a second menu.
      if (menu == nullptr || menu->title() != QLatin1String(entry.menu)) {
        menu = window.menuBar()->addMenu(QString::fromLatin1(entry.menu));
        menu->setObjectName(QStringLiteral("menu") + QLatin1String(entry.menu));
      }
      action = menu->addAction(QString::fromLatin1(entry.text));
    }
    action->setObjectName(QLatin1String(entry.name));
    // A default combination means the entry has no shortcut.
    if (entry.shortcut != QKeyCombination()) action->setShortcut(entry.shortcut);
    QObject::connect(action, &QAction::triggered, &window, entry.command);
  }
  // These finds rely on the object names set in the loop above.
  MainMenu made{window.findChild<QAction*>(QStringLiteral("menuFileFollow")),
                window.findChild<QAction*>(QStringLiteral("menuFileStopFollowing"))};
  made.stopFollowing->setEnabled(false);
  return made;
}

}  // namespace kirav
