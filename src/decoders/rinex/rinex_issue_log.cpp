/*
 * Collects the problems of one conversion in two texts: the channel's issueText grows at once,
 * while the log file's text is held in memory until the destructor writes it. Problems pass
 * through add, which lists or counts them, and closeList turns the count into one line. The
 * issueText string is held by reference and must outlive the log.
 */
#include "decoders/rinex/rinex_issue_log.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

namespace decoders {

namespace {

void appendLine(std::string& text, std::string_view line) {
    text.append(line);
    if (line.empty() || line.back() != '\n') text.push_back('\n');
}

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

RinexIssueLog::RinexIssueLog(std::string& issueText, std::string folder)
    : issueText_(issueText), folder_(std::move(folder)) {}

RinexIssueLog::~RinexIssueLog() {
    // Comes before the test of logText_ because it may still add the count line to it.
    closeList();
    if (folder_.empty() || logText_.empty()) return;
    const std::filesystem::path path = std::filesystem::path(folder_) / kRinexIssueFileName;
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "ab"));
    if (!file) return;
    // Unbuffered, the text goes out in one append: inputs loaded side by side
    // each leave their problems together.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::fwrite(logText_.data(), 1, logText_.size(), file.get());
}

void RinexIssueLog::add(std::string_view report, std::string_view logPrefix) {
    if (!listing()) {
        skip();
        return;
    }
    ++listed_;
    list(report, logPrefix);
}

void RinexIssueLog::closeList() {
    // Makes the destructor's call harmless after an earlier one. With 250 problems, 100 are listed
    // and the line says 150.
    if (closed_) return;
    closed_ = true;
    if (unlisted_ == 0) return;
    list("More issues not listed: " + std::to_string(unlisted_), {});
}

void RinexIssueLog::list(std::string_view report, std::string_view logPrefix) {
    appendLine(issueText_, report);
    if (folder_.empty()) return;
    logText_.append(logPrefix);
    appendLine(logText_, report);
}

void reportCutEpoch(model::ChannelRecord& channel, RinexIssueLog* issues, const std::string& path,
                    const rinex::CutEpoch& cut) {
    const std::string what = ": the last epoch (" + cut.time + ") is incomplete, the file ends inside it; " +
                             (cut.kept ? "what was read is kept" : "it is left out");
    const std::string line = std::to_string(cut.line);
    const std::string issue = "Ln:" + line + " " + path + what;
    if (issues) issues->add(issue);
    else appendLine(channel.issueText, issue);
    // Set even when add only counts the issue because the list is full.
    channel.loadNote = std::filesystem::path(path).filename().string() + ", line " + line + what;
}

}  // namespace decoders
