/*
 * Paints the About picture and the window icon with QPainter, with no image files involved. Both
 * build on DrawSatellite, which draws an isometric cube using DrawCube and, for the picture only,
 * adds two solar wings and antennas using DrawPanel. The picture puts the satellite over a
 * gradient sky, stars from a fixed seed and an earth limb. The icon draws the satellite alone onto
 * transparent square pixmaps of four sizes.
 */
#include "about/SatelliteArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>

namespace kirav {
namespace {

const QColor kFrameColour(168, 172, 180);
const QColor kCellColour(28, 52, 120);
const QColor kCellLine(70, 100, 170);

// A solar panel: dark blue cells in a thin metal frame, drawn as the quadrangle `corners`.
void DrawPanel(QPainter& painter, const QPolygonF& corners, int columns, int rows) {
  painter.setPen(QPen(kFrameColour, 1.5));
  painter.setBrush(kCellColour);
  painter.drawPolygon(corners);
  painter.setPen(QPen(kCellLine, 0.8));
  const auto lerp = [](QPointF a, QPointF b, double t) { return a + (b - a) * t; };
  // Starting at 1 keeps the frame edges from being drawn twice; with columns = 4 the dividers fall
  // at t = 0.25, 0.5 and 0.75.
  for (int c = 1; c < columns; ++c) {
    const double t = static_cast<double>(c) / columns;
    painter.drawLine(lerp(corners[0], corners[1], t), lerp(corners[3], corners[2], t));
  }
  for (int r = 1; r < rows; ++r) {
    const double t = static_cast<double>(r) / rows;
    painter.drawLine(lerp(corners[0], corners[3], t), lerp(corners[1], corners[2], t));
  }
}

// The cube seen from above and the right: front, top and side faces around `origin`
// (the front face's top left corner), `edge` pixels along each side.
void DrawCube(QPainter& painter, QPointF origin, double edge) {
  // The depth points up and to the right, which gives the view from above and the right;
  // DrawSatellite repeats this vector and must stay in step with it.
  const QPointF depth(edge * 0.45, -edge * 0.32);
  const QPointF right(edge, 0), down(0, edge);
  const QPolygonF front{origin, origin + right, origin + right + down, origin + down};
  const QPolygonF top{origin, origin + depth, origin + depth + right, origin + right};
  const QPolygonF side{origin + right, origin + right + depth, origin + right + depth + down,
                       origin + right + down};

  painter.setPen(QPen(QColor(60, 60, 66), 1.2));
  painter.setBrush(QColor(205, 208, 214));
  // The front face is drawn last so that its outline lies over the edges it shares with the top
  // and side faces.
  painter.drawPolygon(top);
  painter.setBrush(QColor(130, 134, 142));
  painter.drawPolygon(side);
  // Body-mounted cells on the front face, inside the rails at the corners.
  painter.setBrush(QColor(190, 192, 198));
  painter.drawPolygon(front);
  // With edge 48, the rail is 4.8 pixels, and the front cells are inset by that much on every
  // side.
  const double rail = edge * 0.1;
  DrawPanel(painter,
            QPolygonF{origin + QPointF(rail, rail), origin + right + QPointF(-rail, rail),
                      origin + right + down + QPointF(-rail, -rail),
                      origin + down + QPointF(rail, -rail)},
            2, 2);
}

void DrawSatellite(QPainter& painter, QPointF origin, double edge, bool withPanels) {
  // This must equal DrawCube's depth, so that the right wing attaches halfway along the side face.
  const QPointF depth(edge * 0.45, -edge * 0.32);
  if (withPanels) {
    // Two deployed wings level with the front face's middle.
    const double wing = edge * 1.35, height = edge * 0.55;
    // Both wings stand 6 pixels off the cube and are joined to it by short booms; the right wing
    // is also shifted by half the depth so it sits on the side face.
    const QPointF middle = origin + QPointF(0, edge * 0.5);
    DrawPanel(
        painter,
        QPolygonF{middle + QPointF(-wing - 6, -height / 2 - 4), middle + QPointF(-6, -height / 2),
                  middle + QPointF(-6, height / 2), middle + QPointF(-wing - 6, height / 2 + 4)},
        4, 2);
    const QPointF rightMiddle = middle + QPointF(edge, 0) + depth * 0.5;
    DrawPanel(painter,
              QPolygonF{rightMiddle + QPointF(6, -height / 2),
                        rightMiddle + QPointF(wing + 6, -height / 2 - 6),
                        rightMiddle + QPointF(wing + 6, height / 2 + 2),
                        rightMiddle + QPointF(6, height / 2)},
              4, 2);
    painter.setPen(QPen(kFrameColour, 2));
    painter.drawLine(middle + QPointF(-6, 0), middle);
    painter.drawLine(rightMiddle, rightMiddle + QPointF(6, 0));
    // Whip antennas from the bottom corners.
    painter.setPen(QPen(QColor(225, 225, 230), 1.2));
    painter.drawLine(origin + QPointF(0, edge), origin + QPointF(-edge * 0.7, edge * 1.2));
    painter.drawLine(origin + QPointF(edge, edge), origin + QPointF(edge * 1.6, edge * 1.25));
  }
  // The cube is drawn after the wings and antennas, so it covers where they meet the body.
  DrawCube(painter, origin, edge);
}

}  // namespace

QPixmap SatellitePicture() {
  QPixmap picture(kSatellitePictureSize);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // The gradient runs downward from a near-black top to a deeper blue at the bottom, and filling
  // the whole rect covers the pixmap's uninitialised pixels.
  QLinearGradient sky(0, 0, 0, kSatellitePictureSize.height());
  sky.setColorAt(0, QColor(4, 8, 28));
  sky.setColorAt(1, QColor(18, 30, 70));
  painter.fillRect(picture.rect(), sky);
  // A fixed seed: the same stars every time.
  QRandomGenerator stars(19);
  for (int i = 0; i < 70; ++i) {
    // The grey value falls in [120, 255), so no star is darker than a mid grey.
    const int grey = stars.bounded(120, 255);
    painter.setPen(QColor(grey, grey, grey));
    painter.drawPoint(QPointF(stars.bounded(kSatellitePictureSize.width()),
                              stars.bounded(kSatellitePictureSize.height())));
  }
  // The rim of the earth at the bottom right.
  QPainterPath earth;
  earth.addEllipse(QPointF(260, 420), 300, 280);
  painter.fillPath(earth, QColor(30, 90, 160));
  // An alpha of 160 gives the earth a semi-transparent outline that reads as a glow.
  painter.setPen(QPen(QColor(120, 180, 240, 160), 3));
  painter.drawPath(earth);
  DrawSatellite(painter, QPointF(128, 64), 48, true);
  return picture;
}

QIcon SatelliteIcon() {
  QIcon icon;
  for (const int side : {16, 32, 48, 64}) {
    QPixmap pixmap(side, side);
    // The pixmap has no defined content until it is filled, so the transparent fill gives the icon
    // a clean background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 32-pixel icon, the edge is 19.84 and the origin is (2.56, 9.6), which leaves room
    // above for the top face.
    const double edge = side * 0.62;
    DrawSatellite(painter, QPointF(side * 0.08, side * 0.3), edge, false);
    // Adding several sizes lets QIcon choose the closest pixmap for each size it is asked for,
    // rather than scaling a single one.
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace kirav
