#pragma once
// The state of the Shift key and the right mouse button, as a channel click asks for it.
#include <QObject>
#include <array>
#include <cstdint>

namespace kirav {

enum class Key { kShift, kRightButton };

// Where the key state comes from: whether a key is down now, and how many times it has been
// pressed since the start.
class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool IsDown(Key key) const = 0;
  virtual std::uint64_t PressCount(Key key) const = 0;
};

// A key counts as on when it is down at the query and has been pressed since the previous
// query of the same key, so holding Shift through two clicks makes only the first one count.
class KeyState {
 public:
  explicit KeyState(const KeySource& source) : source_(source) {}

  bool IsNewlyDown(Key key);

 private:
  const KeySource& source_;
  std::array<std::uint64_t, 2> seenPresses_{};
};

// The real keyboard and mouse. It counts presses with an event filter on the application,
// which sees every key and button press before any widget does.
class SystemKeySource final : public QObject, public KeySource {
 public:
  SystemKeySource();
  ~SystemKeySource() override;

  bool IsDown(Key key) const override;
  std::uint64_t PressCount(Key key) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<std::uint64_t, 2> presses_{};
};

}  // namespace kirav
