/*
 * Turns completed NMEA sentences into channel epochs. Bytes reach the parser through loadNmeaFile
 * or onNmeaByte, and onSentence then acts on the record the parser has just filled. A GGA closes
 * the epoch in channel.pendingEpoch and opens the next one there; the sentences after it write
 * into that same epoch, while GSV rows wait in the channel's GsvList until the epoch closes.
 * Closing turns the rows into satellites, packs the sentence records into the blob and appends the
 * epoch, so the last epoch needs an explicit closePendingNmeaEpoch. Times are UTC plus today's
 * leap seconds until applyDatedLeapSeconds corrects the dated ones.
 */
#include "decoders/nmea/nmea_conversion.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "decoders/stream/channel_steps.h"
#include "decoders/stream/file_stream.h"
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

constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::size_t kBlobCapacity = 10240;
// Kind byte plus record. packNmeaBlob compares blobLength with this size to recognise a blob that
// still holds just the opening GGA.
constexpr std::size_t kGgaItemSize = 1 + sizeof(GgaData);

// Data types of a GGA position.
constexpr int kPositionDataTypes[] = {DataType::kHorizontalView, DataType::kAltitude, DataType::kLatitude,
                                      DataType::kLongitude,      DataType::kEcefX,    DataType::kEcefY,
                                      DataType::kEcefZ};
// Data types of the GSV satellites.
constexpr int kSatelliteDataTypes[] = {DataType::kElevation, DataType::kAzimuth, DataType::kSnr};

// Scratch arrays for the satellites of one epoch, reused from epoch to epoch.
struct SatScratch {
    std::vector<model::SatEntry> sats;
    std::vector<model::SignalEntry> signals;
};
SatScratch& satScratch() {
    // One set per thread, so channels converted on different threads do not share the arrays. The
    // contents last only until the next epoch closed on the same thread.
    thread_local SatScratch s;
    return s;
}

// GSV satellite number of a talker's numbering to (system, number); false
// for a number outside the talker's ranges.
bool gsvSatellite(NmeaSentenceKind kind, int n, u8& system, u8& number) {
    auto take = [&](u8 sys, int num) {
        system = sys;
        number = static_cast<u8>(num);
        return true;
    };
    switch (kind) {
        case NmeaSentenceKind::GsvGps:
            if (n >= 1 && n <= 32) return take(model::kSysGps, n);
            // SBAS satellites are sent as 33 to 64 and stored by their PRN: 33 + 87 = 120, 64 + 87
            // = 151.
            if (n >= 33 && n <= 64) return take(model::kSysSbas, n + 87);
            return false;
        case NmeaSentenceKind::GsvGlonass:
            // GLONASS numbers start at 65, so 65 becomes 1 and 96 becomes 32.
            if (n >= 65 && n <= 96) return take(model::kSysGlonass, n - 64);
            return false;
        case NmeaSentenceKind::GsvBeidou:
            // Two numberings are accepted for BeiDou: 101 to 161 is brought down to 1 to 61, and 1
            // to 64 is taken as it is. They do not overlap, so the order of the tests does not
            // matter.
            if (n >= 101 && n <= 161) return take(model::kSysBeidou, n - 100);
            if (n >= 1 && n <= 64) return take(model::kSysBeidou, n);
            return false;
        case NmeaSentenceKind::GsvGalileo:
            if (n >= 1 && n <= 36) return take(model::kSysGalileo, n);
            return false;
        case NmeaSentenceKind::GsvQzss: {
            u8 u = 0;
            if (n >= 1 && n <= 10 && model::toUnifiedSatNumber(model::kSysQzss, n, u)) return take(model::kSysQzss, u);
            if (n >= 55 && n <= 63 && model::toUnifiedSatNumber(model::kSysQzss, n - 54, u))
                return take(model::kSysQzss, u - 10);
            return false;
        }
        case NmeaSentenceKind::GsvNavic:
            if (n >= 1 && n <= 15) return take(model::kSysIrnss, n);
            return false;
        default: return false;
    }
}

// Adds the satellites of one GSV sentence to the rows of the open epoch. The talker decides the
// system, so the same number means different satellites in different sentences: 70 is GLONASS 6
// under GLGSV and is dropped under GPGSV.
void addGsvRows(ChannelRecord& channel, const GsvData& gsv, NmeaSentenceKind kind) {
    GsvList& list = channelGsvList(channel);
    for (int i = 0; i < 4; ++i) {
        const GsvSatellite& s = gsv.satellites[i];
        // Checked before the talker's own range, which gsvSatellite applies; a satellite failing
        // either test is passed over and the other slots are still read.
        if (s.prn <= 0 || s.prn > 255) continue;
        GsvRow row;
        if (!gsvSatellite(kind, s.prn, row.system, row.number)) continue;
        row.snr = s.snr;
        row.elevation = s.elevation;
        row.azimuth = s.azimuth;
        row.signalId = gsv.signalId;
        list.add(row);
    }
}

// The day counter that appendEpoch will give an epoch at this time.
i32 expectedDayCounter(const ChannelRecord& channel, const model::EpochTime& t) {
    const model::EpochTime& last = channel.lastAppendedTime;
    i32 n = channel.dayRollovers;
    // A step from the second half of a day into the first half counts as a new day: 86399000 ms
    // followed by 1000 ms adds one, 43201000 followed by 50000000 does not. Without an earlier
    // epoch the counter stays as it is. The rule has to stay the same as appendEpoch's, or a ZDA
    // would date the log a day off.
    if (last.valid && last.msOfDay > 43200000 && t.msOfDay < 43200000) ++n;
    return n;
}

// Handles a GGA, which is both the end of one epoch and the start of the next. The parser has
// already overwritten parser.gga with the new sentence when this runs, so the closing epoch relies
// on the copy placed in its blob when it was opened.
void onGga(ChannelRecord& channel, CNMEAParser& parser, i64 filePosition, i32& result) {
    // Close the epoch of the previous group.
    closePendingNmeaEpoch(channel);

    // Open the new group with this GGA alone.
    EpochRecord& e = channel.pendingEpoch;
    model::clearEpoch(e);
    // Set after the old epoch is closed, because packNmeaBlob reads the mask to learn which
    // records that group had. Starting again from the GGA bit keeps a VTG or GST of the old group
    // out of the new blob.
    parser.pendingMask = NmeaPending::kGga;
    const GgaData& g = parser.gga;
    e.blob = std::make_unique<u8[]>(kGgaItemSize);
    e.blob[0] = static_cast<u8>(NmeaBlobKind::GGA);
    std::memcpy(e.blob.get() + 1, &g, sizeof g);
    e.blobLength = static_cast<model::u16>(kGgaItemSize);

    // Without a usable time the epoch stays open but time.valid is not set. The sentences that
    // follow still write into it, and closePendingNmeaEpoch then drops it instead of appending it.
    if (!(g.validMask & GgaData::kTime) || !g.timeValid || !util::isValidTimeOfDay(g.hour, g.minute, g.second)) {
        result = 0;
        return;
    }
    e.positionType = (g.validMask & GgaData::kQuality) ? ggaQualityToPosType(g.quality) : model::u8{0};

    // UTC to GPS time with today's leap seconds; dated epochs are moved to
    // their own date's count when the log is finished.
    const auto gps = util::DateTime::fromDateAndTime(util::Date(), util::TimeOfDay(g.hour, g.minute, g.second))
                         .plusSeconds(util::leapSeconds());
    if (!gps) {
        result = 0;
        return;
    }
    const util::TimeOfDay& tod = gps->time();
    e.time.hour = static_cast<u8>(tod.hour());
    e.time.minute = static_cast<u8>(tod.minute());
    e.time.second = static_cast<f32>(tod.second());
    // Rounded to the nearest millisecond, since GGA seconds pass through a 32-bit float: 56.78 is
    // held as about 56.7799988, which would be cut to 56779 ms without the added half.
    e.time.msOfDay = static_cast<i32>((tod.hour() * 3600.0 + tod.minute() * 60.0 + tod.second()) * 1000.0 + 0.5);
    e.time.valid = 1;

    constexpr u32 kPos = GgaData::kLatitude | GgaData::kLongitude | GgaData::kAltitude;
    // A position needs latitude, longitude and altitude together; with one missing, the epoch gets
    // no position at all rather than a partial one.
    if ((g.validMask & kPos) == kPos) {
        e.latitude = model::degToRad(g.latitude);
        e.longitude = model::degToRad(g.longitude);
        // GGA altitude is above mean sea level, so the geoid separation is added to get the height
        // above the ellipsoid that the ECEF conversion needs: 545.4 + 46.9 = 592.3 m. Without a
        // separation the altitude is used unchanged. The conversion takes the f64 value, not the
        // narrowed e.height.
        const f64 height = g.altitude + ((g.validMask & GgaData::kGeoidSeparation) ? g.geoidSeparation : 0.0);
        e.height = static_cast<f32>(height);
        channel.scratchGeodetic.set(e.latitude, e.longitude, height);
        model::geodeticToEcef(channel.scratchGeodetic, channel.scratchEcef);
        e.ecef[0] = channel.scratchEcef.x;
        e.ecef[1] = channel.scratchEcef.y;
        e.ecef[2] = channel.scratchEcef.z;
        e.flags |= model::EpochFlags::kPosition;
        for (int id : kPositionDataTypes) channel.setDataTypePresent(id);
    }
    if (g.validMask & GgaData::kHdop) {
        e.hdop = static_cast<f32>(g.hdop);
        e.flags |= model::EpochFlags::kHdop;
        channel.setDataTypePresent(DataType::kHdop);
    }
    if (g.validMask & GgaData::kCorrectionAge) {
        e.correctionAge = static_cast<f32>(g.correctionAge);
        e.flags |= model::EpochFlags::kCorrectionAge;
        channel.setDataTypePresent(DataType::kAgeOfCorrections);
    }
    if (g.validMask & GgaData::kSatellitesUsed) {
        e.satsUsedTotal = g.satellitesUsed;
        channel.setDataTypePresent(DataType::kNumSatUsed);
    }
    if (g.validMask & GgaData::kStationId) {
        e.baseStationId = g.stationId;
        e.flags |= model::EpochFlags::kBaseStationId;
        channel.setDataTypePresent(DataType::kBaseStationId);
    }
    e.filePosition = filePosition;
    channel.setDataTypePresent(DataType::kReceiverTime);
    channel.setDataTypePresent(DataType::kPositionType);
    result = 1;
}

void onZda(ChannelRecord& channel, const ZdaData& z) {
    // The first usable ZDA dates the whole log and later ones are ignored. A ZDA rejected below
    // leaves nmeaDateKnown unset, so the next one gets its chance.
    if (channel.nmeaDateKnown) return;
    constexpr u32 kAll = ZdaData::kTime | ZdaData::kDay | ZdaData::kMonth | ZdaData::kYear;
    // The time is required as well as the date, because adding the leap seconds can move the date
    // to the next day.
    if ((z.validMask & kAll) != kAll) return;
    if (z.year < 2000 || z.month < 1 || z.month > 12 || z.day < 1 || z.day > 31 || z.hour > 23 || z.minute > 59 ||
        !(z.second >= 0 && z.second < 60))
        return;
    // Catches days that pass the range test above but do not exist in their month, such as 31
    // April.
    if (!util::isValidDate(z.year, z.month, z.day)) return;
    // Same leap seconds as the epochs of the log so far (see applyDatedLeapSeconds).
    const auto gps =
        util::DateTime::fromDateAndTime(util::Date(z.year, z.month, z.day), util::TimeOfDay(z.hour, z.minute, z.second))
            .plusSeconds(util::leapSeconds());
    if (!gps) return;
    util::Date date = gps->date();
    // The ZDA dates the epoch under construction, which takes the day counter
    // appendEpoch will give it (or, in a group without time, the last epoch
    // appended); the seed is the date of day counter 0.
    i32 counter = channel.dayRollovers;
    const model::EpochTime& pending = channel.pendingEpoch.time;
    // The epoch whose date is being worked out. If neither time is valid, no epoch has been timed
    // yet and the ZDA's own date becomes the seed, less the current day counter.
    const model::EpochTime& near = pending.valid ? pending : channel.lastAppendedTime;
    if (near.valid) {
        if (pending.valid) counter = expectedDayCounter(channel, pending);
        const f64 zdaSec = gps->time().secondsOfDay();
        const f64 epochSec = near.msOfDay / 1000.0;
        // The ZDA and its epoch can lie on different sides of midnight. With the ZDA at 23:59:58
        // and the epoch at 00:00:05 the difference is 86393 s, over half a day, so the epoch
        // belongs to the day after the ZDA's date; the opposite case goes a day back.
        if (zdaSec - epochSec > 43200) date = date.plusDays(1);        // epoch past midnight
        else if (epochSec - zdaSec > 43200) date = date.plusDays(-1);  // ZDA past midnight
    }
    // Goes back from the epoch's date to the first day of the log: an epoch on 5 March with day
    // counter 2 gives the seed 3 March.
    date = date.plusDays(-counter);
    channel.dateSeed.year = static_cast<model::u16>(date.year());
    channel.dateSeed.month = static_cast<model::u8>(date.month());
    channel.dateSeed.day = static_cast<model::u8>(date.day());
    channel.nmeaDateKnown = 1;
}

}  // namespace

// Gives the size without the kind byte, so a walker has to step over one byte more. The record
// itself is not needed, as each kind has a fixed size; kind 7, for example, gives 40. Kinds from 9
// up give none.
std::optional<std::size_t> nmeaBlobRecordSize(u8 kind, std::span<const u8>) {
    if (kind >= NmeaBlobSizes.size()) return std::nullopt;
    return static_cast<std::size_t>(NmeaBlobSizes[kind].size);
}

CNMEAParser& channelNmeaParser(ChannelRecord& channel) {
    if (CNMEAParser* p = channel.nmeaParser.get<CNMEAParser>()) return *p;
    CNMEAParser& p = channel.nmeaParser.emplace<CNMEAParser>();
    // Registered once, when the parser is made. The hook empties the existing parser instead of
    // replacing it.
    channel.nmeaParser.setResetHook<CNMEAParser>([](CNMEAParser& parser) { parser.reset(); });
    return p;
}

GsvList& channelGsvList(ChannelRecord& channel) {
    if (GsvList* l = channel.gsvList.get<GsvList>()) return *l;
    GsvList& l = channel.gsvList.emplace<GsvList>();
    channel.gsvList.setResetHook<GsvList>([](GsvList& list) { list.clear(); });
    return l;
}

// The index gives a satellite's row without a search: system 2, number 5 sits in slot 2 * 256 + 5
// = 517, which holds the row position plus one so that 0 can mean not listed. Since a satellite
// has at most one row, the list cannot outgrow the 2048 slots and its positions fit the u16.
void GsvList::add(const GsvRow& row) {
    const std::size_t k = slot(row.system, row.number);
    if (const u16 at = index_[k]; at != 0) {
        if (rows_[at - 1u].signalId != row.signalId) return;
        // Empties the index too, so the slot k just read is 0 again before the row is stored as
        // the first of the new cycle.
        clear();
    }
    rows_.push_back(row);
    index_[k] = static_cast<u16>(rows_.size());
}

void GsvList::clear() {
    // Resets just the slots in use instead of all 2048. The rows say which slots those are, so
    // this must run before they are cleared.
    for (const GsvRow& r : rows_) index_[slot(r.system, r.number)] = 0;
    rows_.clear();
}

// The two scales use different numbers, so a quality must not be stored directly: 5 becomes 3 and
// 7 becomes 5. The quality is the field's first character less '0', so a letter gives a value
// above 9 and ends in the default, as does 8.
u8 ggaQualityToPosType(u8 quality) {
    switch (quality) {
        case 0: return 0;
        case 1: return 1;
        case 2:
        case 3:
        case 9: return 2;
        case 4: return 4;
        case 5:
        case 6: return 3;
        case 7: return 5;
        default: return model::PositionType::kOther;
    }
}

void gsvToSatEntries(ChannelRecord& channel) {
    GsvList& gsv = channelGsvList(channel);
    const std::vector<GsvRow>& list = gsv.rows();
    EpochRecord& e = channel.pendingEpoch;
    const std::size_t n = std::min<std::size_t>(list.size(), 255);
    // An epoch without GSV rows keeps its satellites untouched and sets no data types.
    if (n == 0) return;
    SatScratch& scratch = satScratch();
    scratch.sats.assign(n, model::SatEntry{});
    // Signals lie in one flat array in satellite order, and signalCount tells how many belong to
    // each satellite, here 1 or 0. A signal must therefore be pushed in the same pass that sets
    // the count.
    scratch.signals.clear();
    for (std::size_t i = 0; i < n; ++i) {
        const GsvRow& row = list[i];
        model::SatEntry& s = scratch.sats[i];
        s.system = row.system;
        s.prn = row.number;
        s.gloFreq = model::kGloFreqUnknown;
        s.elevation = static_cast<model::i8>(static_cast<u8>(row.elevation & 0xFF));
        s.azimuth = row.azimuth;
        // The flags tell a measured value from an absent one, as the elevation and azimuth fields
        // are filled either way.
        if (row.elevation != kGsvAbsent) s.flags |= model::SatFlags::kElevation;
        if (row.azimuth != kGsvAbsent) s.flags |= model::SatFlags::kAzimuth;
        if (row.system == model::kSysGlonass) {
            if (row.number == 0 || row.number > 32) continue;
            s.gloFreq = model::gloFreqNumber(row.number);
        }
        // A satellite in view but not tracked has an empty SNR. It stays in the list with its
        // elevation and azimuth, but gets no signal and is neither counted as tracked nor marked
        // present.
        if (row.snr == kGsvAbsent) continue;
        channel.setSatPresent(row.system, row.number);
        model::SignalEntry sig;
        // One fixed slot per system. The row's signalId plays no part here; it only serves
        // GsvList::add in telling repeated satellites from further signals.
        switch (row.system) {
            case model::kSysGps:
            case model::kSysGlonass:
            case model::kSysSbas:
            case model::kSysQzss: sig.slot = 1; break;
            case model::kSysGalileo: sig.slot = 4; break;
            case model::kSysBeidou: sig.slot = 28; break;
            case model::kSysIrnss: sig.slot = 43; break;
            default: sig.slot = 0; break;
        }
        // Overrides the slot chosen above. Of the numbers gsvSatellite gives, only QZSS ones can
        // fall here: SBAS ends at 151 and the other systems at 64 or below.
        if (row.number >= 183 && row.number <= 192) sig.slot = 10;
        sig.snr = row.snr;
        sig.flags = model::SignalFlags::kSnr;
        s.signalCount = 1;
        scratch.signals.push_back(sig);
        if (row.system < model::kSystemRows) ++e.satsTracked[row.system];
        channel.setSignalPresent(row.system, sig.slot);
        if (model::isValidSystem(row.system))
            channel.setDataTypePresent(DataType::systemId(DataType::kNumGpsTracked, row.system));
    }
    e.assignSatellites(scratch.sats, scratch.signals);
    channel.setDataTypePresent(DataType::kNumSatTracked);
    for (int id : kSatelliteDataTypes) channel.setDataTypePresent(id);
    // The rows belong to the epoch just filled; left in place, they would be added to the next one
    // too.
    gsv.clear();
}

void packNmeaBlob(ChannelRecord& channel, EpochRecord& epoch) {
    CNMEAParser& p = channelNmeaParser(channel);
    const u32 mask = p.pendingMask;
    // The mask alone is not enough: when a new GGA closes the epoch, the parser has already set
    // the GGA bit for the new sentence. The blob shows whether this epoch really holds a GGA of
    // its own.
    const bool haveGga = (mask & NmeaPending::kGga) && epoch.blob && epoch.blobLength == kGgaItemSize &&
                         epoch.blob[0] == static_cast<u8>(NmeaBlobKind::GGA);
    // Takes at most one record of each kind below, as put does not test for room; a further kind
    // has to fit in these bytes as well. GSV records are left out, their rows having become
    // satellites.
    std::array<u8, 512> buf{};
    std::size_t len = 0;
    auto put = [&](NmeaBlobKind kind, const auto& record) {
        buf[len++] = static_cast<u8>(kind);
        std::memcpy(buf.data() + len, &record, sizeof record);
        len += sizeof record;
    };
    if (haveGga) {
        // Copied from the epoch and not from parser.gga, which may already belong to the next
        // group. It must happen before the blob is released below.
        std::memcpy(buf.data(), epoch.blob.get(), kGgaItemSize);
        len = kGgaItemSize;
    }
    if (mask & NmeaPending::kVtg) put(NmeaBlobKind::VTG, p.vtg);
    if (mask & NmeaPending::kGsa) put(NmeaBlobKind::GSA, p.gsa);
    if (mask & NmeaPending::kGst) put(NmeaBlobKind::GST, p.gst);
    if (mask & NmeaPending::kZda) put(NmeaBlobKind::ZDA, p.zda);
    if (mask & NmeaPending::kHdt) put(NmeaBlobKind::HDT, p.hdt);
    if (mask & NmeaPending::kRmc) put(NmeaBlobKind::RMC, p.rmc);
    epoch.blob.reset();
    epoch.blobLength = 0;
    if (len == 0 || len >= kBlobCapacity) return;
    epoch.blob = std::make_unique<u8[]>(len);
    std::memcpy(epoch.blob.get(), buf.data(), len);
    epoch.blobLength = static_cast<model::u16>(len);
    channel.setDataTypePresent(DataType::kNmeaMessages);
    if (haveGga) channel.setDataTypePresent(DataType::kNmeaGga);
    if (mask & NmeaPending::kVtg) channel.setDataTypePresent(DataType::kNmeaVtg);
    if (mask & NmeaPending::kGsa) channel.setDataTypePresent(DataType::kNmeaGsa);
    if (mask & NmeaPending::kGst) channel.setDataTypePresent(DataType::kNmeaGst);
    if (mask & NmeaPending::kZda) channel.setDataTypePresent(DataType::kNmeaZda);
    if (mask & NmeaPending::kHdt) channel.setDataTypePresent(DataType::kNmeaHdt);
    if (mask & NmeaPending::kRmc) channel.setDataTypePresent(DataType::kNmeaRmc);
}

// Ends the open epoch, whether a GGA, the end of the file or a live caller asks for it. Satellites
// and blob must be complete before the append, which moves the record out.
void closePendingNmeaEpoch(ChannelRecord& channel) {
    EpochRecord& e = channel.pendingEpoch;
    if (e.time.valid) {
        gsvToSatEntries(channel);
        packNmeaBlob(channel, e);
        model::appendEpoch(channel, std::move(e));
    } else {
        // Rows gathered before the first timed GGA, or after a GGA without time, have no epoch to
        // go to and must not reach the next one.
        channelGsvList(channel).clear();
    }
    // Gives the moved-from or rejected record a defined empty state, so a second call appends
    // nothing.
    model::clearEpoch(e);
}

namespace {

// The conversion work of a completed sentence.
i32 onSentence(ChannelRecord& channel, CNMEAParser& p, NmeaSentenceKind kind, i64 filePosition) {
    EpochRecord& e = channel.pendingEpoch;
    i32 result = 1;
    switch (kind) {
        case NmeaSentenceKind::GGA: onGga(channel, p, filePosition, result); break;
        case NmeaSentenceKind::GSA:
            // Written after the GGA opened the epoch, so this HDOP replaces the one from the GGA.
            // With several GSA sentences in a group the last value stays.
            if (p.gsa.validMask & GsaData::kHdop) {
                e.hdop = p.gsa.hdop;
                e.flags |= model::EpochFlags::kHdop;
                channel.setDataTypePresent(DataType::kHdop);
            }
            if (p.gsa.validMask & GsaData::kVdop) {
                e.vdop = p.gsa.vdop;
                e.flags |= model::EpochFlags::kVdop;
                channel.setDataTypePresent(DataType::kVdop);
            }
            // The PDOP of the sentence is not copied into the epoch. It follows from the two
            // others as the root of the sum of their squares, 0.8 and 0.6 giving 1.0, so it is
            // flagged only when both are there.
            if ((p.gsa.validMask & (GsaData::kHdop | GsaData::kVdop)) == (GsaData::kHdop | GsaData::kVdop)) {
                e.flags |= model::EpochFlags::kPdop;
                channel.setDataTypePresent(DataType::kPdop);
            }
            break;
        case NmeaSentenceKind::VTG:
            if (p.vtg.validMask & VtgData::kSpeedKmh) {
                // Factor 1 / 3.6 from km/h to m/s: 36 km/h gives 10 m/s. Only the km/h field is
                // used; a VTG with knots alone sets no velocity.
                e.velocityHorizontal = static_cast<f32>(p.vtg.speedKmh * 0.2777777777777778);
                e.flags |= model::EpochFlags::kVelocity;
                channel.setDataTypePresent(DataType::kVelocityHorizontal);
            }
            break;
        case NmeaSentenceKind::GST: {
            constexpr u32 kSd = GstData::kLatitudeSd | GstData::kLongitudeSd | GstData::kAltitudeSd;
            if ((p.gst.validMask & kSd) == kSd) {
                // The horizontal value combines both axes: 0.03 m and 0.04 m give 0.05 m. All
                // three deviations are needed, otherwise neither value is set.
                e.hrms = static_cast<f32>(std::sqrt(static_cast<f64>(p.gst.latitudeSd) * p.gst.latitudeSd +
                                                    static_cast<f64>(p.gst.longitudeSd) * p.gst.longitudeSd));
                e.vrms = p.gst.altitudeSd;
                channel.setDataTypePresent(DataType::kHorizontalRms);
                channel.setDataTypePresent(DataType::kVerticalRms);
            }
            break;
        }
        case NmeaSentenceKind::HDT:
            // The first heading of a group stays in the epoch, whereas the blob gets the record of
            // the last HDT.
            if ((p.hdt.validMask & HdtData::kHeading) && !e.heading) {
                e.heading = std::make_unique<model::HeadingRecord>();
                e.heading->heading[0] = p.hdt.heading;
                e.heading->headingAvailable = 1;
                channel.setDataTypePresent(DataType::kHeading);
            }
            break;
        case NmeaSentenceKind::ZDA: onZda(channel, p.zda); break;
        // An RMC changes nothing in the epoch and its date does not date the log; its record only
        // goes into the blob through pendingMask.
        case NmeaSentenceKind::RMC: break;
        default:
            if (isGsvKind(kind)) addGsvRows(channel, p.gsv, kind);
            break;
    }
    return result;
}

}  // namespace

// Entry for data arriving byte by byte, sharing onSentence with the file loader. An epoch is
// appended only once the next GGA arrives, so the caller has to close the last one.
i32 onNmeaByte(ChannelRecord& channel, u8 byte, i64 filePosition) {
    CNMEAParser& p = channelNmeaParser(channel);
    const NmeaSentenceKind kind = p.parseByte(byte);
    if (kind == NmeaSentenceKind::None) return 1;
    return onSentence(channel, p, kind, filePosition);
}

// The provisional count must be the one the epochs were stamped with. For a June 2010 epoch
// stamped with 18, when 15 applied, 12:00:18 becomes 12:00:15.
void applyDatedLeapSeconds(ChannelRecord& channel, i32 provisional) {
    bool changed = false;
    for (EpochRecord& e : channel.epochs) {
        model::EpochTime& t = e.time;
        // Undated epochs have year 0; without a date there is no leap second count to look up, so
        // they keep today's.
        if (t.year == 0 || !util::isValidDate(t.year, t.month, t.day)) continue;
        const util::Date date(t.year, t.month, t.day);
        const f64 sod = t.msOfDay / 1000.0;
        const auto gps = util::DateTime::fromDateAndTime(date, util::TimeOfDay::fromSeconds(sod));
        // The count is looked up by UTC date, so the provisional seconds are taken off first: just
        // after midnight the GPS date can already be a day ahead.
        const auto utc = gps.plusSeconds(-provisional);
        if (!utc) continue;
        const i32 leap = util::leapSeconds(utc->date());
        if (leap == provisional) continue;
        const auto moved = gps.plusSeconds(leap - provisional);
        if (!moved) continue;
        const i32 dayShift = date.daysUntil(moved->date());
        const i32 delta = (leap - provisional) * 1000;
        // The remainder of a negative sum is negative, hence the second step: 1000 ms less 3000
        // gives -2000, then 86398000. The date and the day counter go back a day with it through
        // dayShift.
        const i64 shifted = (static_cast<i64>(t.msOfDay) + delta) % model::kMsPerDay;
        t.msOfDay = static_cast<i32>((shifted + model::kMsPerDay) % model::kMsPerDay);
        t.year = static_cast<model::u16>(moved->date().year());
        t.month = static_cast<model::u8>(moved->date().month());
        t.day = static_cast<model::u8>(moved->date().day());
        t.dayCounter += dayShift;
        if (t.valid) {
            const util::TimeOfDay tod = moved->time();
            t.hour = static_cast<u8>(tod.hour());
            t.minute = static_cast<u8>(tod.minute());
            t.second = static_cast<f32>(tod.second());
        }
        changed = true;
    }
    if (changed) storeEpochSpan(channel);
}

bool loadNmeaFile(ChannelRecord& channel, const std::string& path) {
    if (path.empty()) return false;
    CNMEAParser& parser = channelNmeaParser(channel);
    i64 position = 0;
    const FileStreamResult read =
        streamFile(channel, path,
                   [&](std::span<const u8> block) {
                       parser.feed(block.data(), block.size(), [&](NmeaSentenceKind kind, std::size_t consumed) {
                           // The parser counts bytes within the block, so the bytes of earlier
                           // blocks are added: 100 bytes into the second block of 262144 is
                           // position 262244. A sentence split between blocks is completed by the
                           // next one, since the parser keeps its state.
                           onSentence(channel, parser, kind, position + static_cast<i64>(consumed));
                       });
                       position += static_cast<i64>(block.size());
                       return true;
                   },
                   {.blockBytes = kReadBlock});
    if (!read.opened) return false;
    // The last epoch has no following GGA to close it, so it is appended first and takes part in
    // the steps below. The leap seconds come last because undated epochs are skipped there. After
    // a read error these steps still run on what was read.
    closePendingNmeaEpoch(channel);
    finishTimeOnlyLoad(channel);
    applyDatedLeapSeconds(channel, util::leapSeconds());
    return !read.readError;
}

}  // namespace decoders
