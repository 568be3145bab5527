/*
 * Builds the channel rows inside the frame from fixed twip positions, then keeps them in step with
 * the decoded records. The constructor places a button, a value box and a unit label for each
 * channel at its grid cell. ApplyLayoutOfMode puts a mode's captions and units on the rows, and
 * does nothing when that mode is already shown. ShowRecord picks the mode, writes each value in
 * that mode's format and colours doubtful ones. SetTextEndLayout only stores the fallback layout
 * and label; they take effect at the next ShowRecord of an uncounted record or of a mode without a
 * layout.
 */
#include "window/ChannelRows.h"

#include <QButtonGroup>
#include <QLocale>
#include <QPalette>

#include "decoding/BeaconFormat.h"
#include "window/DisplayFormat.h"
#include "window/DoubtColor.h"
#include "window/Fonts.h"
#include "window/ValueBox.h"

namespace kirav {
namespace {

// A channel's cell in the grid: column picks an entry of kColumns, and LineTop turns line into a
// top edge.
struct Place {
  int column;  // 0, 1, 2
  int line;    // 0 to 6
};

// Where each channel stands in the grid of three columns and seven lines.
constexpr std::array<Place, kChannelCount> kPlaces = {{
    {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},  // 0 to 5
    {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5},  // 6 to 11
    {0, 6},                                          // 12
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4},          // 13 to 17
    {1, 6},                                          // 18
}};

// Left edges in twips of a column's button, value box and unit label, and that unit label's width;
// the third column's unit label is wider.
struct Column {
  int button;
  int value;
  int unit;
  int unitWidth;
};
constexpr std::array<Column, 3> kColumns = {{
    {120, 2040, 2760, 375},
    {3360, 5280, 6000, 375},
    {6600, 8520, 9240, 495},
}};

constexpr int LineTop(int line) { return 360 + 240 * line; }

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A line edit paints its field in the palette's Base colour, so the background is changed there.
void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, color);
  widget->setPalette(palette);
}

}  // namespace

// The group is parented to the frame, like every widget made here. normalText_ is the frame's text
// colour at this moment, and a box goes back to it once its value is no longer doubtful.
ChannelRows::ChannelRows(QWidget* frame)
    : group_(new QButtonGroup(frame)), normalText_(frame->palette().color(QPalette::Text)) {
  const QFont font = SansFont(8.25);
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    const Place place = kPlaces[Index(i)];
    const Column& column = kColumns[static_cast<std::size_t>(place.column)];
    const int top = LineTop(place.line);

    auto* button = new QRadioButton(frame);
    button->setObjectName(QStringLiteral("channelButton_%1").arg(i));
    button->setGeometry(Px(column.button), Px(top), Px(1815), Px(255));
    button->setFont(font);
    // The button's id in the group is its channel number, so an id read from the group maps
    // straight back to a channel.
    group_->addButton(button, i);
    buttons_[Index(i)] = button;

    auto* value = new QLineEdit(frame);
    value->setObjectName(QStringLiteral("valueBox_%1").arg(i));
    value->setGeometry(Px(column.value), Px(top), Px(615), Px(285));
    value->setFont(font);
    value->setReadOnly(true);
    value->setTextMargins(-1, 0, -1, 0);  // seven characters fit, as in "-100.00"
    valueBoxes_[Index(i)] = value;

    auto* unit = new QLabel(frame);
    unit->setObjectName(QStringLiteral("unitLabel_%1").arg(i));
    unit->setGeometry(Px(column.unit), Px(top), Px(column.unitWidth), Px(255));
    unit->setFont(font);
    unitLabels_[Index(i)] = unit;
  }

  // Lies under the value boxes of channels 14 and 15; kept for the form's sake, shows nothing.
  spareUnit_ = new QLabel(frame);
  spareUnit_->setObjectName(QStringLiteral("spareUnitLabel"));
  spareUnit_->setGeometry(Px(8760), Px(720), Px(375), Px(255));
  spareUnit_->setFont(font);
  // lower() stacks the label beneath its sibling widgets, so the value boxes above it stay on top.
  spareUnit_->lower();

  // The mode label takes the frame's font.
  modeLabel_ = new QLabel(frame);
  modeLabel_->setObjectName(QStringLiteral("modeLabel"));
  modeLabel_->setGeometry(Px(6840), Px(1800), Px(2175), Px(255));
}

void ChannelRows::ApplyDefaultLayout() {
  // Only the fallback layout is reset to mode 2; the text-end label keeps whatever it held.
  textEndLayout_ = 2;
  ApplyLayoutOfMode(textEndLayout_);
}

void ChannelRows::SetTextEndLayout(const LayoutChoice& choice) {
  // A gyro choice maps to mode 4's layout and any other choice to mode 2's. Nothing on screen
  // changes until the next record is shown.
  textEndLayout_ = choice.layout == ChannelLayout::kGyro ? 4 : 2;
  textEndLabel_ = QString::fromStdString(ModeLabel(choice));
}

void ChannelRows::ApplyLayoutOfMode(int mode) {
  // shownLayout_ is updated before the loop, so asking for the same mode again returns at once.
  if (shownLayout_ == mode) return;
  shownLayout_ = mode;
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    const std::optional<ChannelMeaning> meaning = MeaningInMode(mode, i);
    // A row the mode does not carry keeps its caption, hidden, and shows no unit.
    channelButton(i)->setVisible(meaning.has_value());
    valueBox(i)->setVisible(meaning.has_value());
    if (!meaning) {
      unitLabel(i)->clear();
      continue;
    }
    channelButton(i)->setText(Text(meaning->caption));
    unitLabel(i)->setText(Text(meaning->unit));
  }
}

void ChannelRows::SetModeLabel(const QString& label) {
  if (modeLabel_->text() != label) modeLabel_->setText(label);
}

void ChannelRows::ShowRecord(const RecordTable& records, int recordNumber) {
  const TelemetryRecord* record = records.Record(recordNumber);
  // A number the table has no record for leaves every widget as it was.
  if (record == nullptr) return;
  // Records past FrameCount count as uncounted: their meanings come from mode 0, and none of their
  // values is doubtful.
  const bool counted = recordNumber <= records.FrameCount();
  const int mode = counted ? record->mode : 0;
  // A frame whose mode has no layout wrote nothing: its empty boxes stand under the layout
  // of the text's end, with the mode it was read as.
  ApplyLayoutOfMode(LayoutOfMode(mode) != nullptr ? mode : textEndLayout_);
  // A counted record's label is built from its own mode under the default layout choice; an
  // uncounted one takes the label stored by SetTextEndLayout.
  SetModeLabel(counted ? QString::fromStdString(ModeLabel({ChannelLayout::kDefault, mode}))
                       : textEndLabel_);
  for (ChannelIndex i = 0; i < kChannelCount; ++i) {
    // Meanings come from the record's mode, not from the layout applied above. When that mode has
    // no layout, MeaningInMode gives none, so every box is emptied under the text end's captions.
    const std::optional<ChannelMeaning> meaning = MeaningInMode(mode, i);
    const bool doubtful = counted && record->IsDoubtful(i);
    QString note;
    if (doubtful) {
      const std::string_view received = record->ReceivedChars(i);
      // The tool tip quotes the characters received for the value, or says that nothing came.
      note = received.empty() ? QStringLiteral("Doubtful: nothing received for this value")
                              : QStringLiteral("Doubtful: received \"%1\"").arg(Text(received));
    }
    const double value = record->values[static_cast<std::size_t>(i)];
    const QString text =
        meaning ? FormatValue(meaning->format, value, QLocale().decimalPoint()) : QString();
    ShowFromStart(*valueBox(i), text, note);
    // Called for every box, so a colour left over from an earlier doubtful record goes back to
    // normal.
    SetTextColor(valueBox(i), doubtful);
  }
}

void ChannelRows::SetTextColor(QLineEdit* box, bool doubtful) {
  const QColor color = doubtful ? kDoubtfulColor : normalText_;
  QPalette palette = box->palette();
  // The palette is left alone when the colour is already right, so a repeated show does not touch
  // the boxes that did not change.
  if (palette.color(QPalette::Text) == color) return;
  palette.setColor(QPalette::Text, color);
  box->setPalette(palette);
}

void ChannelRows::Highlight(ChannelIndex channel) {
  // Every box goes back to white first, so at most one box carries the highlight. A channel
  // outside the range only clears it and leaves the button selection as it was.
  for (ChannelIndex i = 0; i < kChannelCount; ++i) SetBackground(valueBox(i), kValueBoxColor);
  if (!IsChannel(channel)) return;
  SetBackground(valueBox(channel), kHighlightColor);
  channelButton(channel)->setChecked(true);  // the group unselects the others
}

}  // namespace kirav
