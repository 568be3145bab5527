#pragma once
// Lets the event loop run until `done` holds, or `ms` milliseconds have passed; whether it
// held. For tests of parts that report on Qt's event loop.
#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace kirav::test {

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QTest::qWait(20);
  }
  return true;
}

}  // namespace kirav::test
