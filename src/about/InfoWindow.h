#pragma once
// The About window: the tool's name, version and disclaimer.
class QWidget;

namespace kirav {

// Shows the one About window (made and loaded when none is open, else brought to front).
// It has no owner: it lives apart from the main window.
void ShowInfoWindow();
// Closes it when open.
void CloseInfoWindow();
// The open About window, or nullptr.
QWidget* InfoWindow();

}  // namespace kirav
