#include "about/InfoWindow.h"

// Placeholder until the About window is built.
namespace kirav {

void ShowInfoWindow() {}
void CloseInfoWindow() {}
QWidget* InfoWindow() { return nullptr; }

}  // namespace kirav
