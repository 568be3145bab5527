#pragma once
// The nineteen channel rows of the telemetry frame: an option button naming the channel, a
// value box and a unit label per channel, their two layouts, and the display of one record.
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <array>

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

  // Default captions and units; rows 17 and 18 shown.
  void ApplyDefaultLayout();
  // Channels 14 to 16 become the gyro rates; rows 17 and 18 hidden, their units cleared.
  void ApplyGyroLayout();
  // Writes each channel of the record into its value box, from the text's start; a doubtful
  // value in the doubt colour, with what was received as its tool tip. A box whose value
  // cannot be read (a record outside the table) keeps its text.
  void ShowRecord(const RecordTable& records, int recordNumber);
  // White value boxes, the channel's own light yellow, and its button selected.
  void Highlight(ChannelIndex channel);

 private:
  static std::size_t Index(ChannelIndex i) { return static_cast<std::size_t>(i); }
  void SetTextColor(QLineEdit* box, bool doubtful);

  std::array<QRadioButton*, kChannelCount> buttons_{};
  std::array<QLineEdit*, kChannelCount> valueBoxes_{};
  std::array<QLabel*, kChannelCount> unitLabels_{};
  QLabel* spareUnit_ = nullptr;
  QLabel* modeLabel_ = nullptr;
  QButtonGroup* group_ = nullptr;
  QColor normalText_;
  // The layout in force. A decode pass applies a layout for every frame it reads, so applying
  // the one already in force again must cost nothing; only the layouts touch the captions,
  // the units and the visibility of rows 17 and 18.
  enum class Layout { kNone, kDefault, kGyro };
  Layout layout_ = Layout::kNone;
};

}  // namespace kirav
