#pragma once
// The main window.
#include <QMainWindow>

namespace kirav {

class Form1 : public QMainWindow {
 public:
  explicit Form1(QWidget* parent = nullptr);
};

}  // namespace kirav
