#include "app/plot_picture_saver.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImageWriter>
#include <QStringList>

#include <algorithm>
#include <filesystem>

#include "app/dialog_parts.h"
#include "app/gif_writer.h"
#include "app/image_view_host.h"
#include "app/path_text.h"
#include "platform/replacing_file.h"

namespace app {

namespace {

// "PNG format (*.png)", ... in filter-index order.
QStringList nameFilters() {
    QStringList filters;
    for (const shell::PictureType& t : shell::kPictureTypes)
        filters << fromView(t.name) + QStringLiteral(" (") + fromView(t.pattern) + QLatin1Char(')');
    return filters;
}

}  // namespace

std::optional<QByteArray> encodePicture(const QImage& picture, const QString& extension) {
    if (picture.isNull()) return std::nullopt;
    const QString type = extension.toLower();
    if (type == QLatin1String("gif")) return gifBytes(picture);
    QByteArray format;
    if (type == QLatin1String("png")) format = "png";
    if (type == QLatin1String("bmp")) format = "bmp";
    if (type == QLatin1String("jpg")) format = "jpeg";
    if (format.isEmpty()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture)) return std::nullopt;
    return bytes;
}

std::optional<std::string> writePictureFile(const QImage& picture, const std::string& path) {
    const std::string dotted = std::filesystem::path(path).extension().string();
    const QString extension = pathText(std::string_view(dotted).substr(dotted.empty() ? 0 : 1));
    const std::optional<QByteArray> bytes = encodePicture(picture, extension);
    if (!bytes) return path + ": the picture could not be encoded as " + extension.toUpper().toStdString();
    return platform::replaceFile(path, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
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
    dialog.setOption(QFileDialog::DontUseNativeDialog);  // the note of unusable names needs Qt's own dialog
    noteUnusableNames(dialog);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    shell::PictureChoice choice;
    choice.path = files.isEmpty() ? std::string() : pathBytes(files.front());
    choice.filterIndex = static_cast<int>(nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
    return choice;
}

// A name the system refuses (too long, a folder it cannot search) is no
// existing file; writing it then says why.
bool QtPlotPicture::fileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error);
}

std::optional<std::string> QtPlotPicture::writePicture(const std::string& path) {
    return writePictureFile(picture_, path);
}

}  // namespace app
