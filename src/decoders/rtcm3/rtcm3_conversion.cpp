#include "decoders/rtcm3/rtcm3_conversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_dating.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/channel_steps.h"
#include "decoders/stream/decoder_hub.h"
#include "decoders/stream/file_stream.h"
#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace decoders {

using model::ChannelRecord;
using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;
namespace DataType = model::DataType;
namespace SignalFlags = model::SignalFlags;

namespace {

constexpr f64 kLightMsGps = 299792.458;      // m: legacy GPS ambiguity unit, one light-millisecond
constexpr f64 kLightMsGlonass = 599584.916;  // m: legacy GLONASS unit, two light-milliseconds
constexpr i32 kMoscowOffsetMs = 10'800'000;  // Moscow time is UTC + 3 h
constexpr int kMaxSatNumber = 254;           // one-byte satellite numbers; 255 marks none
constexpr std::size_t kMaxEpochSats = 255;
constexpr std::size_t kReadBlock = 1 << 16;
constexpr i32 kLateJoinMs = 60'000;  // GLONASS times this far from their epoch may still join it
constexpr i64 kWeekMs = 604'800'000;
constexpr i32 kMjdOfGpsEpoch = 44'244;  // 1980-01-06
constexpr i32 kGalileoWeekZero = 1024;  // GST week 0 is GPS week 1024
constexpr i32 kBeidouWeekZero = 1356;   // BDT week 0 is GPS week 1356
constexpr i64 kBeidouToGpsS = 14;       // BDT = GPS - 14 s

// ---- Little-endian records --------------------------------------------------

void putU16(u8* p, unsigned v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
void putF64(u8* p, f64 v) {
    u64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<u8>(bits >> (8 * i));
}

// ---- Collecting ---------------------------------------------------------------

template <class Sat>
LegacyObsRow legacyRow(const Sat& s) {
    LegacyObsRow r;
    r.satId = s.satId;
    r.l1Lock = s.l1Lock;
    r.satObsFlags = s.satObsFlags;
    r.l1Pseudorange = s.l1Pseudorange;
    r.l1PhaseMinusPr = s.l1PhaseMinusPr;
    if constexpr (requires { s.l2PrDiff; }) {
        r.l2PrDiff = s.l2PrDiff;
        r.l2PhaseMinusPr = s.l2PhaseMinusPr;
        r.l2Lock = s.l2Lock;
    }
    if constexpr (requires { s.l1Ambiguity; }) {
        r.l1Ambiguity = s.l1Ambiguity;
        r.l1Cnr = s.l1Cnr;
    }
    if constexpr (requires { s.l2Cnr; }) r.l2Cnr = s.l2Cnr;
    if constexpr (requires { s.freqChannel; }) r.freqChannel = s.freqChannel;
    return r;
}

template <class Msg>
void addLegacyGroup(LegacyGroups& groups, const Msg& msg) {
    LegacyObsGroup& g = groups.emplace_back();
    g.header = msg.header;
    const std::size_t n = std::min<std::size_t>(msg.header.satCount, msg.sats.size());
    g.header.satCount = static_cast<u8>(n);
    for (std::size_t i = 0; i < n; ++i) g.rows[i] = legacyRow(msg.sats[i]);
}

bool isGlonassMessage(int msgNumber) { return (msgNumber >= 1009 && msgNumber <= 1012) || msgNumber / 10 == 108; }

// GPS - UTC for GLONASS times of day: that of the last epoch's date when the
// channel is dated, today's otherwise.
i32 channelLeapSeconds(const ChannelRecord& channel) {
    const model::EpochTime& seed = channel.dateSeed;
    if (seed.year == 0 || !util::isValidDate(seed.year, seed.month, seed.day)) return util::leapSeconds();
    const model::EpochTime& last = channel.lastAppendedTime;
    const util::Date date = util::Date(seed.year, seed.month, seed.day).plusDays(last.valid ? last.dayCounter : 0);
    return util::leapSeconds(date);
}

// ---- Dating epochs ----------------------------------------------------------

// Appends the epoch on its day (RtcmWeekDating). The model counts a day at
// each step from the afternoon into the morning: the channel's count is set
// so that the model's lands on that day, and the epochs of this append (any
// gap epochs and the epoch) take the full counter, which may lie before the
// first epoch's day.
bool appendOnItsDay(ChannelRecord& channel, RtcmWeekDating& week, EpochRecord&& epoch) {
    const i32 day = week.dayCounter(channel, epoch.time.msOfDay);
    model::EpochTime probe = epoch.time;
    channel.dayRollovers = 0;
    model::countDayRollover(channel, probe);  // 1 where the model counts a day
    channel.dayRollovers = static_cast<u8>(day - probe.dayCounter);
    const std::size_t first = channel.epochs.size();
    const bool appended = model::appendEpoch(channel, std::move(epoch));
    for (std::size_t i = first; i < channel.epochs.size(); ++i) channel.epochs[i].time.dayCounter = day;
    if (appended) {
        channel.lastAppendedTime.dayCounter = day;
        week.appended(channel);
    }
    return appended;
}

// ---- Building an epoch --------------------------------------------------------

// The satellites and signals of one epoch, one entry per satellite; each
// message adds only the slots its satellite's entry lacks.
class EpochBuilder {
public:
    EpochBuilder(ChannelRecord& channel, MsmGroups& work) : channel_(channel), w_(work) {
        w_.entrySats.clear();
        w_.entrySats.reserve(kMaxEpochSats);  // entries keep their addresses while the epoch is built
        w_.entrySlots.clear();
        w_.entrySignals.clear();
        gloFreq_.fill(model::kGloFreqUnknown);
    }
    ~EpochBuilder() {
        for (const SatEntry& s : w_.entrySats) w_.entryIndex[key(s.system, s.prn)] = 0;
    }
    EpochBuilder(const EpochBuilder&) = delete;
    EpochBuilder& operator=(const EpochBuilder&) = delete;

    // A GLONASS frequency number that a message of the epoch carries.
    void learnGloFreq(int slot, int freq) {
        if (slot < 1 || slot > 32 || freq < -7 || freq > 13) return;
        i8& f = gloFreq_[static_cast<std::size_t>(slot)];
        if (f == model::kGloFreqUnknown) f = static_cast<i8>(freq);
    }

    // The entry of a satellite, made at first sight; nullptr when the number
    // is refused or the epoch is full. A GLONASS number above 32 gets a bare
    // entry that takes no signals.
    SatEntry* entry(model::SatSystemId system, int prn) {
        if (prn < 1 || prn > kMaxSatNumber) return nullptr;
        u16& at = w_.entryIndex[key(system, static_cast<u8>(prn))];
        if (at != 0) return &w_.entrySats[at - 1u];
        if (w_.entrySats.size() >= kMaxEpochSats) return nullptr;
        SatEntry& s = w_.entrySats.emplace_back();
        w_.entrySlots.push_back({0, 0});
        at = static_cast<u16>(w_.entrySats.size());
        s.system = system;
        s.prn = static_cast<u8>(prn);
        s.gloFreq = model::kGloFreqUnknown;
        if (system == model::kSysGlonass) {
            if (prn > 32) return &s;
            const i8 carried = gloFreq_[static_cast<std::size_t>(prn)];
            s.gloFreq = carried != model::kGloFreqUnknown ? carried : model::gloFreqNumber(prn);
        }
        channel_.setSatPresent(system, prn);
        u8& tracked = epoch_.satsTracked[system];
        if (tracked < 255) ++tracked;
        return &s;
    }

    static bool takesSignals(const SatEntry& s) { return !(s.system == model::kSysGlonass && s.prn > 32); }

    // Adds a signal to the entry unless it carries nothing or the entry
    // already holds its slot.
    void addSignal(const SatEntry& s, const SignalEntry& sig) {
        if (sig.flags == 0 || sig.slot == model::kSlotNone || sig.slot > model::kSlotLast) return;
        const std::size_t i = static_cast<std::size_t>(&s - w_.entrySats.data());
        std::array<u64, 2>& slots = w_.entrySlots[i];
        const u64 bit = u64{1} << (sig.slot % 64u);
        if (slots[sig.slot / 64u] & bit) return;
        slots[sig.slot / 64u] |= bit;
        w_.entrySignals.emplace_back(static_cast<u16>(i), sig);
        channel_.setSignalPresent(s.system, sig.slot);
        channel_.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, s.system));
        carried_ |= sig.flags;
    }

    // Dates, packs and appends the epoch.
    bool append(i32 msOfDay) {
        model::EpochTime& t = epoch_.time;
        const model::DayTimeParts parts = model::splitMsOfDay(msOfDay);
        t.valid = 1;
        t.msOfDay = msOfDay;
        t.hour = static_cast<u8>(parts.hour);
        t.minute = static_cast<u8>(parts.minute);
        t.second = static_cast<f32>(parts.second);
        epoch_.positionType = model::PositionType::kNone;
        packRtcmStationBlob(channel_, epoch_);

        // Signals grouped by entry, in the order they came.
        std::vector<SatEntry>& sats = w_.entrySats;
        for (SatEntry& s : sats) s.signalCount = 0;
        for (const auto& [i, sig] : w_.entrySignals) ++sats[i].signalCount;
        std::vector<SignalEntry>& list = w_.signalList;
        list.assign(w_.entrySignals.size(), SignalEntry{});
        std::vector<u32>& start = w_.signalStart;
        start.assign(sats.size() + 1, 0);
        for (std::size_t i = 0; i < sats.size(); ++i) start[i + 1] = start[i] + sats[i].signalCount;
        for (const auto& [i, sig] : w_.entrySignals) list[start[i]++] = sig;
        if (!epoch_.assignSatellites(sats, list)) return false;

        channel_.setDataTypePresent(DataType::kReceiverTime);
        channel_.setDataTypePresent(DataType::kNumSatTracked);
        if (!sats.empty()) {
            if (carried_ & SignalFlags::kCode) channel_.setDataTypePresent(DataType::kCode);
            if (carried_ & SignalFlags::kPhase) channel_.setDataTypePresent(DataType::kPhase);
            if (carried_ & SignalFlags::kSnr) channel_.setDataTypePresent(DataType::kSnr);
            if (carried_ & SignalFlags::kDoppler) channel_.setDataTypePresent(DataType::kDoppler);
        }
        return appendOnItsDay(channel_, w_.week, std::move(epoch_));
    }

private:
    static std::size_t key(model::SatSystemId system, u8 prn) {
        return static_cast<std::size_t>(system & 7u) * 256u + prn;
    }

    ChannelRecord& channel_;
    MsmGroups& w_;
    EpochRecord epoch_;
    std::array<i8, 33> gloFreq_{};
    u8 carried_ = 0;
};

bool isMsmInvalid(f64 v, f64 mark, f64 markExt) { return v == mark || v == markExt; }

// One MSM message of the epoch into the builder.
void addMsmMessage(EpochBuilder& b, const MsmGroups& msm, const MsmMessageCopy& m) {
    const model::SatSystemId system = rtcmMsmSystem(m.msgNumber);
    const int type = rtcmMsmType(m.msgNumber);
    if (system == model::kSysNone || type < 3 || type > 7) return;
    const bool hasSnr = type >= 4;
    const bool hasDoppler = type == 5 || type == 7;
    for (u32 k = 0; k < m.satCount; ++k) {
        const MsmSatCopy& ms = msm.sats[m.firstSat + k];
        if (ms.satId == 0 || ms.satId > 100) continue;
        int prn = ms.satId;
        if (system == model::kSysSbas) prn += 119;  // MSM satellite 1 is PRN 120
        if (system == model::kSysQzss) prn += 192;  // MSM satellite 1 is PRN 193
        SatEntry* s = b.entry(system, prn);
        if (s == nullptr || !EpochBuilder::takesSignals(*s)) continue;
        for (u32 c = 0; c < ms.cellCount; ++c) {
            const MsmCellCopy& cell = msm.cells[ms.firstCell + c];
            const model::SignalSlot slot = model::msmSignalSlot(system, cell.signalId);
            if (slot == model::kSlotNone) continue;
            const f64 wavelength = model::carrierWavelength(*s, slot);
            SignalEntry sig;
            sig.slot = slot;
            if (!isMsmInvalid(cell.pseudorange, kMsmInvalidFinePr, kMsmInvalidFinePrExt)) {
                sig.code = cell.pseudorange;
                sig.flags |= SignalFlags::kCode;
            }
            if (wavelength > 0 && !isMsmInvalid(cell.phaseRange, kMsmInvalidFinePhase, kMsmInvalidFinePhaseExt)) {
                sig.phase = cell.phaseRange / wavelength;
                sig.flags |= SignalFlags::kPhase;
            }
            // The range rate grows with the range; the Doppler is positive
            // for an approaching satellite.
            if (hasDoppler && wavelength > 0 && cell.phaseRate != kMsmInvalidFineRate) {
                sig.doppler = -cell.phaseRate / wavelength;
                sig.flags |= SignalFlags::kDoppler;
            }
            if (hasSnr && cell.cnr > 0) {
                sig.snr = cell.cnr;
                sig.flags |= SignalFlags::kSnr;
            }
            b.addSignal(*s, sig);
        }
    }
}

// The collected MSM messages into the epoch under construction.
void flushMsmEpoch(EpochBuilder& b, const MsmGroups& msm) {
    for (const MsmMessageCopy& m : msm.messages) {
        if (rtcmMsmSystem(m.msgNumber) != model::kSysGlonass) continue;
        for (u32 k = 0; k < m.satCount; ++k) {
            const MsmSatCopy& s = msm.sats[m.firstSat + k];
            if (s.freqChannelValid) b.learnGloFreq(s.satId, s.freqChannel);
        }
    }
    // The richest type of a time goes first: MSM7 has the finest resolution
    // and the Doppler, MSM6 the fine values without it, and so on.
    for (int type = 7; type >= 3; --type)
        for (const MsmMessageCopy& m : msm.messages)
            if (rtcmMsmType(m.msgNumber) == type) addMsmMessage(b, msm, m);
}

// The collected legacy messages into the epoch under construction (slots the
// MSM messages already filled are kept).
void flushLegacyEpoch(EpochBuilder& b, const LegacyGroups& legacy) {
    for (const LegacyObsGroup& g : legacy) {
        if (g.header.msgNumber < 1009 || g.header.msgNumber > 1012) continue;
        for (std::size_t k = 0; k < g.header.satCount; ++k) b.learnGloFreq(g.rows[k].satId, g.rows[k].freqChannel);
    }
    for (const LegacyObsGroup& g : legacy) {
        const int n = g.header.msgNumber;
        const bool glonass = n >= 1009 && n <= 1012;
        const int type = glonass ? n - 1008 : n - 1000;  // 1 to 4
        if (type < 1 || type > 4) continue;
        const bool dual = type >= 3;
        const bool cnr = type == 2 || type == 4;
        const bool ambiguity = type == 2 || type == 4;
        const model::SatSystemId system = glonass ? model::kSysGlonass : model::kSysGps;
        for (std::size_t k = 0; k < g.header.satCount; ++k) {
            const LegacyObsRow& r = g.rows[k];
            if (r.satId == 0 || r.satId > 100) continue;  // SBAS rows of GPS messages too
            SatEntry* s = b.entry(system, r.satId);
            if (s == nullptr || !EpochBuilder::takesSignals(*s)) continue;

            SignalEntry l1;
            const bool l1P = (r.satObsFlags & kObsL1CodeP) != 0;
            l1.slot = l1P ? (glonass ? 5 : 6) : 1;  // 1P / 1W, else 1C
            f64 code = r.l1Pseudorange;
            if (ambiguity) code += r.l1Ambiguity * (glonass ? kLightMsGlonass : kLightMsGps);
            l1.code = code;
            l1.flags = SignalFlags::kCode;
            const f64 w1 = model::carrierWavelength(*s, l1.slot);
            if ((r.satObsFlags & kObsL1PhaseInvalid) == 0 && w1 > 0) {
                l1.phase = (code + r.l1PhaseMinusPr) / w1;
                l1.flags |= SignalFlags::kPhase;
            }
            if (cnr && r.l1Cnr > 0) {
                l1.snr = static_cast<f32>(r.l1Cnr * 0.25);
                l1.flags |= SignalFlags::kSnr;
            }
            b.addSignal(*s, l1);
            if (!dual) continue;

            SignalEntry l2;
            const bool l2P = (r.satObsFlags & kObsL2CodeMask) != 0;
            l2.slot = l2P ? (glonass ? 22 : 23) : 18;  // 2P / 2W, else 2C
            if ((r.satObsFlags & kObsL2PrDiffInvalid) == 0) {
                l2.code = code + r.l2PrDiff;
                l2.flags |= SignalFlags::kCode;
            }
            const f64 w2 = model::carrierWavelength(*s, l2.slot);
            if ((r.satObsFlags & kObsL2PhaseInvalid) == 0 && w2 > 0) {
                l2.phase = (code + r.l2PhaseMinusPr) / w2;
                l2.flags |= SignalFlags::kPhase;
            }
            if (type == 4 && r.l2Cnr > 0) {
                l2.snr = static_cast<f32>(r.l2Cnr * 0.25);
                l2.flags |= SignalFlags::kSnr;
            }
            b.addSignal(*s, l2);
        }
    }
}

// ---- Station messages ---------------------------------------------------------

void noteStationId(model::StationInfo& st, u16 id) {
    if (st.stationId == -1 || st.stationId != static_cast<i16>(id)) {
        st.stationId = static_cast<i16>(id);
        st.stationIdHistory.push_back(st.stationId);
    }
}

bool movedMoreThanMm(const model::StationInfo::Xyz& a, const model::StationInfo::Xyz& b) {
    for (std::size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 0.001) return true;
    return false;
}

template <std::size_t N>
void keepText(model::FixedText<32>& stored, const model::FixedText<N>& text, u8 length) {
    if (length == 0) return;
    model::setFixedTextTruncated(stored, std::string_view(text.data(), std::min<std::size_t>(length, 31)));
}

// Descriptor places of StationInfo::descriptors.
enum : std::size_t { kAntennaDescriptor = 0, kAntennaSerial, kReceiverType, kReceiverFirmware, kReceiverSerial };

u8* startRecord(ChannelRecord& channel, RtcmBlobKind kind) {
    RtcmStationRecords& kept = channelStationRecords(channel);
    const auto k = static_cast<std::size_t>(kind);
    kept.records[k].fill(0);
    kept.kept[k] = 1;
    channel.rtcmPendingMask |= u32{1} << k;
    return kept.records[k].data();
}

template <class Msg>
void onStationArp(ChannelRecord& channel, const Msg& m, u16 payloadLength, bool with1006) {
    u8* r = startRecord(channel, with1006 ? RtcmBlobKind::Station1006 : RtcmBlobKind::Station1005);
    putU16(r + 0, payloadLength);
    putU16(r + 2, with1006 ? 1006 : 1005);
    putU16(r + 4, m.stationId);
    r[6] = m.itrfYear;
    putF64(r + 8, m.arpX);
    putF64(r + 16, m.arpY);
    putF64(r + 24, m.arpZ);
    if constexpr (requires { m.antennaHeight; }) putF64(r + 32, m.antennaHeight);
    r[40] = m.stationFlags;

    model::StationInfo& st = channel.station;
    noteStationId(st, m.stationId);
    const model::StationInfo::Xyz arp{m.arpX, m.arpY, m.arpZ};
    if (movedMoreThanMm(arp, st.arpPosition)) {
        st.arpPosition = arp;
        st.arpHistory.push_back(arp);
    }
    if constexpr (requires { m.antennaHeight; }) {
        if (!st.seen[model::StationInfo::kSeen1006] || std::abs(m.antennaHeight - st.antennaHeight) > 0.001) {
            st.antennaHeight = m.antennaHeight;
            st.antennaHeightHistory.push_back(m.antennaHeight);
        }
    }
    st.seen[with1006 ? model::StationInfo::kSeen1006 : model::StationInfo::kSeen1005] = 1;
    st.stationFlags[0] = (m.stationFlags & kStationReference) ? 1 : 0;
    st.stationFlags[1] = (m.stationFlags & kStationSingleOscillator) ? 1 : 0;
    // The quarter-cycle indicator's value, its first bit the higher.
    st.stationFlags[2] = static_cast<u8>(((m.stationFlags & kStationQuarterCycle1) ? 2 : 0) |
                                         ((m.stationFlags & kStationQuarterCycle2) ? 1 : 0));
}

void on1007(ChannelRecord& channel, const Rtcm1007Msg& m, u16 payloadLength) {
    u8* r = startRecord(channel, RtcmBlobKind::Antenna1007);
    putU16(r + 0, payloadLength);
    putU16(r + 2, m.stationId);
    r[4] = m.descriptorLength;
    r[6] = m.setupId;
    model::StationInfo& st = channel.station;
    keepText(st.descriptors[kAntennaDescriptor], m.descriptor, m.descriptorLength);
    noteStationId(st, m.stationId);
    st.seen[model::StationInfo::kSeen1007] = 1;
}

void on1008(ChannelRecord& channel, const Rtcm1008Msg& m, u16 payloadLength) {
    u8* r = startRecord(channel, RtcmBlobKind::Antenna1008);
    putU16(r + 0, payloadLength);
    putU16(r + 2, m.stationId);
    r[4] = m.descriptorLength;
    r[5] = m.serialLength;
    r[6] = m.setupId;
    model::StationInfo& st = channel.station;
    keepText(st.descriptors[kAntennaDescriptor], m.descriptor, m.descriptorLength);
    keepText(st.descriptors[kAntennaSerial], m.serial, m.serialLength);
    noteStationId(st, m.stationId);
    st.seen[model::StationInfo::kSeen1008] = 1;
}

void on1032(ChannelRecord& channel, const Rtcm1032Msg& m, u16 payloadLength) {
    u8* r = startRecord(channel, RtcmBlobKind::PhysicalStation1032);
    putU16(r + 0, payloadLength);
    putU16(r + 2, 1032);
    putU16(r + 4, m.nonPhysicalStationId);
    putU16(r + 6, m.physicalStationId);
    r[8] = m.itrfEpochYear;
    putF64(r + 16, m.prpX);
    putF64(r + 24, m.prpY);
    putF64(r + 32, m.prpZ);
    model::StationInfo& st = channel.station;
    if (st.physicalStationId == -1 || st.physicalStationId != static_cast<i16>(m.physicalStationId)) {
        st.physicalStationId = static_cast<i16>(m.physicalStationId);
        st.physicalStationIdHistory.push_back(st.physicalStationId);
    }
    const model::StationInfo::Xyz prp{m.prpX, m.prpY, m.prpZ};
    if (movedMoreThanMm(prp, st.physicalStationPosition)) {
        st.physicalStationPosition = prp;
        st.physicalStationPositionHistory.push_back(prp);
    }
    st.physicalStationSeen = 1;
}

void on1033(ChannelRecord& channel, const Rtcm1033Msg& m, u16 payloadLength) {
    u8* r = startRecord(channel, RtcmBlobKind::ReceiverAntenna1033);
    putU16(r + 0, payloadLength);
    putU16(r + 2, m.stationId);
    r[4] = m.descriptorLength;
    r[5] = m.serialLength;
    r[6] = m.setupId;
    r[7] = m.receiverTypeLength;
    r[8] = m.firmwareLength;
    r[9] = m.receiverSerialLength;
    model::StationInfo& st = channel.station;
    keepText(st.descriptors[kAntennaDescriptor], m.descriptor, m.descriptorLength);
    keepText(st.descriptors[kAntennaSerial], m.serial, m.serialLength);
    keepText(st.descriptors[kReceiverType], m.receiverType, m.receiverTypeLength);
    keepText(st.descriptors[kReceiverFirmware], m.firmware, m.firmwareLength);
    keepText(st.descriptors[kReceiverSerial], m.receiverSerial, m.receiverSerialLength);
    noteStationId(st, m.stationId);
    st.seen[model::StationInfo::kSeen1033] = 1;
}

// ---- Observation messages -------------------------------------------------------

// (t - since) in ms, wrapped into half a day either way: negative when t
// lies before `since`.
i32 timeStep(i32 t, i32 since) {
    i32 d = t - since;
    if (d > model::kMsPerDay / 2) d -= model::kMsPerDay;
    if (d <= -model::kMsPerDay / 2) d += model::kMsPerDay;
    return d;
}

// The epoch that an observation message joins. GPS-timed messages (every
// system but GLONASS) of one time make one epoch and another time opens
// another. A GLONASS time of day depends on the leap seconds, so a wrong
// count puts it seconds off: a GLONASS message, or any message while the
// epoch's time is a GLONASS one, also joins the epoch when it continues a
// chain announced as one epoch (MSM multiple-message bit, legacy
// synchronous GNSS flag) or, in a stream that marks no chains, lies a
// little before it; so no time is closed twice. A GPS-timed message gives a
// GLONASS-timed epoch its time.
bool joinsEpoch(const MsmGroups& groups, bool glonass, i32 step) {
    if (step == 0) return true;
    if (!(glonass || groups.timeFromGlonass) || step < -kLateJoinMs || step > kLateJoinMs) return false;
    return groups.chainsUsed ? groups.chainOpen : step < 0;
}

// A GPS-timed time after the last appended epoch: by time of week when
// both have one, else by time of day.
bool laterThanLastEpoch(const ChannelRecord& channel, const MsmGroups& groups, i32 t, i64 weekMs) {
    if (const std::optional<i64> last = groups.week.lastWeekMs()) return rtcmWeekStep(weekMs, *last) > 0;
    const model::EpochTime& last = channel.lastAppendedTime;
    return !last.valid || timeStep(t, last.msOfDay) > 0;
}

// GPS time of week (ms) of an observation message: GPS-timed ones carry it,
// a GLONASS MSM its Moscow day of week (when known) with its time of day
// (`t`, already GPS time of day); -1 for legacy GLONASS messages.
i64 observationWeekMs(bool glonass, u32 epochMs, u32 dayOfWeek, i32 t) {
    if (!glonass) return static_cast<i64>(epochMs % static_cast<u32>(kWeekMs));
    if (dayOfWeek >= kMsmNoDayOfWeek) return -1;
    // The Moscow day, moved to GPS time of day: back a day where the
    // time of day wrapped back over midnight.
    const i64 moscowMs = epochMs % static_cast<u32>(model::kMsPerDay);
    const i64 dayMs = i64{dayOfWeek} * model::kMsPerDay + (t > moscowMs ? -model::kMsPerDay : 0);
    return util::euclidMod(dayMs + t, kWeekMs);
}

void startObservation(ChannelRecord& channel, int msgNumber, u32 epochMs, bool moreFollow,
                      u32 dayOfWeek = kMsmNoDayOfWeek) {
    MsmGroups& groups = channelMsmGroups(channel);
    const bool glonass = isGlonassMessage(msgNumber);
    const i32 leap = glonass ? channelLeapSeconds(channel) : 0;
    const i32 t = rtcmGpsTimeOfDay(msgNumber, epochMs, leap);
    i32& epoch = channel.rtcmEpochMs;
    const i64 weekMs = observationWeekMs(glonass, epochMs, dayOfWeek, t);
    // The same time of day on another day of the week is another epoch (a
    // GLONASS time may lie seconds off its epoch's).
    const i64 weekGap = weekMs >= 0 && groups.week.epochWeekMs >= 0 ? rtcmWeekStep(weekMs, groups.week.epochWeekMs) : 0;
    const bool otherDay = std::abs(weekGap) > (glonass || groups.timeFromGlonass ? kLateJoinMs : 0);
    if (epoch != -1 && (otherDay || !joinsEpoch(groups, glonass, timeStep(t, epoch)))) {
        flushRtcmEpoch(channel);  // empties the groups
        epoch = -1;
    }
    if (epoch == -1) {
        epoch = t;
        groups.timeFromGlonass = glonass;
        groups.week.epochWeekMs = weekMs;
    } else if (groups.timeFromGlonass && !glonass && laterThanLastEpoch(channel, groups, t, weekMs)) {
        epoch = t;
        groups.timeFromGlonass = false;
        groups.week.epochWeekMs = weekMs;
    }
    groups.chainOpen = moreFollow;
    groups.chainsUsed = groups.chainsUsed || moreFollow;
}

// ---- Anchors: 1013 and ephemerides ----------------------------------------------

void onEphemerisWeek(ChannelRecord& channel, std::uint32_t week, int bits, i32 weekZero, i64 toeS) {
    const i64 now = gpsSecondsFromUnix(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    const i64 gpsS = static_cast<i64>(resolveWeek(week, bits, weekZero, now)) * 604'800 + toeS;
    channelMsmGroups(channel).week.anchor(gpsS * 1000, channel.rtcmEpochMs != -1);
}

// ---- Messages from the hub ------------------------------------------------------

template <class Msg>
void takeLegacy(ChannelRecord& channel, const Msg& m) {
    startObservation(channel, m.header.msgNumber, m.header.epochMs, (m.header.obsHeaderFlags & kObsSync) != 0);
    addLegacyGroup(channelLegacyGroups(channel), m);
}

// The records of a good frame that the conversion takes; others pass.
struct RecordTaker {
    ChannelRecord& channel;
    const RtcmFrameHeader& h;
    i32 kind;

    void operator()(const Rtcm1001Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1002Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1003Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1004Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1009Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1010Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1011Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1012Msg* m) const { takeLegacy(channel, *m); }
    void operator()(const Rtcm1005Msg* m) const { onStationArp(channel, *m, h.payloadLength, false); }
    void operator()(const Rtcm1006Msg* m) const { onStationArp(channel, *m, h.payloadLength, true); }
    void operator()(const Rtcm1007Msg* m) const { on1007(channel, *m, h.payloadLength); }
    void operator()(const Rtcm1008Msg* m) const { on1008(channel, *m, h.payloadLength); }
    void operator()(const Rtcm1032Msg* m) const { on1032(channel, *m, h.payloadLength); }
    void operator()(const Rtcm1033Msg* m) const { on1033(channel, *m, h.payloadLength); }
    void operator()(const Rtcm1013Msg* m) const {
        const i64 gpsS = (static_cast<i64>(m->mjd) - kMjdOfGpsEpoch) * 86'400 + m->secondsOfDay + m->leapSeconds;
        channelMsmGroups(channel).week.anchor(gpsS * 1000, channel.rtcmEpochMs != -1);
    }
    void operator()(const Rtcm1019Msg* m) const { onEphemerisWeek(channel, m->week, 10, 0, m->toe); }
    void operator()(const Rtcm1044Msg* m) const { onEphemerisWeek(channel, m->week, 10, 0, m->toe); }
    void operator()(const RtcmGalEphMsg* m) const { onEphemerisWeek(channel, m->week, 12, kGalileoWeekZero, m->toe); }
    void operator()(const Rtcm1042Msg* m) const {
        onEphemerisWeek(channel, m->week, 13, kBeidouWeekZero, i64{m->toe} + kBeidouToGpsS);
    }
    void operator()(const RtcmMsmMsg* msm) const {
        // MSM numbers of the kind table only (not 1131, 1132, ...).
        if (kind == RtcmKind::MsmOther) return;
        const int type = rtcmMsmType(msm->msgNumber);
        if (type < 3 || type > 7 || rtcmMsmSystem(msm->msgNumber) == model::kSysNone) return;
        startObservation(channel, msm->msgNumber, msm->epochMs, (msm->msmFlags & kMsmMultipleMessage) != 0,
                         msm->dayOfWeek);
        channelMsmGroups(channel).add(*msm);
    }
    template <class Other>
    void operator()(const Other*) const {}
};

// Acts on one post of the hub; true for the header of a frame with a good CRC.
bool takeRtcmMessage(ChannelRecord& channel, const HubMessage& post) {
    if (post.rtcm == nullptr || post.rtcm->header == nullptr) return false;
    const RtcmPost& typed = *post.rtcm;
    if (std::visit([](const auto* record) { return record == nullptr; }, typed.record)) return false;
    const RtcmFrameHeader& h = *typed.header;
    if (std::holds_alternative<const RtcmFrameHeader*>(typed.record)) {
        model::MsgCounterRtcm& c = model::rtcmCounter(channel.rtcmCounters, h.msgNumber);
        if (post.good && h.crcGood) ++c.good;
        else ++c.bad;
        return post.good && h.crcGood;
    }
    if (!post.good || !h.crcGood) return false;
    std::visit(RecordTaker{channel, h, typed.kind}, typed.record);
    return false;
}

// The channel's taker of hub posts for the length of one feed.
class ChannelSink final : public IMessageSink {
public:
    explicit ChannelSink(ChannelRecord& channel) : channel_(channel) {}
    void onMessage(const HubMessage& message) override { goodFrames += takeRtcmMessage(channel_, message) ? 1 : 0; }
    i32 goodFrames = 0;

private:
    ChannelRecord& channel_;
};

i32 feedChannelHub(ChannelRecord& channel, const u8* data, std::size_t length) {
    DecoderHub& hub = channel.hubOpen ? channelDecoderHub(channel) : openChannelRtcmHub(channel);
    ChannelSink sink(channel);
    hub.setMessageSink(&sink);
    hub.feed(std::span<const u8>(data, length));
    hub.setMessageSink(nullptr);
    channelCheckFlow(channel).messageReady = 0;
    return sink.goodFrames;
}

}  // namespace

// ---- Public operations ----------------------------------------------------------

std::optional<std::size_t> rtcmBlobRecordSize(u8 kind, std::span<const u8>) {
    if (kind >= RtcmBlobSizes.size()) return std::nullopt;
    return static_cast<std::size_t>(RtcmBlobSizes[kind].size);
}

void MsmGroups::add(const RtcmMsmMsg& msg) {
    MsmMessageCopy& m = messages.emplace_back();
    m.msgNumber = msg.msgNumber;
    m.epochMs = msg.epochMs;
    m.msmFlags = msg.msmFlags;
    m.firstSat = static_cast<u32>(sats.size());
    const std::size_t n = std::min<std::size_t>(msg.satCount, msg.sats.size());
    m.satCount = static_cast<u8>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const RtcmMsmSat& from = msg.sats[i];
        MsmSatCopy& s = sats.emplace_back();
        s.satId = from.satId;
        s.freqChannel = from.freqChannel;
        s.freqChannelValid = from.freqChannelValid;
        s.firstCell = static_cast<u32>(cells.size());
        for (const RtcmMsmCell& c : from.cells) {
            if (c.signalId == kMsmEmptyCell || c.signalId < 1 || c.signalId > 32) continue;
            MsmCellCopy& to = cells.emplace_back();
            to.signalId = static_cast<u8>(c.signalId);
            to.pseudorange = c.pseudorange;
            to.phaseRange = c.phaseRange;
            to.phaseRate = c.phaseRate;
            to.cnr = c.cnr;
            ++s.cellCount;
        }
    }
}

MsmGroups& channelMsmGroups(ChannelRecord& channel) {
    if (MsmGroups* g = channel.msmGroups.get<MsmGroups>()) return *g;
    MsmGroups& g = channel.msmGroups.emplace<MsmGroups>();
    channel.msmGroups.setResetHook<MsmGroups>([](MsmGroups& groups) {
        groups.clear();
        groups.chainsUsed = false;
        groups.week.reset();
    });
    return g;
}

LegacyGroups& channelLegacyGroups(ChannelRecord& channel) {
    if (LegacyGroups* g = channel.legacyGroups.get<LegacyGroups>()) return *g;
    LegacyGroups& g = channel.legacyGroups.emplace<LegacyGroups>();
    channel.legacyGroups.setResetHook<LegacyGroups>([](LegacyGroups& groups) { groups.clear(); });
    return g;
}

RtcmStationRecords& channelStationRecords(ChannelRecord& channel) {
    if (RtcmStationRecords* r = channel.lastStationRecords.get<RtcmStationRecords>()) return *r;
    RtcmStationRecords& r = channel.lastStationRecords.emplace<RtcmStationRecords>();
    channel.lastStationRecords.setResetHook<RtcmStationRecords>([](RtcmStationRecords& k) { k = {}; });
    return r;
}

i32 rtcmGpsTimeOfDay(int msgNumber, u32 epochMs, i32 leapSeconds) {
    i32 t = static_cast<i32>(epochMs % static_cast<u32>(model::kMsPerDay));
    if (isGlonassMessage(msgNumber)) {
        t -= kMoscowOffsetMs - leapSeconds * 1000;
        if (t < 0) t += model::kMsPerDay;
        if (t >= model::kMsPerDay) t -= model::kMsPerDay;
    }
    return t;
}

void packRtcmStationBlob(ChannelRecord& channel, EpochRecord& epoch) {
    const u32 mask = channel.rtcmPendingMask;
    if (mask == 0) return;
    channel.rtcmPendingMask = 0;
    const RtcmStationRecords* kept = channel.lastStationRecords.get<RtcmStationRecords>();
    if (kept == nullptr) return;
    static constexpr i32 kItemType[RtcmStationRecords::kKinds] = {
        DataType::kRtcm1005, DataType::kRtcm1006, 0, 0, DataType::kRtcm1007, DataType::kRtcm1008,
        DataType::kRtcm1032, DataType::kRtcm1033};
    std::array<u8, kRtcmLargestBlob> buffer{};
    std::size_t n = 0;
    for (std::size_t k = 0; k < RtcmStationRecords::kKinds; ++k) {
        if (!(mask & (u32{1} << k)) || !kept->kept[k] || kItemType[k] == 0) continue;
        const std::size_t size = RtcmBlobSizes[k].size;
        buffer[n++] = static_cast<u8>(k);
        std::memcpy(buffer.data() + n, kept->records[k].data(), size);
        n += size;
        channel.setDataTypePresent(kItemType[k]);
    }
    if (n == 0) return;
    epoch.blob = std::make_unique<u8[]>(n);
    std::memcpy(epoch.blob.get(), buffer.data(), n);
    epoch.blobLength = static_cast<u16>(n);
    channel.setDataTypePresent(DataType::kRtcm3Messages);
}

bool flushRtcmEpoch(ChannelRecord& channel) {
    MsmGroups& msm = channelMsmGroups(channel);
    LegacyGroups& legacy = channelLegacyGroups(channel);
    if (msm.empty() && legacy.empty()) return false;
    bool appended = false;
    {
        EpochBuilder b(channel, msm);
        flushMsmEpoch(b, msm);
        flushLegacyEpoch(b, legacy);
        appended = b.append(channel.rtcmEpochMs);
    }
    msm.clear();
    legacy.clear();
    return appended;
}

}  // namespace decoders

namespace decoders {

i32 onRtcmByte(ChannelRecord& channel, u8 byte) { return feedChannelHub(channel, &byte, 1) > 0 ? 1 : 0; }

i32 onRtcmBlock(ChannelRecord& channel, std::span<const u8> bytes) {
    return bytes.empty() ? 0 : feedChannelHub(channel, bytes.data(), bytes.size());
}

void finishRtcmStream(ChannelRecord& channel) {
    if (channel.hubOpen) {
        // Frames behind a frame start whose announced length runs past the end.
        DecoderHub& hub = channelDecoderHub(channel);
        ChannelSink sink(channel);
        hub.setMessageSink(&sink);
        hub.finishInput();
        hub.setMessageSink(nullptr);
        channelCheckFlow(channel).messageReady = 0;
    }
    flushRtcmEpoch(channel);  // the messages of the last time
    channelMsmGroups(channel).week.finish(channel);
}

namespace {

void setDateSeed(ChannelRecord& channel, const util::Date& date) {
    channel.dateSeed.year = static_cast<u16>(date.year());
    channel.dateSeed.month = static_cast<u8>(date.month());
    channel.dateSeed.day = static_cast<u8>(date.day());
}

// Dated by its modification time alone: the last epoch is the last time of
// its time of week (time of day when no message carried a week time) before
// that moment (a minute's grace), and the first epoch's date lies the
// channel's day changes before it.
void dateFromFileTime(ChannelRecord& channel, i64 fileTimeGps) {
    if (channel.epochs.empty()) return;
    const model::EpochTime& last = channel.epochs.back().time;
    if (!last.valid) return;
    const i64 limitMs = (fileTimeGps + 60) * 1000;
    const std::optional<i64> weekOffset = channelMsmGroups(channel).week.weekOffsetMs();
    const i64 period = weekOffset ? kWeekMs : model::kMsPerDay;
    const i64 lastDayCountMs = i64{last.dayCounter} * model::kMsPerDay + last.msOfDay;
    const i64 phase = weekOffset ? util::euclidMod(lastDayCountMs - *weekOffset, kWeekMs) : i64{last.msOfDay};
    const i64 lastMs = util::floorDiv(limitMs - phase, period) * period + phase;
    setDateSeed(channel, gpsDate(util::floorDiv(lastMs, 1000)).plusDays(-last.dayCounter));
}

}  // namespace

std::optional<util::Date> rtcmDayZeroByWeek(const ChannelRecord& channel, const model::EpochTime& reference) {
    const MsmGroups* groups = channel.msmGroups.get<MsmGroups>();
    if (groups == nullptr || !groups->week.weekOffsetMs()) return std::nullopt;
    if (!util::isValidDate(reference.year, reference.month, reference.day)) return std::nullopt;
    const model::EpochRecord* first = nullptr;
    for (const model::EpochRecord& e : channel.epochs) {
        if (e.time.valid) {
            first = &e;
            break;
        }
    }
    if (first == nullptr) return std::nullopt;
    // The first epoch's GPS time of week, then the time with that time of
    // week nearest the reference (GPS ms since 1980-01-06, a week's start).
    const i64 firstDayCountMs = i64{first->time.dayCounter} * model::kMsPerDay + first->time.msOfDay;
    const i64 towMs = util::euclidMod(firstDayCountMs - *groups->week.weekOffsetMs(), kWeekMs);
    const i64 referenceMs =
        i64{util::GpsEpochDate.daysUntil(util::Date(reference.year, reference.month, reference.day))} *
            model::kMsPerDay +
        reference.msOfDay;
    const i64 firstMs = util::floorDiv(referenceMs - towMs + kWeekMs / 2, kWeekMs) * kWeekMs + towMs;
    return gpsDate(util::floorDiv(firstMs, 1000)).plusDays(-first->time.dayCounter);
}

bool loadRtcmFile(ChannelRecord& channel, const std::string& path) {
    if (path.empty()) return false;
    // The caller's date, where given, wins; else the file's content, looked
    // at in its first blocks before any is converted; else its modification
    // time.
    const std::optional<i64> fileTime = fileTimeGps(path);
    const bool undated = channel.dateSeed.year == 0;
    const i64 now = gpsSecondsFromUnix(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    RtcmDateScanner scanner(fileTime.value_or(now));
    FileStreamOptions options{.blockBytes = kReadBlock};
    if (undated) {
        options.lookAhead = [&scanner](std::span<const u8> block) { return scanner.feed(block); };
        options.lookAheadBytes = kRtcmDatingScanBytes;
    }
    bool byFileTime = false;
    bool first = true;
    const FileStreamResult read = streamFile(
        channel, path,
        [&](std::span<const u8> block) {
            if (first && undated) {
                if (scanner.dating()) {
                    setDateSeed(channel, scanner.dating()->firstEpochDate);
                } else if (fileTime) {
                    setDateSeed(channel, gpsDate(*fileTime));  // the leap seconds of that day meanwhile
                    byFileTime = true;
                }
            }
            first = false;
            onRtcmBlock(channel, block);
            return true;
        },
        options);
    if (!read.opened) return false;
    finishRtcmStream(channel);
    if (byFileTime) dateFromFileTime(channel, *fileTime);
    finishTimeOnlyLoad(channel);
    channel.loadNote = rtcmWeekPauseNote(channel, channelMsmGroups(channel).week.weekPauses(), path);
    return !read.readError;
}

}  // namespace decoders
