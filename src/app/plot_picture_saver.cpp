#include "app/plot_picture_saver.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QStringList>

#include <algorithm>

#include "app/dialog_parts.h"
#include "app/gif_writer.h"
#include "app/image_view_host.h"

namespace app {

namespace {

QString localPath(const std::string& path) {
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// "PNG format (*.png)", ... in filter-index order.
QStringList nameFilters() {
    QStringList filters;
    for (const shell::PictureType& t : shell::kPictureTypes)
        filters << fromView(t.name) + QStringLiteral(" (") + fromView(t.pattern) + QLatin1Char(')');
    return filters;
}

}  // namespace

bool writePictureFile(const QImage& picture, const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("gif")) return writeGif(picture, path);
    QByteArray format;
    if (extension == QLatin1String("png")) format = "png";
    if (extension == QLatin1String("bmp")) format = "bmp";
    if (extension == QLatin1String("jpg")) format = "jpeg";
    if (format.isEmpty() || picture.isNull()) return false;
    QImageWriter writer(path, format);
    return writer.write(picture);
}

void QtPlotPicture::copyPlot(platform::Size size) {
    picture_ = QImage(std::max(size.width, 1), std::max(size.height, 1), QImage::Format_RGB32);
    picture_.fill(Qt::black);
    if (const QImage* back = images_.backImage()) picture_ = back->copy(0, 0, picture_.width(), picture_.height());
}

std::optional<shell::PictureChoice> QtPlotPicture::chooseFile() {
    QFileDialog dialog(parent_, fromView(shell::kPictureDialogTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(nameFilters());
    // The question comes later, about the name with its extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    shell::PictureChoice choice;
    choice.path = files.isEmpty() ? std::string() : files.front().toLocal8Bit().toStdString();
    choice.filterIndex = static_cast<int>(nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

bool QtPlotPicture::fileExists(const std::string& path) { return QFileInfo::exists(localPath(path)); }

bool QtPlotPicture::writePicture(const std::string& path) { return writePictureFile(picture_, localPath(path)); }

}  // namespace app
