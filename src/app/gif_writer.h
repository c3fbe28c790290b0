#pragma once
// GIF files, which Qt reads but cannot write: the picture reduced to an
// 8-bit palette (exact up to 256 colours; beyond that Qt's quantisation)
// and written through giflib.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace app {

// The picture as GIF_write would see it: the 8-bit palette image written.
QImage gifPalettePicture(const QImage& image);

// The GIF file of one image of the picture; none when it cannot be encoded.
std::optional<QByteArray> gifBytes(const QImage& image);

}  // namespace app
