#pragma once
// The nineteen channel rows of the telemetry frame: an option button naming the channel, a
// value box and a unit label per channel, and the display of one record under the captions,
// units and formats of its own frame mode.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>

#include "decoding/BeaconDecoder.h"
#include "decoding/Channels.h"
#include "decoding/RecordTable.h"

class QButtonGroup;

namespace kirav {

// Twips of the form's design become pixels at 15 twips a pixel.
constexpr int Px(int twips) { return twips / 15; }

inline const QColor kHighlightColor(255, 255, 192);
inline const QColor kValueBoxColor(255, 255, 255);

class ChannelRows {
 public:
  // Makes the rows inside `frame`, the mode label and the spare unit label; every button,
  // box and label is empty until a layout is applied.
  explicit ChannelRows(QWidget* frame);

  QRadioButton* channelButton(ChannelIndex i) const { return buttons_[Index(i)]; }
  QLineEdit* valueBox(ChannelIndex i) const { return valueBoxes_[Index(i)]; }
  QLabel* unitLabel(ChannelIndex i) const { return unitLabels_[Index(i)]; }
  QLabel* spareUnitLabel() const { return spareUnit_; }  // empty, under channels 14 and 15
  QLabel* modeLabel() const { return modeLabel_; }
  QButtonGroup* Group() const { return group_; }

  // Default captions and units, rows 17 and 18 shown, as at start-up; the layout shown
  // while no record is.
  void ApplyDefaultLayout();
  // The layout and mode label in force at the end of the decoded text. They show while no
  // counted record is shown (an empty text), and for a record whose mode has no layout.
  void SetTextEndLayout(const LayoutChoice& choice);
  // Shows a counted record under its own mode's layout: captions, units and display formats
  // as its frame wrote them, the rows of channels the mode does not carry hidden, and its mode
  // in the mode label. A doubtful value shows in the doubt colour, with what was received as
  // its tool tip. A record that no counted frame wrote shows empty boxes under the text end's
  // layout; a number outside the table changes nothing.
  void ShowRecord(const RecordTable& records, int recordNumber);
  // White value boxes, the channel's own light yellow, and its button selected.
  void Highlight(ChannelIndex channel);

 private:
  static std::size_t Index(ChannelIndex i) { return static_cast<std::size_t>(i); }
  void SetTextColor(QLineEdit* box, bool doubtful);
  // Puts the captions, units and row visibility of a frame mode's layout on the rows.
  void ApplyLayoutOfMode(int mode);
  void SetModeLabel(const QString& label);

  std::array<QRadioButton*, kChannelCount> buttons_{};
  std::array<QLineEdit*, kChannelCount> valueBoxes_{};
  std::array<QLabel*, kChannelCount> unitLabels_{};
  QLabel* spareUnit_ = nullptr;
  QLabel* modeLabel_ = nullptr;
  QButtonGroup* group_ = nullptr;
  QColor normalText_;
  // The mode whose layout is on the rows, 0 before the first. A decode pass shows a record
  // after every edit, so showing the layout already in force again must cost nothing.
  int shownLayout_ = 0;
  int textEndLayout_ = 2;
  QString textEndLabel_;
};

}  // namespace kirav
