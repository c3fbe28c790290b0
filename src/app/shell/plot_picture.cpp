#include "app/shell/plot_picture.h"

#include "app/shell/file_name.h"
#include "platform/message_sink.h"

namespace shell {

std::optional<std::string> picturePath(std::string_view chosen, int filterIndex) {
    if (filterIndex < 1 || filterIndex > static_cast<int>(kPictureTypes.size())) return std::nullopt;
    std::string path(chosen);
    path += kPictureTypes[static_cast<std::size_t>(filterIndex - 1)].extension;
    return path;
}

void savePlotPicture(PlotPictureHost& host, platform::Size client) {
    host.copyPlot(client);
    const std::optional<PictureChoice> choice = host.chooseFile();
    if (!choice) return;
    if (choice->path.empty()) {
        platform::showMessage(kNoFileSelectedText, "", platform::MessageIcon::Stop);
        return;
    }
    const std::optional<std::string> path = picturePath(choice->path, choice->filterIndex);
    if (!path) {
        platform::showMessage(kIncorrectFilterText, "", platform::MessageIcon::Stop);
        return;
    }
    // The dialog asked about the name typed; the file written carries the
    // extension too, so the question is asked here about that one.
    if (host.fileExists(*path)) {
        const std::string question =
            std::string(fileNameFromPath(*path)) + " already exists.\nDo you want to replace it?";
        if (platform::askOkCancel(question, kPictureDialogTitle, platform::MessageIcon::Exclamation) !=
            platform::MessageAnswer::Ok)
            return;
    }
    if (const std::optional<std::string> failure = host.writePicture(*path))
        platform::showMessage(std::string(kPictureSaveErrorText) + "\n" + *failure, kPictureSaveErrorCaption,
                              platform::MessageIcon::Stop);
}

}  // namespace shell
