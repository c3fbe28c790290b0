/*
 * Turns RINEX 2 and RINEX 3 observation files into epoch records of a channel. Each loader parses
 * the header, copies its receiver and antenna fields, then reads epoch by epoch until the end of
 * the file or until keepGoing is cleared. An epoch is converted into the scratch vectors of a
 * RinexEpochContext, one satellite entry per record plus one flat signal list, then gets its time,
 * position and clock and is appended. The context takes its GLONASS frequencies and RINEX 2
 * columns from the header, so takeHeader must run before the first epoch. RINEX 3 loading also
 * reads a companion navigation file and may leave the first part of the file to the piecewise
 * reader.
 */
#include "decoders/rinex/rinex_convert.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "decoders/rinex/rinex_epoch_steps.h"
#include "decoders/rinex/rinex_pieces.h"
#include "decoders/stream/channel_steps.h"
#include "model/data_type_ids.h"
#include "model/geodesy.h"
#include "model/sat_catalog.h"
#include "orbits/eph_manager.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"

namespace decoders {

using namespace model;

namespace {

// Records past the first 255 of an epoch are dropped: an epoch listing 260 satellites keeps
// entries 0 to 254.
constexpr i32 kMaxSatsPerEpoch = 255;

// Used for RINEX 2 signals only, where presence follows the values found. RINEX 3 sets the same
// four types from the header in markHeaderMeasurements.
void markMeasurement(ChannelRecord& channel, u8 flags) {
    if (flags & SignalFlags::kCode) channel.setDataTypePresent(DataType::kCode);
    if (flags & SignalFlags::kPhase) channel.setDataTypePresent(DataType::kPhase);
    if (flags & SignalFlags::kDoppler) channel.setDataTypePresent(DataType::kDoppler);
    if (flags & SignalFlags::kSnr) channel.setDataTypePresent(DataType::kSnr);
}

// One observation into a measurement of a signal (or RINEX 2 group). Columns
// that share an entry (codes without a slot, a code listed twice) fill it in
// turn; a blank field never overwrites what an earlier column stored.
template <class T>
void storeObservation(T& measurement, u8& flags, u8 flag, const rinex::ObsValue& v) {
    // A blank leaves the flag bit unset, so a stored 0 without its flag means no value, not a
    // measured zero.
    if (!v.isPresent()) return;
    measurement = static_cast<T>(v.value);
    flags |= flag;
}

// The header's approximate position as the epoch's position, when all three
// coordinates are given.
void applyHeaderPosition(ChannelRecord& channel, EpochRecord& epoch, const rinex::ObsHeader& header,
                         RinexEpochContext& context) {
    const std::array<double, 3>& p = header.approxPosition;
    if (p[0] == 0 || p[1] == 0 || p[2] == 0) return;
    // The geodetic result is kept in the context and computed again only when the header
    // coordinates change or the last conversion failed, not for every epoch.
    if (!context.positionValid || context.positionEcef != p) {
        context.positionEcef = p;
        context.positionValid = ecefToGeodetic(GeoVector(p[0], p[1], p[2]), context.positionGeodetic);
    }
    // When the conversion fails, the epoch goes on without the position flag and without
    // coordinates; the epoch itself is not rejected.
    if (!context.positionValid) return;
    epoch.latitude = context.positionGeodetic.x;
    epoch.longitude = context.positionGeodetic.y;
    epoch.height = static_cast<f32>(context.positionGeodetic.z);
    epoch.ecef[0] = p[0];
    epoch.ecef[1] = p[1];
    epoch.ecef[2] = p[2];
    epoch.flags |= EpochFlags::kPosition;
    epoch.positionType = PositionType::kManual;
    // Altitude, latitude, longitude, X, Y, Z.
    for (int id = DataType::kAltitude; id <= DataType::kEcefZ; ++id) channel.setDataTypePresent(id);
}

// Time, position, receiver clock of the epoch.
bool finishEpoch(ChannelRecord& channel, const rinex::ObsData& data, const rinex::ObsHeader* header,
                 RinexEpochContext& context, EpochRecord& epoch) {
    // An invalid time or a refused satellite list makes the caller drop the epoch. Both tests come
    // before the position and clock are filled in, but satellite and signal marks already set on
    // the channel stay.
    if (!rinexEpochTime(data.year, data.month, data.day, data.hour, data.minute, data.second, epoch.time)) return false;
    if (!epoch.assignSatellites(context.sats, context.signals)) return false;
    // The header pointer comes from the type map and may be null, in which case the epoch simply
    // has no position.
    if (header) applyHeaderPosition(channel, epoch, *header, context);
    channel.setDataTypePresent(DataType::kNumSatTracked);
    channel.setDataTypePresent(DataType::kReceiverTime);
    // The offset is scaled by 1000 to milliseconds, so 0.00025 becomes 0.25. NaN and infinity
    // count as no offset, which keeps them out of the record.
    if (data.hasClockOffset() && std::isfinite(data.clockOffset)) {
        epoch.clockOffsetMs = static_cast<f32>(data.clockOffset) * 1000.0f;
        epoch.flags |= EpochFlags::kClockOffset;
        channel.setDataTypePresent(DataType::kClockOffset);
    }
    return true;
}

// Satellite number check shared by both versions: false leaves the entry
// cleared. GLONASS numbers above 32 keep an entry without signals.
enum class SatStart { kCleared, kNoSignals, kConvert };

// Must pass before the caller uses the system as an index into the type map or the epoch's
// counters. A cleared entry stays in the list, so satellite entries keep the same positions as the
// file's records. Number 0 is accepted for SBAS and QZSS only.
SatStart startSatellite(ChannelRecord& channel, SatSystemId system, i32 number, const RinexEpochContext& context,
                        SatEntry& sat) {
    if (system == kSysNone) return SatStart::kCleared;
    if (number == 0 && system != kSysSbas && system != kSysQzss) return SatStart::kCleared;
    if (number < 0 || number >= kSatNumberRows) return SatStart::kCleared;
    sat = SatEntry{};
    sat.system = system;
    sat.prn = static_cast<u8>(number);
    sat.gloFreq = kGloFreqUnknown;
    if (system == kSysGlonass) {
        // GLONASS 33, for example, keeps its system and number with an unknown frequency, but is
        // neither marked present on the channel nor counted as tracked.
        if (number > 32) return SatStart::kNoSignals;
        sat.gloFreq = context.glonassFrequency(number);
    }
    channel.setSatPresent(system, number);
    return SatStart::kConvert;
}

// Stores only when the rounded percentage changes: 11.6 is stored, a following 12.4 also rounds to
// 12 and is not. Callers start lastRounded at -1, which no percentage from 0 up rounds to, so the
// first call stores.
void progress(ChannelRecord& channel, const rinex::TextFile& file, int& lastRounded) {
    const double p = file.progressPercent();
    const int rounded = static_cast<int>(std::lround(p));
    if (rounded != lastRounded) {
        lastRounded = rounded;
        channel.progressPercent.store(static_cast<f32>(p), std::memory_order_relaxed);
    }
}

}  // namespace

void RinexEpochContext::takeHeader(const rinex::ObsHeader& header) {
    for (int slot = 0; slot < static_cast<int>(gloFreq.size()); ++slot) {
        // Each slot starts from the gloFreqNumber value. A header entry replaces it only within -7
        // to 13; an entry of 20 is ignored and the first value stays.
        i8 f = gloFreqNumber(slot);
        if (const auto it = header.glonassFrequencies.find(slot);
            it != header.glonassFrequencies.end() && it->second >= -7 && it->second <= 13)
            f = static_cast<i8>(it->second);
        gloFreq[static_cast<std::size_t>(slot)] = f;
    }
    // Element j describes value j of every satellite record, so the header order must be kept.
    // Unless the header has exactly one type list, the vector stays empty and convertRinex2Epoch
    // then reads no values.
    r2Codes.clear();
    if (header.obsTypes.size() == 1)
        for (const rinex::ObsCode& code : header.obsTypes.front().codes) r2Codes.push_back(rinex2Code(code.view()));
}

i8 RinexEpochContext::glonassFrequency(int slot) const {
    // Slots outside the table give the unknown marker instead of an out-of-range read.
    if (slot < 0 || slot >= static_cast<int>(gloFreq.size())) return kGloFreqUnknown;
    return gloFreq[static_cast<std::size_t>(slot)];
}

void copyRinexHeader(ChannelRecord& channel, const rinex::ObsHeader& header) {
    setFixedTextTruncated(channel.receiverNumber, header.receiverNumber);
    setFixedTextTruncated(channel.receiverType, header.receiverType);
    setFixedTextTruncated(channel.receiverVersion, header.receiverVersion);
    setFixedTextTruncated(channel.antennaNumber, header.antennaNumber);
    setFixedTextTruncated(channel.antennaType, header.antennaType);
    // Copied as given, zeros included; applyHeaderPosition makes its own test before an epoch uses
    // the position.
    channel.approxPosition = header.approxPosition;
    channel.antennaDelta = header.antennaDelta;
}

bool convertRinex3Epoch(ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                        RinexEpochContext& context) {
    EpochRecord epoch;
    // The append runs only after a successful build, so a rejected epoch never reaches the
    // channel's list.
    return buildRinex3Epoch(channel, data, map, context, epoch) && appendEpoch(channel, std::move(epoch));
}

// Fills the epoch without appending it, which leaves the caller to decide when it joins the
// channel. The context vectors are overwritten on each call, so one context must not serve two
// builds at the same time.
bool buildRinex3Epoch(ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                      RinexEpochContext& context, EpochRecord& epoch) {
    const std::size_t count = std::min<std::size_t>(data.satellites.size(), kMaxSatsPerEpoch);
    context.sats.assign(count, SatEntry{});
    context.signals.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const rinex::ObsSatData& record = data.satellites[i];
        SatEntry& sat = context.sats[i];
        const SatSystemId system = rinex3System(record.system);
        if (startSatellite(channel, system, record.prn, context, sat) != SatStart::kConvert) continue;

        const int slots = map.slotCount[system];
        const int columns = map.columnCount[system];
        // Signals of all satellites lie back to back in one vector. With 3 slots for the first
        // satellite and 2 for the second, the bases are 0 and 3 and the signal counts 3 and 2.
        // References into the vector are taken only after the resize, which may move its storage.
        const std::size_t base = context.signals.size();
        context.signals.resize(base + static_cast<std::size_t>(slots));
        sat.signalCount = static_cast<u8>(slots);
        // A record may hold fewer or more values than the map has columns; the smaller count keeps
        // both lookups in range.
        const std::size_t values = std::min<std::size_t>(record.values.size(), static_cast<std::size_t>(columns));
        for (std::size_t j = 0; j < values; ++j) {
            const rinex::ObsColumn& column = map.columns[system][j];
            // The vector ends at base + slots here, so a column with a higher index has no entry
            // and would be written past the end.
            if (column.signalIndex >= slots) continue;
            SignalEntry& signal = context.signals[base + column.signalIndex];
            signal.slot = column.slot;
            const rinex::ObsValue& v = record.values[j];
            switch (column.kind) {
                case rinex::ObsKind::kCode: storeObservation(signal.code, signal.flags, SignalFlags::kCode, v); break;
                case rinex::ObsKind::kPhase:
                    storeObservation(signal.phase, signal.flags, SignalFlags::kPhase, v);
                    break;
                case rinex::ObsKind::kDoppler:
                    storeObservation(signal.doppler, signal.flags, SignalFlags::kDoppler, v);
                    break;
                case rinex::ObsKind::kSnr: storeObservation(signal.snr, signal.flags, SignalFlags::kSnr, v); break;
                // This continues the column loop, so a column of another kind does not reach the
                // signal mark below the switch.
                default: continue;
            }
            // Runs for blank values too: the mark says the signal is listed for this satellite,
            // not that it was measured.
            channel.setSignalPresent(system, column.slot);
        }
        // A satellite counts as tracked once it passes startSatellite, even if all its values are
        // blank. The counter stops at 255.
        if (epoch.satsTracked[system] < 255) ++epoch.satsTracked[system];
        channel.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, system));
    }
    return finishEpoch(channel, data, map.header, context, epoch);
}

bool convertRinex2Epoch(ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                        RinexEpochContext& context) {
    // Gathers the columns of one satellite that belong to the same signal. A phase column and a
    // code column with the same group number end up in one SignalEntry.
    struct Group {
        bool used = false;
        u8 flags = 0;
        f32 snr = 0;
        f64 code = 0;
        f64 phase = 0;
        f64 doppler = 0;
    };
    EpochRecord epoch;
    const std::size_t count = std::min<std::size_t>(data.satellites.size(), kMaxSatsPerEpoch);
    context.sats.assign(count, SatEntry{});
    context.signals.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const rinex::ObsSatData& record = data.satellites[i];
        SatEntry& sat = context.sats[i];
        const SatSystemId system = rinex2System(record.system);
        if (startSatellite(channel, system, record.prn, context, sat) != SatStart::kConvert) continue;

        std::array<Group, 9> groups{};
        const std::size_t values = std::min(record.values.size(), context.r2Codes.size());
        for (std::size_t j = 0; j < values; ++j) {
            const Rinex2Code code = context.r2Codes[j];
            // Group 0 marks a column that feeds no signal. Valid groups are 1 to 8, hence the
            // array of nine with element 0 left unused.
            if (code.group == 0) continue;
            Group& g = groups[static_cast<std::size_t>(code.group)];
            g.used = true;
            const rinex::ObsValue& v = record.values[j];
            switch (code.flag) {
                case SignalFlags::kCode: storeObservation(g.code, g.flags, code.flag, v); break;
                case SignalFlags::kPhase: storeObservation(g.phase, g.flags, code.flag, v); break;
                case SignalFlags::kDoppler: storeObservation(g.doppler, g.flags, code.flag, v); break;
                default: storeObservation(g.snr, g.flags, code.flag, v); break;
            }
        }
        u8 made = 0;
        for (int group = 1; group <= 8; ++group) {
            const Group& g = groups[static_cast<std::size_t>(group)];
            // A group is used as soon as a column names it, so a signal with only blank values is
            // still made, with flags 0.
            if (!g.used) continue;
            const SignalSlot slot = rinex2GroupSlot(system, group);
            // Slot 0 means the group has no signal in this system. Its values are dropped before
            // any presence mark is set, and signalCount counts only the entries really pushed.
            if (slot == 0) continue;
            SignalEntry signal;
            signal.slot = slot;
            signal.flags = g.flags;
            signal.snr = g.snr;
            signal.code = g.code;
            signal.phase = g.phase;
            signal.doppler = g.doppler;
            context.signals.push_back(signal);
            ++made;
            markMeasurement(channel, g.flags);
            channel.setSignalPresent(system, slot);
        }
        sat.signalCount = made;
        if (epoch.satsTracked[system] < 255) ++epoch.satsTracked[system];
        channel.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, system));
    }
    return finishEpoch(channel, data, map.header, context, epoch) && appendEpoch(channel, std::move(epoch));
}

bool loadRinex2Obs(ChannelRecord& channel, const std::string& path) {
    rinex::TextFile file;
    if (!file.open(path)) return false;
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    if (!rinex::readObsHeader(parser, file, header) || file.hasErrors()) return false;
    if (file.version().major != 2) return false;

    rinex::RinexObsTypeMap map;
    // Only the header pointer of the map is needed here, because RINEX 2 columns are looked up in
    // the context's r2Codes.
    map.header = &header;
    copyRinexHeader(channel, header);
    RinexEpochContext context;
    context.takeHeader(header);

    rinex::ObsData data;
    int lastRounded = -1;
    while (!file.isEof() && channel.keepGoing.load(std::memory_order_relaxed)) {
        const bool read = rinex::readObsEpoch(parser, file, data, header);
        // Epoch problems of RINEX 2 files are not reported.
        if (file.hasErrors()) file.clearErrors();
        if (!read) continue;
        progress(channel, file, lastRounded);
        // The result is ignored on purpose of the loop's flow: an epoch that cannot be converted
        // is left out and reading goes on with the next one.
        convertRinex2Epoch(channel, data, map, context);
    }
    storeEpochSpan(channel);
    if (parser.cutEpoch) reportCutEpoch(channel, nullptr, path, *parser.cutEpoch);
    // A file that could not be read to its end is a failed conversion; the
    // epochs read so far stay.
    return !file.endedEarly();
}

bool loadRinex3Obs(ChannelRecord& channel, const std::string& path, const std::string& issueFolder) {
    return loadRinex3Obs(channel, path, RinexPieceOptions{}, issueFolder);
}

namespace {

// Epochs from the file's position to its end, one after another.
void readObsSequentially(ChannelRecord& channel, rinex::TextFile& file, rinex::ObsFileParser& parser,
                         rinex::ObsHeader& header, const rinex::RinexObsTypeMap& map, RinexIssueLog& issues) {
    RinexEpochContext context;
    context.takeHeader(header);
    rinex::ObsData data;
    int lastRounded = -1;
    while (!file.isEof() && channel.keepGoing.load(std::memory_order_relaxed)) {
        const bool read = rinex::readObsEpoch(parser, file, data, header);
        if (file.hasErrors()) {
            // Each problem once, with the line number of the read that met it.
            if (issues.listing()) issues.add(file.errorReport());
            else issues.skip();
            file.clearErrors();
        }
        // A failed or partial read appends nothing.
        if (!read || !isAppendedRinex3Epoch(data)) continue;
        progress(channel, file, lastRounded);
        convertRinex3Epoch(channel, data, map, context);
    }
}

// Clears the four measurement types first, so marks left on the channel from before do not
// survive, then sets those the header lists for any system. A listed type is marked even if its
// values are blank in every epoch. C and P both count as code.
void markHeaderMeasurements(ChannelRecord& channel, const rinex::ObsHeader& header) {
    for (int id : {DataType::kSnr, DataType::kCode, DataType::kPhase, DataType::kDoppler})
        channel.setDataTypePresent(id, false);
    for (const rinex::ObsTypeList& list : header.obsTypes)
        for (const rinex::ObsCode& code : list.codes) switch (code.type()) {
                case 'C':
                case 'P': channel.setDataTypePresent(DataType::kCode); break;
                case 'L': channel.setDataTypePresent(DataType::kPhase); break;
                case 'D': channel.setDataTypePresent(DataType::kDoppler); break;
                case 'S': channel.setDataTypePresent(DataType::kSnr); break;
                default: break;
            }
}

void readCompanionNavFile(ChannelRecord& channel, const std::string& path) {
    const std::string nav = findCompanionNavFile(path);
    // A missing navigation file is not an error; the observations load without it.
    if (nav.empty()) return;
    orbits::SvEphManager* manager = channel.ephManager.get<orbits::SvEphManager>();
    // An existing manager is reused and keeps its own leniency setting, so the new ephemerides
    // join those it is already holding. Only a manager created here is made lenient.
    if (!manager) {
        manager = &channel.ephManager.emplace<orbits::SvEphManager>(0);
        manager->setLenient(true);
    }
    orbits::RtkRinexEphLoader loader(manager);
    rinex::readNavFile(nav, loader);
    manager->clearGlnChannelMap();
}

// Every condition must hold. If rinexPieceThreads gives 1, even a very large file is read
// sequentially.
bool readInPieces(const rinex::TextFile& file, const RinexPieceOptions& options) {
    return !file.isCompact() && file.version().major >= 3 && file.size() >= options.minFileSize &&
           rinexPieceThreads(options) > 1;
}

}  // namespace

bool loadRinex3Obs(ChannelRecord& channel, const std::string& path, const RinexPieceOptions& options,
                   const std::string& issueFolder) {
    // Runs before the observation file is opened, so ephemerides may be loaded even when this
    // function then returns false.
    readCompanionNavFile(channel, path);
    RinexIssueLog issues(channel.issueText, issueFolder);
    rinex::TextFile file;
    if (!file.open(path)) return false;
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    const bool headerRead = rinex::readObsHeader(parser, file, header);
    if (!headerRead || file.hasErrors()) {
        // A reader that fails without recording an error would leave the report without a cause,
        // so one is written first.
        if (!file.hasErrors()) file.errorStream() << "Header ends without END OF HEADER";
        issues.add(file.errorReport(), "FATAL ALARM! Can't parse RINEX header\n");
        return false;
    }
    if (file.version() < rinex::Version(3, 0)) return false;

    rinex::RinexObsTypeMap map;
    map.header = &header;
    // The flag is true for version 3.2 alone; 3.1 and 3.3 both pass false.
    if (!rinex::mapObsTypes(map, file.version() == rinex::Version(3, 2))) return false;
    copyRinexHeader(channel, header);
    markHeaderMeasurements(channel, header);

    // The pieces leave the file at the first byte they did not take.
    const PiecesRead pieces = readInPieces(file, options) ? readObsPieces(channel, file, header, map, options)
                                                          : PiecesRead::kRest;
    // kRest covers both a file never split and a remainder after the pieces: sequential reading
    // starts at the file's current position. Any other result skips it.
    if (pieces == PiecesRead::kRest) readObsSequentially(channel, file, parser, header, map, issues);
    storeEpochSpan(channel);
    issues.closeList();
    if (parser.cutEpoch) reportCutEpoch(channel, &issues, path, *parser.cutEpoch);
    // Failure is reported after the epoch span is stored, so the epochs already appended remain on
    // the channel although the result is false.
    if (pieces == PiecesRead::kFailed || file.endedEarly()) {
        file.errorStream() << "Read error: the file ended before its last byte";
        issues.add(file.errorReport());
        return false;
    }
    return true;
}

}  // namespace decoders
