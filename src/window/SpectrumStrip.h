#pragma once
// A narrow waterfall of the receiver's audio: the newest spectrum row at the top, older ones
// moving down, the frequency across (0 Hz on the left), and a mark at the tone the decoder
// locked on. It draws the rows it is given and knows nothing of where they come from.
#include <QImage>
#include <QWidget>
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
  // The waterfall as drawn, one pixel per column and row.
  const QImage& Image() const { return image_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double topHz_;
  double markHz_ = 0;
  QImage image_;
};

}  // namespace kirav
