#pragma once
// A narrow waterfall of the receiver's audio: the newest spectrum row at the top, older ones
// moving down, the frequency across (0 Hz on the left), a mark at the tone the decoder locked
// on, and a small flag over each signal heard (the one frames came from stands out). A click
// says which frequency the operator pointed at. It draws what it is given and knows nothing of
// where that comes from.
#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

namespace kirav {

class SpectrumStrip : public QWidget {
 public:
  explicit SpectrumStrip(double topHz, QWidget* parent = nullptr);

  // Rows of power in dB full scale, oldest first, each spanning 0 Hz to topHz.
  void AddRows(const std::vector<std::vector<float>>& rows);
  // The tone to mark, 0 for none.
  void SetMark(double hz);
  double Mark() const { return markHz_; }

  struct Signal {
    double hz = 0;
    bool steady = false;  // a carrier
    bool frames = false;  // the frames came from it
    bool operator==(const Signal&) const = default;
  };
  void SetSignals(std::vector<Signal> flags);
  const std::vector<Signal>& Signals() const { return signals_; }
  // Where a click at x (pixels) points, in Hz.
  double HzAt(int x) const;
  int XOf(double hz) const;
  // Called with the frequency of each left click.
  void OnPick(std::function<void(double hz)> pick) { pick_ = std::move(pick); }
  // The waterfall as drawn, one pixel per column and row.
  const QImage& Image() const { return image_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  double topHz_;
  double markHz_ = 0;
  std::vector<Signal> signals_;
  std::function<void(double hz)> pick_;
  QImage image_;
};

}  // namespace kirav
