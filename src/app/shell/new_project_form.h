#pragma once
// The New Project dialog without its widgets: six input rows (file, channel
// name, decoder), the SyncLess switch and the project's navigation files, with
// every rule of its buttons. The view keeps one form for the program's life,
// so paths and names typed for one project are offered for the next.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/shell_records.h"
#include "model/project.h"
#include "model/source_type.h"

namespace shell {

inline constexpr int kProjectRows = model::kMaxInputs;

// The items of every row's decoder list, in list order.
struct DecoderItem {
    std::string_view label;
    model::SourceTypeCode code;
};
inline constexpr std::array<DecoderItem, 6> kDecoderItems = {{
    {"AUTO", model::SourceType::kAuto},
    {"NMEA", model::SourceType::kNmea},
    {"RINEX", model::SourceType::kRinex},
    {"RTCM3", model::SourceType::kRtcm3},
    {"BINEX", model::SourceType::kBinex},
    {"UBLOX", model::SourceType::kUblox},
}};

// Titles of the file dialogs (they begin with a blank).
inline constexpr std::string_view kInputFileDialogTitle = " Select the File to be analyzed...";
inline constexpr std::string_view kNavigationFileDialogTitle = " Select RINEX Ephemeris file(s)...";

// Name patterns of RINEX navigation files; matched in either letter case.
inline constexpr std::array<std::string_view, 10> kNavigationFilePatterns = {
    "*.nav", "*.??P", "*.??N", "*.??G", "*.??L", "*.??H", "*.??C", "*.??J", "*.??Q", "*.rnx"};

struct NewProjectRow {
    std::string path;
    std::string channelName;
    int decoderIndex = 0;                  // index into kDecoderItems; -1 when nothing is selected
    model::SourceTypeCode sourceType = 0;  // stored by UPLOAD
    bool accepted = false;                 // set by UPLOAD
};

class NewProjectForm {
public:
    // Rows named "Channel_1" to "Channel_6", source types 0, SyncLess 0.
    NewProjectForm();

    // Dialog start: every decoder list back to "AUTO", navigation files and
    // text emptied. Paths, names and the SyncLess flag stay.
    void onInitDialog();

    // Result of the input file dialog of a row (0-based) closed with OK. An
    // empty path shows "No FILE selected :(" and changes nothing.
    void onFileChosen(int row, std::string_view path);

    // "<<": the row's channel name becomes the last component of its path.
    void onNameFromFile(int row);

    // Result of the navigation file dialog closed with OK: the paths are
    // appended to the list and their file names replace the navigation text.
    void onNavigationFilesChosen(std::span<const std::string> paths);

    // The SyncLess box was clicked.
    void onSyncLessClicked(bool ticked);

    // CLEAN: rows emptied and renamed, decoders "AUTO", SyncLess off,
    // navigation files emptied; the accepted flags stay.
    void onClean();

    // UPLOAD: checks every row, shows the message of the first bad one and
    // returns false (the dialog stays open); true when the dialog ends with OK.
    bool onUpload();

    std::array<NewProjectRow, kProjectRows>& rows() { return rows_; }
    const std::array<NewProjectRow, kProjectRows>& rows() const { return rows_; }
    NewProjectRow& row(int index) { return rows_.at(static_cast<std::size_t>(index)); }
    const NewProjectRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }

    bool syncLess() const { return syncLess_ != 0; }
    u32 syncLessFlag() const { return syncLess_; }
    u8 acceptedCount() const { return acceptedCount_; }
    const std::string& navigationText() const { return navigationText_; }
    const std::vector<std::string>& navigationFiles() const { return navigationFiles_; }

private:
    std::array<NewProjectRow, kProjectRows> rows_;
    std::string navigationText_;
    std::vector<std::string> navigationFiles_;
    u32 syncLess_ = 0;
    u8 acceptedCount_ = 0;
};

// Fills the project record from a form whose UPLOAD succeeded: reference
// source 1, input count, SyncLess, and the accepted rows in row order as
// inputs 0, 1, ... (paths as they are, channel names cut to 63 bytes at a
// character boundary). Returns the input count.
int fillProcessingJob(const NewProjectForm& form, model::ProcessingJob& job);

// The Qt-style name filters of the navigation file dialog: the RINEX NAV
// patterns made case-blind ("*.[nN][aA][vV]"), then all files.
std::vector<std::string> navigationNameFilters();

}  // namespace shell
