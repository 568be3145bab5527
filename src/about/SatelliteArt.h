#pragma once
// The picture of the About window and the window's icon: a small cube-shaped satellite with
// its solar panels unfolded and its whip antennas out.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace kirav {

inline constexpr QSize kSatellitePictureSize{300, 174};

// The satellite over a dark sky, `kSatellitePictureSize` large.
QPixmap SatellitePicture();
// The satellite's body alone, on a transparent ground, at a few icon sizes.
QIcon SatelliteIcon();

}  // namespace kirav
