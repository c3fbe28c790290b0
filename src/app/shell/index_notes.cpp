#include "app/shell/index_notes.h"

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
        if (const auto n = index.leftOutEpochs(static_cast<std::size_t>(c)); n > 0)
            notes.push_back(std::to_string(n) + " epochs of " + inputName(job, c) +
                            " step back in time or repeat a time and have no row on the time grid; SyncLess Mode "
                            "keeps them by position.");
    if (const std::size_t breaks = index.breakRows().size(); breaks > 0)
        notes.push_back("The time grid shows " + std::to_string(breaks) + " long empty stretch" +
                        (breaks > 1 ? "es as one break row each." : " as one break row."));
    return notes;
}

}  // namespace shell
