#pragma once
// The picture command's window side: the copy of the view's back buffer, the
// Qt save dialog, and the encoders (Qt's image writers for PNG, BMP and
// JPEG, giflib for GIF).

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <string>

#include "app/shell/plot_picture.h"

class QWidget;

namespace app {

class ImageViewHost;

// The picture in the file format of the extension (png, bmp, jpg or gif, in
// any case); none for another extension or a failed encoding.
std::optional<QByteArray> encodePicture(const QImage& picture, const QString& extension);

// Writes the picture, encoded by the path's extension, beside the path and
// renames it over (a failure keeps an old file whole and leaves no partial
// file). None, or the reason with the path.
std::optional<std::string> writePictureFile(const QImage& picture, const std::string& path);

class QtPlotPicture final : public shell::PlotPictureHost {
public:
    // The back buffer's host and the dialog's parent must outlive this.
    QtPlotPicture(ImageViewHost& images, QWidget* dialogParent) : images_(images), parent_(dialogParent) {}

    void copyPlot(platform::Size size) override;
    std::optional<shell::PictureChoice> chooseFile() override;
    bool fileExists(const std::string& path) override;
    std::optional<std::string> writePicture(const std::string& path) override;

    const QImage& picture() const { return picture_; }

private:
    ImageViewHost& images_;
    QWidget* parent_;
    QImage picture_;
};

}  // namespace app
