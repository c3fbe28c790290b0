#include "app/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace app {

QImage gifPalettePicture(const QImage& image) { return image.convertToFormat(QImage::Format_Indexed8); }

namespace {

// The palette padded to a power of two of at least two entries, as GIF wants it.
std::vector<GifColorType> gifPalette(const QImage& indexed, int& bits) {
    const int used = std::max(2, static_cast<int>(indexed.colorCount()));
    bits = GifBitSize(used);
    std::vector<GifColorType> palette(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (int i = 0; i < indexed.colorCount(); ++i) {
        const QRgb c = indexed.color(i);
        palette[static_cast<std::size_t>(i)] = GifColorType{
            static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)), static_cast<GifByteType>(qBlue(c))};
    }
    return palette;
}

bool writeImage(GifFileType* gif, const QImage& indexed) {
    int bits = 0;
    std::vector<GifColorType> palette = gifPalette(indexed, bits);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    if (map == nullptr) return false;
    const int w = indexed.width();
    const int h = indexed.height();
    bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int y = 0; ok && y < h; ++y) {
        const uchar* row = indexed.constScanLine(y);
        std::copy(row, row + w, line.begin());
        ok = EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    GifFreeMapObject(map);
    return ok;
}

// giflib's output function: the bytes go to the QByteArray of the handle.
int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int count) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), count);
    return count;
}

}  // namespace

std::optional<QByteArray> gifBytes(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const QImage indexed = gifPalettePicture(image);
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, &appendToBuffer, &error);
    if (gif == nullptr) return std::nullopt;
    const bool written = writeImage(gif, indexed);
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (!written || !closed) return std::nullopt;
    return bytes;
}

}  // namespace app
