#pragma once
// Saving what the plot areas show as a picture file: the back buffer copied
// at the view's client size, a save dialog with four picture types, the
// type's extension appended to the name always, a question before an
// existing file of the name actually written is replaced, and the encoder
// chosen by that extension. The window supplies the copy, the dialog and the
// encoders through a PlotPictureHost.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/shell_records.h"
#include "platform/canvas.h"

namespace shell {

inline constexpr std::string_view kPictureDialogTitle = " Save as...";
inline constexpr std::string_view kNoFileSelectedText = "No File selected";
inline constexpr std::string_view kIncorrectFilterText = "Incorrect Filter selected";
inline constexpr std::string_view kPictureSaveErrorText = "ERROR! Can't save the picture.";
inline constexpr std::string_view kPictureSaveErrorCaption = "Error";

// The save dialog's file types, in filter-index order from 1.
struct PictureType {
    std::string_view name;
    std::string_view pattern;
    std::string_view extension;
};
inline constexpr std::array<PictureType, 4> kPictureTypes = {{
    {"PNG format", "*.png", ".png"},
    {"Bitmap format", "*.bmp", ".bmp"},
    {"JPEG format", "*.jpg", ".jpg"},
    {"GIF format", "*.gif", ".gif"},
}};

// What the save dialog answered: the name typed or chosen and the filter
// index (1-based) left selected.
struct PictureChoice {
    std::string path;
    int filterIndex = 0;
};

class PlotPictureHost {
public:
    virtual ~PlotPictureHost() = default;
    // Copies the plot areas' back buffer at this size (what lies beyond it black).
    virtual void copyPlot(platform::Size size) = 0;
    // Runs the save dialog (no default name, no question of its own before
    // overwriting); none when it is cancelled.
    virtual std::optional<PictureChoice> chooseFile() = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // Writes the copy with the encoder of the path's extension, beside the
    // path and renamed over it; none, or why encoding or writing failed
    // (naming the file).
    virtual std::optional<std::string> writePicture(const std::string& path) = 0;
};

// The file a choice writes: the path with the filter's extension appended,
// even after an extension of its own; none for an index outside 1 to 4.
std::optional<std::string> picturePath(std::string_view chosen, int filterIndex);

// The command: copy, dialog, name checks, question and writing, each failure
// with its message (a failed write's with the file and the reason on a line
// of its own); a cancelled dialog or question ends it silently.
void savePlotPicture(PlotPictureHost& host, platform::Size client);

}  // namespace shell
