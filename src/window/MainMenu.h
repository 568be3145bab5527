#pragma once
// The main window's menu bar, built from one table: File (Open, Open recording..., Open IQ
// recording..., Save CSV..., Follow..., Stop following, Listen..., Exit), Edit (Break lines
// at headers) and Info. Object names are "menu", the menu's name and the entry's: "menuFile",
// "menuFileOpen", "menuEditBreakLines", "menuInfo".

class QAction;

namespace kirav {

class MainWindow;

// The entries the window switches on and off as following starts and ends.
struct MainMenu {
  QAction* follow = nullptr;
  QAction* stopFollowing = nullptr;
};

MainMenu BuildMainMenu(MainWindow& window);

}  // namespace kirav
