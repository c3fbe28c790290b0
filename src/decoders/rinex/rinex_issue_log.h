#pragma once
// The problems met while converting one RINEX 3/4 observation file: kept in
// the channel's issueText and appended to "rinex_issues.txt". A file of
// millions of bad lines would repeat the same text millions of times: the
// first problems are listed, the rest only counted, and the log file is
// written once, when the conversion ends.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/channel.h"
#include "rinex/obs_reader.h"

namespace decoders {

// Name of the RINEX problem log.
inline constexpr const char* kRinexIssueFileName = "rinex_issues.txt";

// Problems of one file's epochs that are listed whole; the rest are counted.
inline constexpr std::uint64_t kListedRinexIssues = 100;

class RinexIssueLog {
public:
    // `issueText` is the channel's; `folder` the folder of the log file,
    // empty for none (issueText only).
    RinexIssueLog(std::string& issueText, std::string folder);
    // Appends what was listed to the log file in one write; a log that
    // cannot be opened is skipped.
    ~RinexIssueLog();
    RinexIssueLog(const RinexIssueLog&) = delete;
    RinexIssueLog& operator=(const RinexIssueLog&) = delete;

    // Whether the next problem is listed; when not, a caller may count it
    // with skip() and spare building its report.
    bool listing() const { return closed_ || listed_ < kListedRinexIssues; }
    // One problem: listed (its report a line of its own, `logPrefix` before
    // it in the log file only), or counted once the list is full.
    void add(std::string_view report, std::string_view logPrefix = {});
    void skip() { ++unlisted_; }
    // The epochs are read: the count of their problems not listed becomes
    // one line, and every later problem is listed.
    void closeList();

private:
    void list(std::string_view report, std::string_view logPrefix);

    std::string& issueText_;
    std::string folder_;
    std::string logText_;  // what the log file receives
    std::uint64_t listed_ = 0;
    std::uint64_t unlisted_ = 0;
    bool closed_ = false;
};

// An observation file that ends inside its last epoch (a file still being
// written, a broken download): "Ln:N PATH: the last epoch (TIME) is
// incomplete, ..." goes to `issues` (or, without a log, to the channel's
// issueText), and "NAME, line N: the last epoch ..." (NAME the file's name)
// to the channel's loadNote for the progress log.
void reportCutEpoch(model::ChannelRecord& channel, RinexIssueLog* issues, const std::string& path,
                    const rinex::CutEpoch& cut);

}  // namespace decoders
