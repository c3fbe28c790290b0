#include "decoders/binex/binex_conversion.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/stream/channel_steps.h"
#include "decoders/stream/file_stream.h"
#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "platform/message_sink.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;
namespace DataType = model::DataType;
namespace SignalFlags = model::SignalFlags;
using model::i32;
using model::u8;

namespace {

// Scratch arrays of one epoch, reused from epoch to epoch.
struct SatScratch {
    std::vector<SatEntry> sats;
    std::vector<SignalEntry> signals;
    BinexObsFields fields;
    std::vector<u8> body;
    // The last day count turned into a date.
    model::i64 days = -1;
    i32 day = 0, year = 0, monthIndex = 0;
    // Refusals already reported in this file (bits of Refusal).
    unsigned reported = 0;
};
SatScratch& scratch() {
    thread_local SatScratch s;
    return s;
}

// What the file conversion refuses; each is reported once per file.
enum class Refusal : unsigned { kTimeSystemBlocks, kFirstObsFlag, kObsFlag, kUnreadable };

void report(Refusal what, std::string_view text) {
    const unsigned bit = 1u << static_cast<unsigned>(what);
    if (scratch().reported & bit) return;
    scratch().reported |= bit;
    platform::showMessage(text, "BINEX", platform::MessageIcon::Exclamation);
}
void report(Refusal what) {
    switch (what) {
        case Refusal::kFirstObsFlag: report(what, "BNX. Incorrect obs_flags[0] ID"); break;
        case Refusal::kObsFlag: report(what, "BNX. Unknown obs_flags ID"); break;
        default: report(what, "Error!"); break;
    }
}

// The file conversion's acceptance checks of the fields read; false (with
// the message) for a record it refuses.
bool acceptFields(const BinexObsFields& f) {
    if (f.hasExtra && (f.extraFlags >> 4) > 6) {
        const std::string text = "To many time system blcoks! " + std::to_string(f.extraFlags >> 4);
        report(Refusal::kTimeSystemBlocks, text);
        return false;
    }
    for (int s = 0; s < f.satsRead; ++s) {
        const BinexObsFieldSat& sat = f.sats[static_cast<std::size_t>(s)];
        for (int k = 0; k < sat.obsCount; ++k) {
            const BinexObsFieldValue& o = sat.obs[static_cast<std::size_t>(k)];
            if (o.flagCount == 0) continue;
            if (o.flags[0] & 3) {
                report(Refusal::kFirstObsFlag);
                return false;
            }
            for (int i = 1; i < o.flagCount; ++i)
                if ((o.flags[static_cast<std::size_t>(i)] & 3) == 0) {
                    report(Refusal::kObsFlag);
                    return false;
                }
        }
    }
    return true;
}

}  // namespace

model::SatSystemId binexSystemToSatSystem(int binexSystem) {
    switch (binexSystem) {
        case 0: return model::kSysGps;
        case 1: return model::kSysGlonass;
        case 2: return model::kSysSbas;
        case 3: return model::kSysGalileo;
        case 4: return model::kSysBeidou;
        case 5: return model::kSysQzss;
        case 6: return model::kSysIrnss;
        default: return model::kSysNone;
    }
}

BinexFileEpoch& channelBinexWork(ChannelRecord& channel) {
    if (BinexFileEpoch* w = channel.binexWork.get<BinexFileEpoch>()) return *w;
    BinexFileEpoch& w = channel.binexWork.emplace<BinexFileEpoch>();
    channel.binexWork.setResetHook<BinexFileEpoch>([](BinexFileEpoch& e) { e = BinexFileEpoch{}; });
    return w;
}

namespace {

// Cleared as a whole: the satellites of the last record are cleared, those
// behind them have been clear since.
void clearBinexEpoch(BinexFileEpoch& epoch) {
    const std::size_t used = std::min<std::size_t>(epoch.satCount, epoch.satellites.size());
    for (std::size_t i = 0; i < used; ++i) epoch.satellites[i] = BinexFileSat{};
    epoch.minutes = 0;
    epoch.milliseconds = 0;
    epoch.msOfDay = 0;
    epoch.year = 0;
    epoch.month = epoch.day = epoch.hour = epoch.minute = 0;
    epoch.second = 0;
    epoch.satCount = 0;
}

// The record's minutes and milliseconds as date and time into the epoch;
// false when the day count has no date.
bool binexRecordTime(SatScratch& sc, const BinexObsFields& f, BinexFileEpoch& epoch) {
    const model::u32 hours = f.minutes / 60;
    const model::u32 minute = f.minutes % 60;
    const model::i64 days = hours / 24;
    const model::u32 hour = hours % 24;
    if (days != sc.days) {
        if (!binexDayToDate(days, sc.day, sc.year, sc.monthIndex)) {
            sc.days = -1;
            return false;
        }
        sc.days = days;
    }
    epoch.minutes = f.minutes;
    epoch.milliseconds = f.milliseconds;
    epoch.year = static_cast<model::u16>(sc.year);
    epoch.month = static_cast<u8>(sc.monthIndex + 1);
    epoch.day = static_cast<u8>(sc.day);
    epoch.hour = static_cast<u8>(hour);
    epoch.minute = static_cast<u8>(minute);
    epoch.msOfDay = (hour * 3600 + minute * 60) * 1000 + f.milliseconds;
    epoch.second = static_cast<model::f32>(f.milliseconds / 1000.0);
    return true;
}

void copyBinexSats(const BinexObsFields& f, BinexFileEpoch& epoch) {
    epoch.satCount = f.satCount;
    for (int s = 0; s < f.satCount; ++s) {
        const BinexObsFieldSat& in = f.sats[static_cast<std::size_t>(s)];
        BinexFileSat& out = epoch.satellites[static_cast<std::size_t>(s)];
        out.id = in.id;
        out.system = in.system();
        out.obsCount = in.obsCount;
        for (int k = 0; k < in.obsCount; ++k) {
            const BinexObsFieldValue& o = in.obs[static_cast<std::size_t>(k)];
            BinexFileObs& x = out.obs[static_cast<std::size_t>(k)];
            x.code = o.code();
            x.snr = o.snr;
            x.pseudorange = o.pseudorange;
            x.phase = o.phase;
            x.phasePresent = o.phasePresent;
            x.doppler = o.doppler;
            x.dopplerPresent = o.dopplerPresent;
        }
    }
}

}  // namespace

bool decodeBinexObsRecord(ChannelRecord& /*channel*/, const BinexRecordReader& reader, std::span<const u8> body,
                          i32 cursor, BinexFileEpoch& epoch) {
    clearBinexEpoch(epoch);
    SatScratch& sc = scratch();
    BinexObsFields& f = sc.fields;
    const bool complete = readBinexObsFields(reader, body, cursor, f);
    if (!f.timeRead) return false;
    if (!binexRecordTime(sc, f, epoch)) return false;
    if (!acceptFields(f) || !complete) return false;
    copyBinexSats(f, epoch);
    return true;
}

namespace {

// The satellite's entry; false for a satellite the presence arrays have no
// row for (unknown system, number 0 or above 254, GLONASS above 32).
bool binexSatEntry(const BinexFileSat& in, SatEntry& sat) {
    const model::SatSystemId system = binexSystemToSatSystem(in.system);
    if (system == model::kSysNone || in.id == 0 || in.id > 254) return false;
    sat.system = system;
    sat.prn = in.id;
    sat.gloFreq = model::kGloFreqUnknown;
    if (system == model::kSysGlonass) {
        if (in.id > 32) return false;
        sat.gloFreq = model::gloFreqNumber(in.id);
    }
    return true;
}

// The satellite's signals behind `signals`: one entry per observation, those
// without a slot or wavelength left empty at the end. Returns whether any
// carries a Doppler.
bool addBinexSignals(ChannelRecord& channel, const BinexFileSat& in, SatEntry& sat, std::vector<SignalEntry>& signals) {
    const model::SatSystemId system = sat.system;
    const std::size_t base = signals.size();
    signals.resize(base + in.obsCount);
    sat.signalCount = in.obsCount;
    std::size_t next = base;
    bool anyDoppler = false;
    for (int k = 0; k < in.obsCount; ++k) {
        const BinexFileObs& o = in.obs[static_cast<std::size_t>(k)];
        const model::SignalSlot slot = model::binexSignalSlot(o.code, system);
        if (slot == model::kSlotNone) continue;
        const double wavelength = model::carrierWavelength(sat, slot);
        if (wavelength < 0) continue;
        SignalEntry& sig = signals[next++];
        sig.slot = slot;
        sig.code = o.pseudorange;
        sig.snr = o.snr;
        sig.flags = SignalFlags::kCode | SignalFlags::kSnr;
        if (o.phasePresent && wavelength > 0) {
            sig.phase = (o.phase + o.pseudorange) / wavelength;
            sig.flags |= SignalFlags::kPhase;
        }
        if (o.dopplerPresent) {
            sig.doppler = o.doppler;
            sig.flags |= SignalFlags::kDoppler;
            anyDoppler = true;
        }
        channel.setSignalPresent(system, slot);
    }
    return anyDoppler;
}

void binexEpochTime(const BinexFileEpoch& epoch, model::EpochTime& time) {
    time.valid = 1;
    time.msOfDay = static_cast<i32>(epoch.msOfDay);
    time.hour = epoch.hour;
    time.minute = epoch.minute;
    time.second = epoch.second;
    time.year = epoch.year;
    time.month = epoch.month;
    time.day = epoch.day;
}

}  // namespace

void convertBinexEpoch(ChannelRecord& channel, const BinexFileEpoch& epoch) {
    SatScratch& sc = scratch();
    EpochRecord e;
    model::clearEpoch(e);
    const std::size_t count = epoch.satCount;
    sc.sats.assign(count, SatEntry{});
    sc.signals.clear();
    bool anyDoppler = false;
    for (std::size_t i = 0; i < count; ++i) {
        const BinexFileSat& in = epoch.satellites[i];
        SatEntry& sat = sc.sats[i];
        if (!binexSatEntry(in, sat)) continue;
        const model::SatSystemId system = sat.system;
        channel.setSatPresent(system, in.id);
        if (addBinexSignals(channel, in, sat, sc.signals)) anyDoppler = true;
        if (e.satsTracked[system] < 255) ++e.satsTracked[system];
        channel.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, system));
    }
    for (int id : {DataType::kReceiverTime, DataType::kNumSatTracked, DataType::kSnr, DataType::kCode, DataType::kPhase,
                   DataType::kCodeMinusPhase})
        channel.setDataTypePresent(id);
    if (anyDoppler) channel.setDataTypePresent(DataType::kDoppler);

    e.positionType = model::PositionType::kNone;
    binexEpochTime(epoch, e.time);
    if (!e.assignSatellites(sc.sats, sc.signals)) return;
    model::appendEpoch(channel, std::move(e));
}

bool loadBinexFile(ChannelRecord& channel, const std::string& path) {
    if (path.empty()) return false;
    auto reader = openBinexFeed();
    if (!reader) return false;
    SatScratch& sc = scratch();
    sc.body.resize(kBinexMaxBody);
    sc.days = -1;
    sc.reported = 0;
    BinexFileEpoch& work = channelBinexWork(channel);
    // Takes the records the reader holds; false once the file is done with
    // (its end, or a record that cannot be read).
    const auto takeRecords = [&] {
        for (;;) {
            std::uint32_t recordId = 0, length = 0;
            u8 reversible = 0, little = 0;
            int status = 0;
            findBinexRecord(*reader, recordId, length, reversible, little, status);
            if (status == BinexStatus::kNeedMore) return true;
            if (status != BinexStatus::kOk) {
                if (status != BinexStatus::kEndOfFile) report(Refusal::kUnreadable);
                return false;
            }
            i32 n = static_cast<i32>(length);
            readBinexBody(*reader, sc.body, n, status);
            if (status != BinexStatus::kOk) return false;
            const std::span<const u8> body(sc.body.data(), static_cast<std::size_t>(n));
            i32 cursor = 0;
            u8 subrecord = 0;
            binexReadU8(*reader, body, cursor, subrecord);
            ++model::binexCounter(channel.binexCounters, static_cast<u8>(recordId), subrecord).count;
            if (recordId == 0x7F && subrecord == 0x05 && decodeBinexObsRecord(channel, *reader, body, cursor, work))
                convertBinexEpoch(channel, work);
        }
    };
    bool more = true;
    const FileStreamResult read = streamFile(channel, path, [&](std::span<const u8> block) {
        feedBinex(*reader, block);
        more = takeRecords();
        return more;
    });
    if (!read.opened) return false;
    // The records the last block left waiting, now that the file has ended.
    // A read error ends the file like its end does.
    if (more && read.ended) {
        endBinexFeed(*reader);
        takeRecords();
    }
    if (channel.keepGoing.load(std::memory_order_relaxed))
        channel.progressPercent.store(100.0f, std::memory_order_relaxed);
    storeEpochSpan(channel);
    // The epochs before a read error stay; the load reports the failure.
    return !read.readError;
}

}  // namespace decoders
