/*
 * Turns the frames of a UBX log into epochs. loadUbxFile streams the file into the channel's frame
 * parser, whose handler onUbxFrame counts the frames, stores the good ones it knows in the
 * channel's UbxRecords and marks them in ubxPendingMask. A record that cannot belong to the epoch
 * being collected makes flushUbxEpoch build that epoch from the marked records and clear the mask.
 * An epoch timed by RXM-RAWX alone is held back while the step of the log is unknown. So
 * finishUbxLoad has to run after the last frame, to append what is still pending or held.
 */
#include "decoders/ubx/ubx_conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "decoders/stream/channel_steps.h"
#include "decoders/stream/file_stream.h"
#include "decoders/ubx/ubx_dump.h"
#include "model/data_type_ids.h"
#include "model/geodesy.h"
#include "model/sat_catalog.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochRecord;
namespace DataType = model::DataType;

namespace {

constexpr std::size_t kReadBlock = 1 << 20;
// Must exceed the fullest blob, because packUbxBlob checks the length only after writing. With a
// kind byte each, NAV-PVT takes 89 bytes, RXM-RAWX with 255 measurements 8177 and NAV-CLOCK 21,
// together 8287.
constexpr std::size_t kBlobCapacity = 10240;
constexpr f64 kWeekSeconds = 604800.0;
constexpr model::i64 kMsPerDay = 86400000;

constexpr int kPositionDataTypes[] = {DataType::kHorizontalView, DataType::kAltitude, DataType::kLatitude,
                                      DataType::kLongitude,      DataType::kEcefX,    DataType::kEcefY,
                                      DataType::kEcefZ};
constexpr int kPvtDataTypes[] = {DataType::kReceiverTime,       DataType::kPositionType,     DataType::kNumSatUsed,
                                 DataType::kVelocityHorizontal, DataType::kVelocityVertical, DataType::kClockOffset};
constexpr int kRawxDataTypes[] = {DataType::kNumSatTracked, DataType::kCode, DataType::kPhase, DataType::kSnr,
                                  DataType::kDoppler};

// Reads the leading rcvTow of an RXM-RAWX payload before the record is parsed; memcpy because the
// payload need not be aligned for an f64. A payload under 8 bytes gives 0.
f64 readF64(std::span<const u8> payload) {
    f64 v = 0;
    if (payload.size() >= sizeof v) std::memcpy(&v, payload.data(), sizeof v);
    return v;
}

// The same for the leading iTOW of NAV-PVT, in milliseconds.
u32 readU32(std::span<const u8> payload) {
    u32 v = 0;
    if (payload.size() >= sizeof v) std::memcpy(&v, payload.data(), sizeof v);
    return v;
}

// A NAV-PVT time (s of week) and an RXM-RAWX rcvTow (moved to the nearest
// multiple of the step when the step is known) belong to different epochs.
bool timesDisagree(const ChannelRecord& channel, f64 pvtSeconds, f64 rcvTow) {
    const f64 step = channel.ubxEpochStep;
    f64 t = rcvTow;
    if (step > 0) t = std::floor(t / step + 0.5) * step;
    // The difference is taken around the week's end: 0.2 s against 604799.8 s gives -604799.6,
    // which becomes 0.4 and not almost a week.
    f64 d = std::fmod(pvtSeconds - t, kWeekSeconds);
    if (d > kWeekSeconds / 2) d -= kWeekSeconds;
    else if (d < -kWeekSeconds / 2) d += kWeekSeconds;
    // With a step of 0.2 s, times 0.1 s or more apart are different epochs; without a step the
    // limit is half a second. An rcvTow that is not finite ends as NaN here, compares false and so
    // counts as agreeing.
    const f64 limit = step > 0 ? step / 2 : 0.5;
    return std::fabs(d) >= limit;
}

// Epoch time of an rcvTow: moved to the nearest multiple of the step (when
// known, else to the millisecond), dated from the week. False when the
// values cannot be a time.
bool rawxTime(f64 rcvTow, u16 week, f64 step, model::EpochTime& time) {
    // One second beyond either end of the week is allowed, since the day arithmetic below carries
    // such a time into the neighbouring week.
    if (!std::isfinite(rcvTow) || rcvTow < -1.0 || rcvTow > kWeekSeconds + 1.0) return false;
    // floor, not truncation, so that a slightly negative time lands in the day before: -0.4 gives
    // day -1 and 86399.6 s.
    model::i64 day = static_cast<model::i64>(std::floor(rcvTow / 86400.0));
    f64 s = rcvTow - static_cast<f64>(day) * 86400.0;
    if (step > 0) {
        // Takes off the distance to the nearest multiple, counted from midnight: s = 35.998 with a
        // step of 1 has q - floor(q + 0.5) = -0.002, so s becomes 36.
        const f64 q = s / step;
        s -= (q - std::floor(q + 0.5)) * step;
    }
    model::i64 ms = std::llround(s * 1000.0);
    // Rounding can reach midnight itself: 86399.9996 s becomes 86400000 ms, which is 0 ms of the
    // next day.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++day;
    } else if (ms < 0) {
        ms += kMsPerDay;
        --day;
    }
    // GPS weeks count from 6 January 1980, and the week is used as a full count: week 2200, day 0
    // is 15400 days on, 6 March 2022.
    const util::Date date = util::Date(1980, 1, 6).plusDays(static_cast<i32>(week * 7 + day));
    time.valid = 1;
    time.msOfDay = static_cast<i32>(ms);
    time.hour = static_cast<u8>(ms / 3600000);
    time.minute = static_cast<u8>(ms / 60000 % 60);
    time.second = static_cast<f32>(static_cast<f64>(ms % 60000) / 1000.0);
    time.year = static_cast<u16>(date.year());
    time.month = static_cast<u8>(date.month());
    time.day = static_cast<u8>(date.day());
    return true;
}

// Appends the held epoch; with a step its time is first moved to the step.
void releaseHeld(ChannelRecord& channel, UbxRecords& r, f64 step) {
    if (!r.held) return;
    r.held = false;
    // Timed again from the raw rcvTow, not from the time already rounded to the millisecond. The
    // result needs no check, as an epoch is held only after rawxTime accepted these same values. A
    // step of -1 leaves the time as it is.
    if (step > 0) rawxTime(r.heldRcvTow, r.heldWeek, step, r.heldEpoch.time);
    model::appendEpoch(channel, std::move(r.heldEpoch));
    model::clearEpoch(r.heldEpoch);
}

// A step measured across a missing RXM-RAWX is a multiple of the true one;
// two RXM-RAWX closer than the step, at an acceptable step, give the true one
// before this epoch is timed or paired.
void refineStep(ChannelRecord& channel, const UbxRecords& r, f64 rcvTow) {
    const f64 last = r.lastRcvTow;
    if (channel.ubxEpochStep <= 0 || last < 0 || !std::isfinite(rcvTow)) return;
    const f64 d = rcvTow - last;
    if (!(d > 0 && d < 300.5)) return;
    const model::i64 ms = std::llround(d * 1000.0);
    // The step can only shrink here. If a lost frame made it 2.0 s, times of 10 and 11 s give 1000
    // ms, less than 2000, and the step becomes 1.0. The 10 ms grid is the one measureRawxStep
    // accepts.
    if (ms >= 10 && ms % 10 == 0 && ms < std::llround(channel.ubxEpochStep * 1000.0))
        channel.ubxEpochStep = static_cast<f64>(ms) / 1000.0;
}

}  // namespace

UbxRecords& channelUbxRecords(ChannelRecord& channel) {
    if (UbxRecords* r = channel.ubxRecords.get<UbxRecords>()) return *r;
    return channel.ubxRecords.emplace<UbxRecords>();
}

bool parseUbxNavPvt(const UbxFrameParser& parser, UbxPvtRecord& record) {
    record = UbxPvtRecord{};
    const std::span<const u8> p = parser.payload();
    auto* out = reinterpret_cast<u8*>(&record);
    // The record has the payload's layout up to offset 78, so one copy fills all these fields;
    // offset 79, the reserved byte, stays 0.
    std::memcpy(out, p.data(), std::min<std::size_t>(p.size(), 79));  // through the low byte of flags3
    // Payload bytes 84 to 91 land at offsets 80 to 87, which closes the gap of the four bytes left
    // out.
    if (p.size() > 84) std::memcpy(out + 80, p.data() + 84, std::min<std::size_t>(p.size() - 84, 8));
    return true;
}

bool parseUbxNavClock(const UbxFrameParser& parser, UbxClockRecord& record) {
    record = UbxClockRecord{};
    const std::span<const u8> p = parser.payload();
    std::memcpy(&record, p.data(), std::min(p.size(), sizeof record));
    return true;
}

bool parseUbxRxmRawx(const UbxFrameParser& parser, UbxRawxRecord& record) {
    const std::span<const u8> p = parser.payload();
    // Only the head and the measurements that are kept are cleared: the rest
    // is never read (numMeas bounds every reader).
    std::memset(&record, 0, 16);
    // The head is zero by now, so a refused frame leaves numMeas at 0 and no old measurement can
    // be read through it.
    if (p.size() < 16) return false;
    auto* out = reinterpret_cast<u8*>(&record);
    // Stops before the two reserved bytes of the head, which stay 0.
    std::memcpy(out, p.data(), 14);
    // The count in the frame is not enough by itself: 20 measurements announced in a 336-byte
    // payload leave room for (336 - 16) / 32 = 10, and 10 are kept.
    const std::size_t n = std::min<std::size_t>(p[11], (p.size() - 16) / 32);
    record.numMeas = static_cast<u8>(n);
    std::memcpy(record.meas, p.data() + 16, n * sizeof(UbxRawxMeas));
    // The measurements were copied whole, so their reserved byte is cleared afterwards;
    // packUbxBlob copies these bytes into the epoch as they stand.
    for (std::size_t i = 0; i < n; ++i) record.meas[i].reserved = 0;
    return true;
}

bool parseUbxMonVer(const UbxFrameParser& parser, UbxMonVerRecord& record) {
    record = UbxMonVerRecord{};
    const std::span<const u8> p = parser.payload();
    if (p.size() < 40 || (p.size() - 40) % 30 != 0) return false;
    // The texts fill their arrays to the last byte and may have no terminating zero, so readers
    // must bound them by the array size.
    std::memcpy(record.swVersion, p.data(), 30);
    std::memcpy(record.hwVersion, p.data() + 30, 10);
    const std::size_t n = std::min<std::size_t>((p.size() - 40) / 30, kUbxMonVerExtensions);
    record.extensionCount = static_cast<u8>(n);
    for (std::size_t i = 0; i < n; ++i) std::memcpy(record.extensions[i], p.data() + 40 + 30 * i, 30);
    return true;
}

UbxHandler ubxChannelHandler(ChannelRecord& channel) {
    // The handler holds a reference, so the channel must stay in place for as long as the parser
    // may call it.
    return [&channel](UbxFrameParser& parser) { onUbxFrame(channel, parser); };
}

namespace {

// Slots of the list's counters; the first of a key, as a search finds it.
void indexCounters(const std::vector<model::MsgCounterUbx>& list, UbxRecords& r) {
    // One slot for each 16-bit key, so a lookup is a plain index with no range check.
    r.counterSlots.assign(std::size_t{1} << 16, 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        u32& slot = r.counterSlots[ubxMessageKey(list[i].messageClass, list[i].messageId)];
        if (slot == 0) slot = static_cast<u32>(i + 1);
    }
    r.countersIndexed = list.size();
}

// The channel's counter of a class and id (appended when there is none),
// found through the records' slots; they are made again when the list has
// changed behind them.
model::MsgCounterUbx& frameCounter(ChannelRecord& channel, UbxRecords& r, u8 cls, u8 id) {
    std::vector<model::MsgCounterUbx>& list = channel.ubxCounters;
    const u16 key = ubxMessageKey(cls, id);
    // A changed length shows that the list was altered elsewhere. With equal lengths, no slot
    // points past the end of the list.
    if (r.counterSlots.empty() || r.countersIndexed != list.size()) indexCounters(list, r);
    u32 slot = r.counterSlots[key];
    // A list replaced by another of the same length is noticed here, when the slot leads to a
    // counter of a different key.
    if (slot > 0 && (list[slot - 1].messageClass != cls || list[slot - 1].messageId != id)) {
        indexCounters(list, r);
        slot = r.counterSlots[key];
    }
    if (slot == 0) {
        // Appending may move the list, so a reference returned by an earlier call must not be kept
        // across this one.
        list.push_back(model::MsgCounterUbx{cls, id, 0, 0});
        slot = r.counterSlots[key] = static_cast<u32>(list.size());
        r.countersIndexed = list.size();
    }
    return list[slot - 1];
}

}  // namespace

void onUbxFrame(ChannelRecord& channel, const UbxFrameParser& parser) {
    const u8 cls = parser.messageClass();
    const u8 id = parser.messageId();
    const bool good = parser.checksumGood();
    UbxRecords& r = channelUbxRecords(channel);
    model::MsgCounterUbx& counter = frameCounter(channel, r, cls, id);
    ++(good ? counter.good : counter.bad);
    const bool dump = channel.ubxDumpMode != 0;
    // A frame with a bad checksum is counted but never stored, so it can neither close an epoch
    // nor add to one.
    if (!good) {
        if (dump) dumpUbxMessage(channel, false, cls, id);
        return;
    }
    // A reference, because flushUbxEpoch zeroes the mask and the bit set after it must start the
    // new epoch.
    u32& mask = channel.ubxPendingMask;
    switch (ubxMessageKey(cls, id)) {
        case kUbxKeyNavPvt: {
            // A second NAV-PVT, or one whose time is not that of the RXM-RAWX
            // already collected, closes the epoch first.
            const f64 seconds = readU32(parser.payload()) / 1000.0;
            // In dump mode no epoch is closed, whatever arrives.
            if (!dump && ((mask & UbxPending::kPvt) ||
                          ((mask & UbxPending::kRawx) && timesDisagree(channel, seconds, r.rawx.rcvTow))))
                flushUbxEpoch(channel);
            // Parsed only after the close, which still reads the old r.pvt.
            parseUbxNavPvt(parser, r.pvt);
            mask |= UbxPending::kPvt;
            break;
        }
        case kUbxKeyNavClock:
            // NAV-CLOCK does not close an epoch: a second one before the close replaces the first.
            parseUbxNavClock(parser, r.clock);
            mask |= UbxPending::kClock;
            break;
        case kUbxKeyRxmRawx: {
            const f64 rcvTow = readF64(parser.payload());
            const bool timed = parser.payloadLength() >= 16;
            // Comes before the comparison below, so that timesDisagree rounds with the corrected
            // step.
            if (timed) refineStep(channel, r, rcvTow);
            if (!dump && ((mask & UbxPending::kRawx) ||
                          ((mask & UbxPending::kPvt) && timed && timesDisagree(channel, r.pvt.iTOW / 1000.0, rcvTow))))
                flushUbxEpoch(channel);
            if (timed) {
                refineStep(channel, r, rcvTow);  // the close may just have measured the step
                // Set after both calls of refineStep, which need the time of the previous frame.
                // The -1 makes the next call skip its measurement.
                r.lastRcvTow = std::isfinite(rcvTow) ? rcvTow : -1;
            }
            if (parseUbxRxmRawx(parser, r.rawx)) mask |= UbxPending::kRawx;
            break;
        }
        case ubxMessageKey(0x0A, 0x04):
            // MON-VER adds neither a time nor blob bytes. An epoch with nothing else is dropped at
            // the flush, but r.monVer keeps its content.
            parseUbxMonVer(parser, r.monVer);
            mask |= UbxPending::kMonVer;
            break;
        default: break;
    }
    if (dump) dumpUbxMessage(channel, true, cls, id);
}

void ubxPvtToEpoch(ChannelRecord& channel, EpochRecord& e) {
    if (!(channel.ubxPendingMask & UbxPending::kPvt)) return;
    const UbxPvtRecord& p = channelUbxRecords(channel).pvt;
    // Both the date and the time must be flagged valid. On this and the next two returns the epoch
    // stays without a time, and ubxRawxToEpoch may still supply one.
    if ((p.valid & 0x3) != 0x3 || p.year < 2010) return;
    if (!util::isValidDate(p.year, p.month, p.day) || p.hour > 23 || p.min > 59 || p.sec > 60) return;

    // UTC date and time with the leap seconds of that date give the GPS
    // date; iTOW gives the time of day.
    const util::Date utcDate(p.year, p.month, p.day);
    const auto gps = util::DateTime::fromDateAndTime(utcDate, util::TimeOfDay(p.hour, p.min, p.sec))
                         .plusSeconds(util::leapSeconds(utcDate));
    if (!gps) return;
    // GPS weeks start at midnight, so the remainder is the GPS time of day: iTOW 86408000 gives
    // 8000 ms.
    const model::i64 ms = p.iTOW % kMsPerDay;
    util::Date date = gps->date();
    const f64 d = gps->time().secondsOfDay() - static_cast<f64>(ms) / 1000.0;
    // The date comes from whole UTC seconds and the time from iTOW, so near midnight they can fall
    // on different days. 23:59:59 against an iTOW of 0 gives d = 86399, and the date moves on by
    // one.
    if (d > 43200) date = date.plusDays(1);  // iTOW already past midnight
    else if (d < -43200) date = date.plusDays(-1);

    e.time.valid = 1;
    e.time.msOfDay = static_cast<i32>(ms);
    e.time.hour = static_cast<u8>(ms / 3600000);
    e.time.minute = static_cast<u8>(ms / 60000 % 60);
    e.time.second = static_cast<f32>(static_cast<f64>(ms % 60000) / 1000.0);
    e.time.year = static_cast<u16>(date.year());
    e.time.month = static_cast<u8>(date.month());
    e.time.day = static_cast<u8>(date.day());

    const bool invalidLlh = p.flags3 & 0x1;
    // Velocity depends on the fix alone; the position also needs the invalidLlh bit clear.
    if (p.fixType != 0) e.flags |= model::EpochFlags::kVelocity;
    if (p.fixType != 0 && !invalidLlh) {
        e.positionType = model::PositionType::kSingle;
        e.flags |= model::EpochFlags::kPosition;
        e.latitude = model::degToRad(p.lat * 1e-7);
        e.longitude = model::degToRad(p.lon * 1e-7);
        const f64 height = p.height / 1000.0;
        e.height = static_cast<f32>(height);
        // The conversion gets the height as f64, before the rounding to f32 that e.height takes.
        channel.scratchGeodetic.set(e.latitude, e.longitude, height);
        model::geodeticToEcef(channel.scratchGeodetic, channel.scratchEcef);
        e.ecef[0] = channel.scratchEcef.x;
        e.ecef[1] = channel.scratchEcef.y;
        e.ecef[2] = channel.scratchEcef.z;
        for (int id : kPositionDataTypes) channel.setDataTypePresent(id);
    } else {
        e.positionType = model::PositionType::kNoFix;
    }
    // From here on the values are stored without a fix too; the missing kVelocity flag then tells
    // readers not to use the velocity.
    e.satsUsedTotal = p.numSV;
    const f64 velN = p.velN, velE = p.velE;
    e.velocityHorizontal = static_cast<f32>(std::sqrt(velN * velN + velE * velE) / 1000.0);
    e.velocityVertical = static_cast<f32>(p.velD / 1000.0);
    e.clockOffsetMs = static_cast<f32>(p.nano / 1e6);
    e.flags |= model::EpochFlags::kClockOffset;
    for (int id : kPvtDataTypes) channel.setDataTypePresent(id);
}

namespace {

// The step of the log, from the first two RXM-RAWX, to the millisecond.
void measureRawxStep(ChannelRecord& channel, UbxRecords& r, f64 rcvTow) {
    // A negative step means not yet known; once it is set, only refineStep changes it.
    if (channel.ubxEpochStep >= 0 || !std::isfinite(rcvTow)) return;
    if (channel.ubxPrevTime < 0) {
        channel.ubxPrevTime = rcvTow;
        return;
    }
    const f64 d = rcvTow - channel.ubxPrevTime;
    // The bound keeps llround within range; a wilder difference becomes 0 and is refused below.
    const model::i64 ms = std::fabs(d) < 1e6 ? std::llround(d * 1000.0) : 0;
    // Accepts 10 ms to 300 s in whole tens of milliseconds: 100.0002 and 100.2001 s differ by
    // 199.9 ms, rounded to 200, a step of 0.2 s. A time running backwards, as at the week's end,
    // is negative and refused.
    if (ms < 10 || ms > 300000 || ms % 10 != 0) {
        channel.ubxPrevTime = rcvTow;  // refused: measure again from here
    } else {
        channel.ubxEpochStep = static_cast<f64>(ms) / 1000.0;
        // Runs while the current epoch is still being built, so the held one is appended ahead of
        // it.
        releaseHeld(channel, r, channel.ubxEpochStep);
    }
}

// Accepted measurements as keys ordered by system, number and message
// order (system << 16 | number << 8 | index); returns their count.
std::size_t sortedRawxKeys(const UbxRawxRecord& x, std::array<u32, kUbxRawxMaxMeas>& keys) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < x.numMeas; ++i) {
        const UbxRawxMeas& m = x.meas[i];
        const model::SatSystemId sys = ubxGnssSystem(m.gnssId);
        if (!model::isValidSystem(sys)) continue;
        const u8 number = ubxSatNumber(sys, m.svId);
        // Measurements without a satellite number or a signal slot are left out of the epoch,
        // though the blob still carries them.
        if (number == 0 || ubxSignalSlot(sys, m.sigId) == model::kSlotNone) continue;
        // System 2, number 5, index 7 gives 0x20507. The index is at most 254 and fits its eight
        // bits.
        keys[n++] = static_cast<u32>(sys) << 16 | static_cast<u32>(number) << 8 | static_cast<u32>(i);
    }
    // Sorting the plain integers brings the signals of one satellite together, which
    // addRawxSatellite relies on.
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

model::SignalEntry rawxSignal(const UbxRawxMeas& m, model::SatSystemId sys) {
    model::SignalEntry g;
    g.slot = ubxSignalSlot(sys, m.sigId);
    g.snr = m.cno;
    g.code = m.prMes;
    g.phase = m.cpMes;
    g.doppler = m.doMes;
    // Doppler and SNR are flagged in every case. Code and phase values are stored as well, but
    // flagged only when their tracking bits are set.
    g.flags = model::SignalFlags::kDoppler | model::SignalFlags::kSnr;
    if (m.trkStat & 0x1) g.flags |= model::SignalFlags::kCode;
    if (m.trkStat & 0x2) g.flags |= model::SignalFlags::kPhase;
    return g;
}

// The satellite of keys[k] with its signals (the run of keys of the same
// satellite) into the scratch; returns the index past the run.
std::size_t addRawxSatellite(ChannelRecord& channel, const UbxRawxRecord& x, std::span<const u32> keys, std::size_t k,
                             EpochRecord& e, UbxRecords::Scratch& scratch) {
    const u32 satKey = keys[k] >> 8;
    const auto sys = static_cast<model::SatSystemId>(satKey >> 8);
    const auto number = static_cast<u8>(satKey & 0xFF);
    model::SatEntry s;
    s.system = sys;
    s.prn = number;
    s.gloFreq = model::kGloFreqUnknown;
    if (sys == model::kSysGlonass) {
        const u8 freqId = x.meas[keys[k] & 0xFF].freqId;
        // freqId is the GLONASS frequency number plus 7, so 3 means -4. Above 13 it is no valid
        // number, and the one known for the satellite is used.
        s.gloFreq = freqId <= 13 ? static_cast<model::i8>(freqId - 7) : model::gloFreqNumber(number);
    }
    for (; k < keys.size() && keys[k] >> 8 == satKey; ++k) {
        const model::SignalEntry g = rawxSignal(x.meas[keys[k] & 0xFF], sys);
        scratch.signals.push_back(g);
        ++s.signalCount;
        channel.setSignalPresent(sys, g.slot);
    }
    // Added after its signals, when signalCount is final; satellites and signals thus stand in the
    // same order in both lists.
    scratch.sats.push_back(s);
    ++e.satsTracked[sys];
    channel.setSatPresent(sys, number);
    channel.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, sys));
    return k;
}

}  // namespace

void ubxRawxToEpoch(ChannelRecord& channel, EpochRecord& e) {
    UbxRecords& r = channelUbxRecords(channel);
    // Cleared before any return, since flushUbxEpoch reads it after each call and must not see the
    // last epoch's answer.
    r.holdCurrent = false;
    if (!(channel.ubxPendingMask & UbxPending::kRawx)) return;
    const UbxRawxRecord& x = r.rawx;
    // Without a week the time cannot be dated. The epoch gets no satellites, even if NAV-PVT has
    // timed it, and the step measurement starts over.
    if (x.week == 0) {
        channel.ubxPrevTime = -1;
        return;
    }
    // Before the timing below, so that the epoch that completes the measurement is already rounded
    // to the step.
    measureRawxStep(channel, r, x.rcvTow);
    // A time from NAV-PVT has precedence; such an epoch is not held.
    if (!e.time.valid && rawxTime(x.rcvTow, x.week, channel.ubxEpochStep, e.time)) {
        channel.setDataTypePresent(DataType::kReceiverTime);
        r.holdCurrent = channel.ubxEpochStep < 0;
        if (r.holdCurrent) {
            r.heldRcvTow = x.rcvTow;
            r.heldWeek = x.week;
        }
    }

    // Left unset, as only the first n keys are read.
    std::array<u32, kUbxRawxMaxMeas> keys;
    const std::size_t n = sortedRawxKeys(x, keys);
    if (n == 0) return;
    UbxRecords::Scratch& scratch = r.scratch;
    scratch.sats.clear();
    scratch.signals.clear();
    const std::span<const u32> sorted(keys.data(), n);
    // Each call consumes at least the key it starts at, so the loop ends after one call per
    // satellite.
    for (std::size_t k = 0; k < n;) k = addRawxSatellite(channel, x, sorted, k, e, scratch);
    e.assignSatellites(scratch.sats, scratch.signals);
    for (int id : kRawxDataTypes) channel.setDataTypePresent(id);
}

void packUbxBlob(ChannelRecord& channel, EpochRecord& epoch) {
    const u32 mask = channel.ubxPendingMask;
    if (mask == 0) return;
    const UbxRecords& r = channelUbxRecords(channel);
    std::array<u8, kBlobCapacity> buf;
    std::size_t len = 0;
    // The record's first `size` bytes (RXM-RAWX: its head and measurements).
    auto put = [&](UbxBlobKind kind, const auto& record, std::size_t size, int groupId) {
        // A kind byte precedes each record. NAV-PVT, RXM-RAWX with 20 measurements and NAV-CLOCK
        // make 89 + 657 + 21 = 767 bytes.
        buf[len++] = static_cast<u8>(kind);
        std::memcpy(buf.data() + len, &record, std::min(size, sizeof record));
        len += std::min(size, sizeof record);
        channel.setDataTypePresent(groupId);
    };
    if (mask & UbxPending::kPvt) put(UbxBlobKind::NavPvt, r.pvt, sizeof r.pvt, DataType::kUbxNavPvt);
    if (mask & UbxPending::kRawx)
        put(UbxBlobKind::RxmRawx, r.rawx, 16 + sizeof(UbxRawxMeas) * r.rawx.numMeas, DataType::kUbxRxmRawx);
    if (mask & UbxPending::kClock) put(UbxBlobKind::NavClock, r.clock, sizeof r.clock, DataType::kUbxNavClock);
    epoch.blob.reset();
    epoch.blobLength = 0;
    // The length is 0 when only MON-VER is pending; the epoch then has no blob.
    if (len == 0 || len >= kBlobCapacity) return;
    epoch.blob = std::make_unique_for_overwrite<u8[]>(len);
    std::memcpy(epoch.blob.get(), buf.data(), len);
    epoch.blobLength = static_cast<u16>(len);
    channel.setDataTypePresent(DataType::kUbxMessages);
}

void flushUbxEpoch(ChannelRecord& channel) {
    if (channel.ubxPendingMask == 0) return;
    UbxRecords& r = channelUbxRecords(channel);
    EpochRecord e;
    packUbxBlob(channel, e);
    // Has to precede ubxRawxToEpoch, which sets a time only where this step left none.
    ubxPvtToEpoch(channel, e);
    ubxRawxToEpoch(channel, e);
    // Without a time the epoch is dropped, together with its blob.
    if (e.time.valid) {
        if (r.holdCurrent) {
            releaseHeld(channel, r, -1);  // a refused step: the one held keeps its millisecond time
            r.heldEpoch = std::move(e);
            r.held = true;
        } else {
            // Keeps the epochs in order: one still held is older than this one. If the step has
            // just been measured, it is gone already and nothing happens here.
            releaseHeld(channel, r, -1);
            model::appendEpoch(channel, std::move(e));
        }
    }
    // Cleared for a dropped epoch as well, so its records cannot leak into the next.
    channel.ubxPendingMask = 0;
}

void finishUbxLoad(ChannelRecord& channel) {
    if (channel.ubxDumpMode != 0) return;
    flushUbxEpoch(channel);
    // Appends the epoch of a log whose step was never found, with its time to the millisecond.
    // get() avoids making records just to find them empty.
    if (UbxRecords* r = channel.ubxRecords.get<UbxRecords>()) releaseHeld(channel, *r, -1);
}

bool loadUbxFile(ChannelRecord& channel, const std::string& path) {
    if (path.empty()) return false;
    UbxFrameParser& parser = channel.ubxReader.emplace<UbxFrameParser>();
    parser.init();
    parser.setHandler(kUbxKeyCatchAll, ubxChannelHandler(channel));
    channelUbxRecords(channel);
    const FileStreamResult read = streamFile(channel, path,
                                             [&parser](std::span<const u8> block) {
                                                 parser.putBytes(block);
                                                 return true;
                                             },
                                             {.blockBytes = kReadBlock});
    if (!read.opened) return false;
    // Before finishUbxLoad, so that a frame completed here still joins the last epoch.
    parser.finish();
    finishUbxLoad(channel);
    storeEpochSpan(channel);
    return !read.readError;
}

}  // namespace decoders
