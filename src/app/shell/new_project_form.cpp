#include "app/shell/new_project_form.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/shell/file_name.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"

namespace shell {

namespace {

using platform::MessageIcon;

constexpr std::size_t kMaxPathBytes = 511;
constexpr std::size_t kMaxChannelNameBytes = 63;

std::string defaultChannelName(int row) { return "Channel_" + std::to_string(row + 1); }

void showRowMessage(const char* format, int row, std::string_view caption) {
    char text[128];
    std::snprintf(text, sizeof text, format, row + 1);
    platform::showMessage(text, caption, MessageIcon::Exclamation);
}

// Characters, not bytes: UTF-8 continuation bytes are not counted.
std::size_t characterCount(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A path the loader can read: it fits the project record's field, names a
// regular file (a directory also opens for reading) and opens for reading.
bool isReadableInputFile(const std::string& path) {
    if (path.size() > kMaxPathBytes || path.find('\0') != std::string::npos) return false;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

}  // namespace

NewProjectForm::NewProjectForm() {
    for (int r = 0; r < kProjectRows; ++r) row(r).channelName = defaultChannelName(r);
}

void NewProjectForm::onInitDialog() {
    for (NewProjectRow& r : rows_) r.decoderIndex = 0;
    navigationFiles_.clear();
    navigationText_.clear();
}

void NewProjectForm::onFileChosen(int rowIndex, std::string_view path) {
    if (path.empty()) {
        platform::showMessage("No FILE selected :(", "Error", MessageIcon::Stop);
        return;
    }
    row(rowIndex).path = path;
}

void NewProjectForm::onNameFromFile(int rowIndex) {
    NewProjectRow& r = row(rowIndex);
    const std::string_view name = fileNameFromPath(r.path);
    if (!name.empty()) r.channelName = name;
}

void NewProjectForm::onNavigationFilesChosen(std::span<const std::string> paths) {
    std::string text;
    for (const std::string& path : paths) {
        navigationFiles_.push_back(path);
        text += fileNameFromPath(path);
        text += ' ';
    }
    navigationText_ = std::move(text);
}

void NewProjectForm::onSyncLessClicked(bool ticked) { syncLess_ = ticked ? 1 : 0; }

void NewProjectForm::onClean() {
    for (int r = 0; r < kProjectRows; ++r) {
        NewProjectRow& entry = row(r);
        entry.path.clear();
        entry.channelName = defaultChannelName(r);
        entry.sourceType = 0;
        entry.decoderIndex = 0;
    }
    acceptedCount_ = 0;
    syncLess_ = 0;
    navigationFiles_.clear();
    navigationText_.clear();
}

bool NewProjectForm::onUpload() {
    acceptedCount_ = 0;
    for (int r = 0; r < kProjectRows; ++r) {
        NewProjectRow& entry = row(r);
        entry.accepted = false;
        if (entry.path.empty()) continue;
        if (characterCount(entry.path) <= 4) {
            showRowMessage("Channel %d. Path to the file is incorrect (too short). Please verify.", r, "Warning");
            return false;
        }
        if (!isReadableInputFile(entry.path)) {
            showRowMessage("Channel %d. Can't open FILE.", r, "Error");
            return false;
        }
        entry.accepted = true;
        ++acceptedCount_;
        if (entry.decoderIndex < 0 || entry.decoderIndex >= static_cast<int>(kDecoderItems.size())) {
            showRowMessage("Decoder is not specifyed correctly for Channel %d.", r, "Error");
            return false;
        }
        entry.sourceType = kDecoderItems[static_cast<std::size_t>(entry.decoderIndex)].code;
    }
    if (acceptedCount_ != 0) return true;
    platform::showMessage("No valid files specifyed. Nothing to process", "Warning", MessageIcon::Exclamation);
    return false;
}

int fillProcessingJob(const NewProjectForm& form, model::ProcessingJob& job) {
    job.referenceSource = model::ReferenceSource::kMeanPosition;
    job.syncLess = form.syncLessFlag();
    int count = 0;
    for (const NewProjectRow& row : form.rows()) {
        if (!row.accepted || count >= model::kMaxInputs) continue;
        model::InputEntry& input = job.inputs[static_cast<std::size_t>(count++)];
        input = {};
        // UPLOAD refused paths that do not fit; a path is never cut.
        if (!model::setFixedText(input.path, row.path)) input.path.fill('\0');
        model::setFixedText(input.channelName, cutAtCharBoundary(row.channelName, kMaxChannelNameBytes));
        input.sourceType = row.sourceType;
    }
    job.inputCount = static_cast<u8>(count);
    return count;
}

std::vector<std::string> navigationNameFilters() {
    std::string patterns;
    for (const std::string_view pattern : kNavigationFilePatterns) {
        if (!patterns.empty()) patterns += ' ';
        for (const char c : pattern) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (std::isalpha(u)) {
                patterns += '[';
                patterns += static_cast<char>(std::tolower(u));
                patterns += static_cast<char>(std::toupper(u));
                patterns += ']';
            } else {
                patterns += c;
            }
        }
    }
    return {"RINEX NAV (" + patterns + ")", "All Files (*)"};
}

}  // namespace shell
