#include "app/shell/index_notes.h"

#include <array>
#include <cstdio>

#include "app/shell/file_name.h"
#include "model/processing_status.h"
#include "model/units.h"

namespace shell {

namespace {

std::string inputName(const model::ProcessingJob& job, int channel) {
    if (channel < 0 || channel >= model::kMaxInputs) return "?";
    return "\"" + std::string(fileNameFromPath(job.inputs[static_cast<std::size_t>(channel)].pathText())) + "\"";
}

std::string reversalNote(const model::EpochIndex& index, const model::ProcessingJob& job) {
    const model::EpochIndex::TimeReversal& r = index.timeReversal();
    const bool oneFile = r.lastChannel == r.firstChannel;
    return "The last epoch of " + inputName(job, r.lastChannel) + ", " + epochTimeText(r.last) + ", lies before " +
           (oneFile ? std::string("its first, ") : "the first epoch of " + inputName(job, r.firstChannel) + ", ") +
           epochTimeText(r.first) + ". SyncLess Mode lines the files up by position.";
}

constexpr std::array<const char*, model::kLeftOutReasons> kReasonText = {"stepped back in time", "repeat a time",
                                                                         "stray ahead", "stray past the last epoch"};
constexpr std::array<const char*, model::kLeftOutReasons> kOneReasonText = {"stepped back in time", "repeats a time",
                                                                            "stray ahead", "stray past the last epoch"};

// "N epochs of "f" have no row on the time grid (a stepped back in time, b
// repeat a time, ...): epoch 1201 at <time>, stray ...; SyncLess Mode ..."
std::string leftOutNote(const model::LeftOutTally& tally, const std::string& file) {
    const model::i64 total = tally.total();
    std::string note = std::to_string(total) + (total == 1 ? " epoch of " : " epochs of ") + file +
                       (total == 1 ? " has" : " have") + " no row on the time grid (";
    bool more = false;
    for (std::size_t r = 0; r < model::kLeftOutReasons; ++r) {
        const model::i64 n = tally.byReason[r];
        if (n == 0) continue;
        note += (more ? ", " : "") + std::to_string(n) + " " + (n == 1 ? kOneReasonText[r] : kReasonText[r]);
        more = true;
    }
    note += ")";
    const char* lead = ": ";
    for (const model::LeftOutEpoch& e : tally.first) {
        note += lead + std::string("epoch ") + std::to_string(e.fileEpoch) + " at " + epochTimeText(e.time) + ", " +
                kOneReasonText[static_cast<std::size_t>(e.reason)];
        lead = "; ";
    }
    if (total > static_cast<model::i64>(tally.first.size())) note += "; ...";
    return note + ". SyncLess Mode keeps them by position.";
}

}  // namespace

std::string epochTimeText(const model::EpochTime& time) {
    const model::DayTimeParts parts = model::splitMsOfDay(time.msOfDay);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%06.3f", parts.hour, parts.minute, parts.second);
    char date[32];
    if (time.year == 0) std::snprintf(date, sizeof date, "day %d", time.day);
    else std::snprintf(date, sizeof date, "%04d-%02d-%02d", time.year, time.month, time.day);
    return std::string(date) + " " + clock;
}

std::vector<std::string> epochIndexNotes(const model::EpochIndex& index, const model::ProcessingJob& job, int status) {
    std::vector<std::string> notes;
    if (status == model::ProcessingStatus::kTimeReversed && index.timeReversal().lastChannel >= 0)
        notes.push_back(reversalNote(index, job));
    if (status != model::ProcessingStatus::kOk) return notes;
    for (int c = 0; c < index.channelCount(); ++c)
        if (index.leftOutEpochs(static_cast<std::size_t>(c)) > 0)
            notes.push_back(leftOutNote(index.leftOut(static_cast<std::size_t>(c)), inputName(job, c)));
    if (const std::size_t breaks = index.breakRows().size(); breaks > 0)
        notes.push_back("The time grid shows " + std::to_string(breaks) + " long empty stretch" +
                        (breaks > 1 ? "es as one break row each." : " as one break row."));
    return notes;
}

}  // namespace shell
