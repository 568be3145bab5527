/*
 * Paints the icon with QPainter on an image, needing no display, and packs several sizes into one
 * QIcon.
 */
#include "window/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kirav {

QImage AppIconImage(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Shapes are laid out on a 64-unit grid; at size 16 the scale is 0.25, so the disc's 60 units
  // cover 15 pixels.
  painter.scale(size / 64.0, size / 64.0);

  // Night sky disc.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(20, 40, 90));
  painter.drawEllipse(QRectF(2, 2, 60, 60));

  // Solar panels and body, turned a little.
  painter.save();
  painter.translate(26, 36);
  // Rotating about the translated origin turns the panels and body round the body's centre at (26,
  // 36).
  painter.rotate(-30);
  painter.setBrush(QColor(70, 130, 180));
  painter.setPen(QPen(QColor(200, 220, 240), 1));
  painter.drawRect(QRectF(-24, -5, 14, 10));
  painter.drawRect(QRectF(10, -5, 14, 10));
  painter.setBrush(QColor(230, 190, 60));
  painter.drawRect(QRectF(-8, -8, 16, 16));
  painter.restore();

  // The beacon: dot, dash, dot going out to the upper right.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 192));
  painter.drawEllipse(QRectF(38, 14, 5, 5));
  painter.drawRoundedRect(QRectF(45, 13, 11, 5), 2, 2);
  painter.drawEllipse(QRectF(46, 22, 5, 5));
  painter.end();
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  // QIcon picks the nearest of these sizes when it draws.
  for (int size : {16, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace kirav
