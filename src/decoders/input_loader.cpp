#include "decoders/input_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "decoders/binex/binex_conversion.h"
#include "decoders/nmea/nmea_conversion.h"
#include "decoders/rinex/rinex_convert.h"
#include "decoders/rtcm3/rtcm3_conversion.h"
#include "decoders/stream/channel_steps.h"
#include "decoders/ubx/ubx_conversion.h"
#include "model/time_scales.h"
#include "model/units.h"
#include "platform/load_steps.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochTime;
namespace Status = model::ProcessingStatus;

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

namespace {

// Bytes that the rest of over-long lines among the first ten may take in
// all: a RINEX header's lines are 80 columns wide.
constexpr std::size_t kRinexVersionSkipBytes = std::size_t{1} << 20;

// Reads on to the byte behind the next line end (or the end of the file), a
// buffer at a time: a binary file may hold no line end at all. The buffer
// is filled with a byte other than 0 first, so the last 0 in it is the one
// fgets puts behind what it read, even when the line holds bytes of 0.
// False when the budget of bytes runs out first.
bool skipRestOfLine(std::FILE* file, std::size_t& budget) {
    char rest[4096];
    for (;;) {
        std::memset(rest, 0x7F, sizeof rest);
        if (std::fgets(rest, sizeof rest, file) == nullptr) return true;
        std::size_t end = sizeof rest - 1;
        while (end > 0 && rest[end] != 0) --end;
        if (end > 0 && rest[end - 1] == '\n') return true;
        if (end >= budget) return false;
        budget -= end;
    }
}

}  // namespace

bool readRinexVersion(std::FILE* file, std::array<model::u8, 3>& version) {
    if (file == nullptr) return false;
    std::rewind(file);
    version = {0, 0, 0};
    int major = 0, minor = 0;
    char line[1024];
    std::size_t skipBudget = kRinexVersionSkipBytes;
    for (int n = 0; n < 10; ++n) {
        std::memset(line, 0, sizeof line);
        if (std::fgets(line, 1023, file) == nullptr) break;
        const std::string_view text(line);
        // A line longer than the buffer: skip the rest of it; the look ends
        // behind this line when the lines run too long.
        const bool lastLook = !text.empty() && text.back() != '\n' && !skipRestOfLine(file, skipBudget);
        if (text.find("COMPACT RINEX FORMAT") != std::string_view::npos ||
            text.find("CRINEX VERS") != std::string_view::npos || text.find("CRINEX PROG") != std::string_view::npos)
            version[0] = 1;
        if (text.find("RINEX VERSION / TYPE") != std::string_view::npos) {
            std::size_t p = text.find_first_not_of(' ');
            double x = 0;
            if (p != std::string_view::npos) std::from_chars(text.data() + p, text.data() + text.size(), x);
            if (std::isfinite(x) && x > -1000 && x < 1000) {
                major = static_cast<int>(x);
                minor = static_cast<int>((x - major) * 100 + 0.5);
            }
            break;
        }
        if (lastLook) break;
    }
    std::rewind(file);
    if (major < 2 || major > 4) return false;
    version[1] = static_cast<model::u8>(major);
    version[2] = static_cast<model::u8>(minor);
    return true;
}

namespace {

// A converted input without a single epoch is no success: the log says so.
int statusOfConverted(const ChannelRecord& channel) {
    if (model::channelEpochCount(channel) > 0) return Status::kOk;
    if (channel.sourceType == model::SourceType::kUblox) {
        for (const model::MsgCounterUbx& c : channel.ubxCounters)
            if (c.messageClass == 0x02 && c.messageId == 0x10 && c.good > 0) return Status::kRxmRawNotDecoded;
    }
    return Status::kNoEpochsDecoded;
}

// Hands the file to the converter of its type; a RINEX file's problems are
// logged in `issueFolder`.
int convert(const InputLoadOptions& options, std::span<ChannelRecord> channels, ChannelRecord& channel,
            const std::string& path, model::SourceTypeCode type, const std::string& issueFolder);

}  // namespace

int loadInputFile(const model::ProcessingJob& job, std::span<ChannelRecord> channels, int index,
                  model::SourceTypeCode type, const InputLoadOptions& options) {
    const platform::LoadStepScope step(platform::LoadStep::kInputFile);
    if (index < 0 || index >= model::kMaxInputs || static_cast<std::size_t>(index) >= channels.size())
        return Status::kCannotOpenFile;
    ChannelRecord& channel = channels[static_cast<std::size_t>(index)];
    const std::string path(job.inputs[static_cast<std::size_t>(index)].pathText());

    if (path.empty()) return Status::kCannotOpenFile;
    {
        FilePtr file(std::fopen(path.c_str(), "rb"));
        if (!file) return Status::kCannotOpenFile;
        // Opened for its size only: no stdio buffer for the seeks.
        std::setvbuf(file.get(), nullptr, _IONBF, 0);
        channel.fileSize = getFileSize(file.get());
    }
    if (channel.fileSize < kMinInputFileSize) return Status::kFileTooShort;
    channel.noGapFilling = job.syncLess != 0 ? 1 : 0;
    if (type >= model::SourceType::kCount) return Status::kUnknownFormat;  // no enable flag to look at
    if (!job.isSourceTypeEnabled(type)) return Status::kSourceTypeDisabled;

    const int status = convert(options, channels, channel, path, type, job.issueFolder);
    // The data interval is final once the whole file is in.
    model::insertGapEpochs(channel);
    return status == Status::kOk ? statusOfConverted(channel) : status;
}

namespace {

// The first input's first epoch, for the date seed of NMEA and RTCM 3 inputs.
model::EpochTime firstInputDate(const InputLoadOptions& options, std::span<const ChannelRecord> channels) {
    if (options.firstInputDate) return *options.firstInputDate;
    return channels.empty() ? model::EpochTime{} : channels[0].firstEpochTime;
}

int convert(const InputLoadOptions& options, std::span<ChannelRecord> channels, ChannelRecord& channel,
            const std::string& path, model::SourceTypeCode type, const std::string& issueFolder) {
    switch (type) {
        case model::SourceType::kNmea:
            channel.sourceType = type;
            if (channel.dateSeedValid == 1) channel.dateSeed = firstInputDate(options, channels);
            if (!loadNmeaFile(channel, path)) return Status::kCannotOpenFile;
            return Status::kOk;
        case model::SourceType::kRtcm3:
            channel.sourceType = type;
            if (channel.dateSeedValid == 1) channel.dateSeed = firstInputDate(options, channels);
            if (!loadRtcmFile(channel, path)) return Status::kCannotOpenFile;
            return Status::kOk;
        case model::SourceType::kRinex: {
            FilePtr file(std::fopen(path.c_str(), "rb"));
            if (!file) return Status::kCannotOpenFile;
            if (!readRinexVersion(file.get(), channel.rinexVersion)) return Status::kCannotOpenFile;
            file.reset();
            channel.sourceType = type;
            // A file that cannot be converted is an error, never an empty channel.
            const bool converted =
                channel.rinexVersion[1] == 2
                    ? loadRinex2Obs(channel, path)
                    : loadRinex3Obs(channel, path, RinexPieceOptions{.pool = options.pool}, issueFolder);
            return converted ? Status::kOk : Status::kBadRinexHeader;
        }
        case model::SourceType::kUblox:
            channel.sourceType = type;
            if (!loadUbxFile(channel, path)) return Status::kCannotOpenFile;
            return Status::kOk;
        case model::SourceType::kBinex:
            channel.sourceType = type;
            if (!loadBinexFile(channel, path)) return Status::kCannotOpenFile;
            return Status::kOk;
        default:
            // GREIS, climate-chamber and undetected inputs have no converter.
            return Status::kUnknownFormat;
    }
}

// The first epoch with a time, or null.
const model::EpochRecord* firstTimedEpoch(const ChannelRecord& channel) {
    for (std::size_t i = 0; i < channel.epochs.size(); ++i)
        if (channel.epochs[i].time.valid) return &channel.epochs[i];
    return nullptr;
}

bool isTimeOnly(const ChannelRecord& channel) {
    return channel.sourceType == model::SourceType::kNmea || channel.sourceType == model::SourceType::kRtcm3;
}

// Dated by its own data: a format that carries dates, or an NMEA log with a
// date sentence. An RTCM 3 input's own dating is only a fallback.
bool datedByItsData(const ChannelRecord& channel, const model::EpochRecord& first) {
    if (first.time.year == 0) return false;
    if (channel.sourceType == model::SourceType::kNmea) return channel.nmeaDateKnown != 0;
    return channel.sourceType != model::SourceType::kRtcm3;
}

// The date of day counter 0 that puts `first` nearest `reference`.
util::Date dayZeroNear(const EpochTime& reference, const EpochTime& first) {
    const model::i64 k =
        util::floorDiv(model::i64{reference.msOfDay} - first.msOfDay + model::kMsPerDay / 2, model::kMsPerDay);
    const util::Date date(reference.year, reference.month, reference.day);
    return date.plusDays(static_cast<model::i32>(k) - first.dayCounter);
}

void redate(ChannelRecord& channel, const EpochTime& reference, const EpochTime& first) {
    // An RTCM 3 log keeps the day of week its messages carry: only its week
    // comes from the reference.
    std::optional<util::Date> byWeek;
    if (channel.sourceType == model::SourceType::kRtcm3) byWeek = rtcmDayZeroByWeek(channel, reference);
    const util::Date day0 = byWeek ? *byWeek : dayZeroNear(reference, first);
    channel.dateSeed.year = static_cast<model::u16>(day0.year());
    channel.dateSeed.month = static_cast<model::u8>(day0.month());
    channel.dateSeed.day = static_cast<model::u8>(day0.day());
    finishTimeOnlyLoad(channel);
    // NMEA times of day came with today's leap seconds: now each its date's.
    if (channel.sourceType == model::SourceType::kNmea) applyDatedLeapSeconds(channel, util::leapSeconds());
}

}  // namespace

std::optional<EpochTime> ownDate(const ChannelRecord& channel) {
    const model::EpochRecord* first = firstTimedEpoch(channel);
    if (!first || !datedByItsData(channel, *first)) return std::nullopt;
    return first->time;
}

TimeOnlyDating dateTimeOnlyInputs(std::span<ChannelRecord> channels, int count) {
    const std::size_t n = std::min(channels.size(), static_cast<std::size_t>(std::max(count, 0)));
    TimeOnlyDating dating;
    int fallback = -1;
    for (std::size_t c = 0; c < n && dating.source < 0; ++c) {
        const model::EpochRecord* first = firstTimedEpoch(channels[c]);
        if (!first) continue;
        if (datedByItsData(channels[c], *first)) dating.source = static_cast<int>(c);
        else if (fallback < 0 && first->time.year != 0) fallback = static_cast<int>(c);
    }
    if (dating.source < 0) dating.source = fallback;
    const model::EpochRecord* sourceFirst =
        dating.source < 0 ? nullptr : firstTimedEpoch(channels[static_cast<std::size_t>(dating.source)]);
    const EpochTime reference = sourceFirst ? sourceFirst->time : EpochTime{};
    for (std::size_t c = 0; c < n; ++c) {
        ChannelRecord& channel = channels[c];
        const model::EpochRecord* first = firstTimedEpoch(channel);
        if (!first || static_cast<int>(c) == dating.source) continue;
        const bool undated = first->time.year == 0;
        const bool takesSource = channel.dateSeedValid == 1 && isTimeOnly(channel) &&
                                 !datedByItsData(channel, *first) &&
                                 (undated || channel.sourceType == model::SourceType::kRtcm3);
        if (takesSource && sourceFirst) redate(channel, reference, first->time);
        else if (undated) dating.undated.push_back(static_cast<int>(c));
    }
    return dating;
}

}  // namespace decoders
