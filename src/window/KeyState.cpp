/*
 * Answers "is this key newly down" for the Shift key and the right mouse button. SystemKeySource
 * counts their presses with an event filter on the application and reads their present state from
 * QGuiApplication. KeyState compares each count with the one it saw at its last query of that key.
 * Both keep their counts in two-slot arrays indexed through Slot.
 */
#include "window/KeyState.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace kirav {
namespace {

// Shift takes slot 0; every other key, here only the right button, takes slot 1.
std::size_t Slot(Key key) { return key == Key::kShift ? 0 : 1; }

}  // namespace

bool KeyState::IsNewlyDown(Key key) {
  const std::uint64_t presses = source_.PressCount(key);
  // Any change of the count counts, so two presses between queries still give one true. Example: 4
  // seen, now 6, key down gives true; the next query at 6 gives false.
  const bool pressedSince = presses != seenPresses_[Slot(key)];
  // Stored even when the key is up, so a press already released is not counted by a later query.
  seenPresses_[Slot(key)] = presses;
  return source_.IsDown(key) && pressedSince;
}

SystemKeySource::SystemKeySource() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(this);
  }
}

SystemKeySource::~SystemKeySource() {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

bool SystemKeySource::IsDown(Key key) const {
  if (key == Key::kShift) {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  }
  return QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
}

std::uint64_t SystemKeySource::PressCount(Key key) const { return presses_[Slot(key)]; }

// A press reaches the top-level window first and is then handed on to the widgets beneath;
// counting it at the window counts it once.
bool SystemKeySource::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto* keyEvent = static_cast<QKeyEvent*>(event);
      // Auto-repeats are skipped, so holding Shift down counts as one press.
      if (keyEvent->key() == Qt::Key_Shift && !keyEvent->isAutoRepeat() &&
          watched->isWindowType()) {
        ++presses_[Slot(Key::kShift)];
      }
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouseEvent = static_cast<QMouseEvent*>(event);
      if (mouseEvent->button() == Qt::RightButton && watched->isWindowType()) {
        ++presses_[Slot(Key::kRightButton)];
      }
      break;
    }
    default:
      break;
  }
  // The base filter does not consume the event, so every press still reaches its widget.
  return QObject::eventFilter(watched, event);
}

}  // namespace kirav
