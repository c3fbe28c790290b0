/*
 * Checks how NMEA text is turned into epochs: a GGA opens a group, the sentences up to the next
 * GGA join it, and the group becomes one epoch with GPS time, satellites and a blob of the decoded
 * sentences. Short logs are put together from sentences and loaded by loadText. Real logs are also
 * read by readGroups, a small separate reader whose groups must agree with the loaded epochs, or
 * are moved across midnight by shiftLog and compared with plain calendar arithmetic. Times are UTC
 * plus leap seconds, 18 s until a ZDA gives a date, and a ZDA also changes epochs stored before
 * it, so results are checked after the load has ended.
 */
#include "decoders/nmea/nmea_conversion.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/message_blob.h"
#include "nmea_test_util.h"
#include "support/test_data.h"

using namespace decoders;
using model::ChannelRecord;
using model::EpochRecord;
using nmeatest::lines;
using nmeatest::sentence;

namespace {

// Loads NMEA text into a fresh channel (as input 0: undated seed), without
// gap epochs.
std::unique_ptr<ChannelRecord> loadText(const std::string& text) {
    testsupport::TempDir dir;
    const auto path = dir.write("log.nmea", text);
    auto ch = std::make_unique<ChannelRecord>();
    ch->noGapFilling = 1;
    // loadNmeaFile is called directly here, so the size that loadInputFile would record is set by
    // hand.
    ch->fileSize = static_cast<model::i64>(text.size());
    // EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns
    // nothing. After a failure the channel is still returned and the caller's own checks run.
    EXPECT_TRUE(loadNmeaFile(*ch, path.string()));
    return ch;
}

// The content of a sentence without the leading dollar sign and checksum, which lines() or
// sentence() add. An empty time gives a group that yields no epoch, and an empty altitude gives an
// epoch without a position.
std::string gga(const std::string& time, const std::string& quality = "1", const std::string& alt = "545.4") {
    return "GPGGA," + time + ",4807.038,N,01131.000,E," + quality + ",08,0.9," + alt + ",M,46.9,M,,";
}

// Returns the kinds in the order in which they are stored, so comparing the result checks the
// order as well as the content. The loop also ends if the cursor cannot go on; only the status
// afterwards tells a complete walk from a broken one.
std::vector<model::u8> blobKinds(const EpochRecord& e) {
    std::vector<model::u8> kinds;
    model::BlobCursor cursor(e.blobBytes(), &nmeaBlobRecordSize);
    while (const auto item = cursor.next()) kinds.push_back(item->kind);
    EXPECT_EQ(cursor.status(), model::BlobCursor::Status::kEnd);
    return kinds;
}

// A missing kind is reported as a failure and gives a zeroed record, so the caller can go on
// comparing without touching an absent item.
template <class T>
T blobRecord(const EpochRecord& e, NmeaBlobKind kind) {
    T out{};
    const auto item = model::findBlobItem(e.blobBytes(), static_cast<model::u8>(kind), &nmeaBlobRecordSize);
    EXPECT_TRUE(item.has_value());
    if (item) {
        EXPECT_TRUE(model::readBlobRecord(item->record, out));
    }
    return out;
}

// The result points into the epoch's own satellite list and is valid only as long as the epoch is.
// Null means that the satellite is not there, so callers check before they use it.
const model::SatEntry* findSat(const EpochRecord& e, model::u8 system, model::u8 prn) {
    for (const model::SatEntry& s : e.satellites())
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}

}  // namespace

// A group is closed by the GGA that follows it. The tenth has none, so the end of the file has to
// close it, or only nine epochs would come out.
TEST(NmeaConversion, EveryGgaGroupBecomesAnEpochIncludingTheLast) {
    std::string text;
    for (int i = 0; i < 10; ++i) {
        char t[16];
        std::snprintf(t, sizeof t, "1200%02d.00", i);
        text += lines({gga(t), "GPGSA,A,3,01,02,,,,,,,,,,,1.8,0.9,1.5", "GPGSV,1,1,02,01,40,100,33,02,41,101,34",
                       "GPRMC," + std::string(t) + ",A,,,,,,,,,"});
    }
    const auto ch = loadText(text);
    ASSERT_EQ(ch->epochs.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        const EpochRecord& e = ch->epochs[static_cast<std::size_t>(i)];
        // Undated log: UTC + 18 s; year 0, day 0.
        EXPECT_EQ(e.time.msOfDay, (12 * 3600 + i + 18) * 1000);
        EXPECT_EQ(e.time.second, static_cast<float>(i + 18));
        EXPECT_EQ(e.time.year, 0);
        EXPECT_EQ(e.time.day, 0);
        EXPECT_EQ(e.satellites().size(), 2u);
        // Kinds 0, 3 and 7 are GGA, GSA and RMC. The GSV sentence has no kind in the blob; it
        // shows up as the two satellites.
        EXPECT_EQ(blobKinds(e), (std::vector<model::u8>{0, 3, 7}));
    }
    EXPECT_EQ(ch->firstEpochTime.msOfDay, (12 * 3600 + 18) * 1000);
    EXPECT_EQ(ch->lastEpochTime.msOfDay, (12 * 3600 + 9 + 18) * 1000);
    // Nothing pending after the end.
    EXPECT_FALSE(ch->pendingEpoch.time.valid);
}

TEST(NmeaConversion, GroupValuesAndBlobInKindOrder) {
    // Kept in a variable of its own so that its place in the whole text can be found again for the
    // file position check.
    const std::string ggaLine = sentence(gga("120000.00", "4")) + "\r\n";
    // The first RMC comes before any GGA and belongs to no group. GSA and HDT are sent twice to
    // show which of the two is kept, and the closing GGA starts a second epoch.
    const std::string text =
        lines({"GPRMC,115959,A,,,,,,,,,"}) + ggaLine +
        lines({"GPHDT,10.5,T", "GPHDT,20.5,T", "GPRMC,120000.00,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W",
               "GPGSA,A,3,,,,,,,,,,,,,2.0,1.0,1.7", "GPGSA,A,3,,,,,,,,,,,,,2.1,1.1,1.8",
               "GPVTG,054.7,T,034.4,M,005.5,N,036.0,K,A", "GPGST,120000.00,0.006,0.023,0.020,273.6,3.0,4.0,5.0",
               "GPZDA,120000.00,20,07,2021,00,00", gga("120001.00")});
    const auto ch = loadText(text);
    ASSERT_EQ(ch->epochs.size(), 2u);
    const EpochRecord& e = ch->epochs[0];
    EXPECT_EQ(e.positionType, model::PositionType::kRtkFixed);
    EXPECT_EQ(e.blobLength, 235);  // the longest NMEA blob
    EXPECT_EQ(blobKinds(e), (std::vector<model::u8>{0, 2, 3, 4, 5, 6, 7}));
    const GgaData g = blobRecord<GgaData>(e, NmeaBlobKind::GGA);
    EXPECT_EQ(g.hour, 12);
    EXPECT_EQ(g.minute, 0);
    EXPECT_EQ(g.second, 0.0f);
    EXPECT_EQ(g.quality, 4);
    EXPECT_FLOAT_EQ(blobRecord<GsaData>(e, NmeaBlobKind::GSA).hdop, 1.1f);  // the last GSA
    // The blob keeps the last HDT of the group, 20.5, while the epoch's heading below keeps the
    // first, 10.5. The two must not be made to agree.
    EXPECT_FLOAT_EQ(blobRecord<HdtData>(e, NmeaBlobKind::HDT).heading, 20.5f);
    // The RMC date 230394 has a two-digit year, read as 2000 plus 94. It has no effect on the
    // epoch's date, which comes from the ZDA.
    EXPECT_EQ(blobRecord<RmcData>(e, NmeaBlobKind::RMC).year, 2094);
    EXPECT_EQ(blobRecord<ZdaData>(e, NmeaBlobKind::ZDA).year, 2021);

    using namespace model::EpochFlags;
    EXPECT_EQ(e.flags, kPosition | kVelocity | kHdop | kVdop | kPdop);
    EXPECT_FLOAT_EQ(e.hdop, 1.1f);
    EXPECT_FLOAT_EQ(e.vdop, 1.8f);
    EXPECT_FLOAT_EQ(e.velocityHorizontal, 10.0f);  // 36 km/h
    EXPECT_FLOAT_EQ(e.hrms, 5.0f);                 // sqrt(3^2 + 4^2)
    EXPECT_FLOAT_EQ(e.vrms, 5.0f);
    ASSERT_TRUE(e.heading);
    EXPECT_FLOAT_EQ(e.heading->heading[0], 10.5f);  // the first HDT of the group
    EXPECT_EQ(e.heading->headingAvailable, 1);
    EXPECT_EQ(e.satsUsedTotal, 8);
    // Latitude is written as degrees and minutes run together: 4807.038 is 48 degrees and 7.038
    // minutes, here converted to radians.
    EXPECT_NEAR(e.latitude, (48 + 7.038 / 60) * M_PI / 180, 1e-12);
    // GGA gives the altitude above the geoid and the geoid's height above the ellipsoid; their
    // sum, 592.3 m, is the ellipsoidal height.
    EXPECT_NEAR(e.height, 545.4 + 46.9, 1e-3);
    // ECEF of 48°07.038'N 11°31.000'E, 592.3 m, from the WGS-84 formulas.
    EXPECT_NEAR(e.ecef[0], 4180514.566, 1e-3);
    EXPECT_NEAR(e.ecef[1], 851801.775, 1e-3);
    EXPECT_NEAR(e.ecef[2], 4726034.686, 1e-3);
    // The byte just after the GGA's checksum.
    const std::size_t ggaEnd = text.find(ggaLine) + ggaLine.size() - 2;
    EXPECT_EQ(e.filePosition, static_cast<model::i64>(ggaEnd));
    // Dated by the ZDA: 2021-07-20, 18 leap seconds.
    EXPECT_EQ(e.time.year, 2021);
    EXPECT_EQ(e.time.month, 7);
    EXPECT_EQ(e.time.day, 20);
    EXPECT_EQ(e.time.msOfDay, (12 * 3600 + 18) * 1000);
    for (int id : {1, 16, 17, 20, 64, 78, 80, 81, 83, 85, 86, 736, 737, 749, 754, 762, 769, 772, 782})
        EXPECT_TRUE(ch->dataTypePresent(id)) << id;
    EXPECT_FALSE(ch->dataTypePresent(159));  // no correction age

    // The second epoch: a GGA alone.
    EXPECT_EQ(blobKinds(ch->epochs[1]), (std::vector<model::u8>{0}));
    EXPECT_FALSE(ch->epochs[1].heading);
}

TEST(NmeaConversion, QualityPositionAndGroupsWithoutTime) {
    struct Q {
        model::u8 quality;
        model::u8 type;
    };
    // Several qualities share a type: 2, 3 and 9 give 2, and 5 and 6 give 3. Those with no type
    // give 255, among them 8, 10 and the 17 that results when the letter A is converted as if it
    // were a digit.
    for (const Q q : {Q{0, 0}, Q{1, 1}, Q{2, 2}, Q{3, 2}, Q{9, 2}, Q{4, 4}, Q{5, 3}, Q{6, 3}, Q{7, 5}, Q{8, 255},
                      Q{10, 255}, Q{'A' - '0', 255}})
        EXPECT_EQ(ggaQualityToPosType(q.quality), q.type) << int(q.quality);

    const auto ch = loadText(lines({gga("100000", "6", ""),       // no altitude: no position
                                    "GPGSV,1,1,01,05,10,100,30",  //
                                    gga("", "1"),                 // no time: group dropped
                                    "GPGSV,1,1,01,07,10,100,30",  //
                                    "GPGGA,100002,,,,,,,,,,,,,",  // time only, no quality
                                    gga("100003", "1")}));
    // Four GGA sentences but three epochs, as the one without a time makes none.
    ASSERT_EQ(ch->epochs.size(), 3u);
    const EpochRecord& a = ch->epochs[0];
    EXPECT_EQ(a.positionType, 3);
    EXPECT_EQ(a.flags & model::EpochFlags::kPosition, 0u);
    // The satellite list of the first epoch ends at the next GGA even though that GGA has no time.
    // Otherwise satellite 7 would be added to it.
    ASSERT_EQ(a.satellites().size(), 1u);
    EXPECT_EQ(a.satellites()[0].prn, 5);
    EXPECT_EQ(ch->epochs[1].time.msOfDay, (10 * 3600 + 2 + 18) * 1000);
    // Only the time is needed for an epoch. With the quality field empty, the position type is 0.
    EXPECT_EQ(ch->epochs[1].positionType, 0);
    EXPECT_EQ(ch->epochs[1].satCount, 0);  // satellite 7 went with the dropped group
    EXPECT_EQ(ch->epochs[2].flags & model::EpochFlags::kPosition, model::EpochFlags::kPosition);
}

TEST(NmeaConversion, GsvNumberingSignalsAndCycles) {
    // Numbers are translated per talker: GP 40 becomes SBAS 127 (plus 87), GL 70 becomes GLONASS 6
    // (minus 64), GB 105 becomes BeiDou 5 (minus 100), and GQ 57 and 02 become QZSS 185 and 194.
    // GP 70, GL 97 and GB 201 fall outside their ranges and are dropped. When satellite 1 comes
    // again with another signal, its first strength of 40 stays.
    const auto ch = loadText(lines({
        gga("080000"),
        "GPGSV,2,1,06,01,45,120,40,40,30,200,35,70,10,10,20,03,05,300,",  // 70 is no GPS/SBAS number
        "GPGSV,2,2,06,01,45,120,22,04,20,020,30,1",                       // 01 again, other signal: dropped
        "GLGSV,1,1,02,70,50,050,44,97,10,10,10",
        "GQGSV,1,1,02,57,60,060,41,02,61,061,42",
        "GBGSV,1,1,02,105,70,070,39,201,10,010,10",  // 201 is outside the BeiDou numbers
        "GAGSV,1,1,01,11,,,38",
        "GIGSV,1,1,01,03,20,200,37",
        gga("080001"),
        "GPGSV,1,1,02,01,45,120,40,02,45,120,41",
        "GPGSV,1,1,02,01,45,120,43,05,45,120,44",  // 01 with the same signal again: new cycle
        gga("080002"),
    }));
    ASSERT_EQ(ch->epochs.size(), 3u);
    const EpochRecord& e = ch->epochs[0];
    ASSERT_EQ(e.satellites().size(), 10u);
    struct Want {
        model::u8 system, prn, slot;
        float snr;  // 0: no signal
    };
    using namespace model;
    for (const Want w :
         {Want{kSysGps, 1, 1, 40}, Want{kSysSbas, 127, 1, 35}, Want{kSysGps, 3, 0, 0}, Want{kSysGps, 4, 1, 30},
          Want{kSysGlonass, 6, 1, 44}, Want{kSysQzss, 185, 10, 41}, Want{kSysQzss, 194, 1, 42},
          Want{kSysBeidou, 5, 28, 39}, Want{kSysGalileo, 11, 4, 38}, Want{kSysIrnss, 3, 43, 37}}) {
        SCOPED_TRACE(::testing::Message() << int(w.system) << "/" << int(w.prn));
        const SatEntry* s = findSat(e, w.system, w.prn);
        ASSERT_NE(s, nullptr);
        // A satellite in view without a signal strength is kept in the epoch with no signals, but
        // is not marked as present in the channel.
        if (w.snr == 0) {
            EXPECT_EQ(s->signalCount, 0);
            EXPECT_FALSE(ch->satPresent(w.system, w.prn));
            continue;
        }
        ASSERT_EQ(s->signalCount, 1);
        EXPECT_EQ(s->signals[0].slot, w.slot);
        EXPECT_EQ(s->signals[0].snr, w.snr);
        EXPECT_EQ(s->signals[0].flags, SignalFlags::kSnr);
        EXPECT_TRUE(ch->satPresent(w.system, w.prn));
        EXPECT_TRUE(ch->signalPresent(w.system, w.slot));
    }
    const SatEntry* glo = findSat(e, kSysGlonass, 6);
    // GSV carries no frequency number. The -4 follows from GLONASS slot 6, and satellites of other
    // systems keep the unknown value.
    EXPECT_EQ(glo->gloFreq, -4);
    EXPECT_EQ(glo->elevation, 50);
    EXPECT_EQ(glo->azimuth, 50);
    EXPECT_EQ(glo->flags, SatFlags::kElevation | SatFlags::kAzimuth);
    EXPECT_EQ(findSat(e, kSysGps, 1)->gloFreq, kGloFreqUnknown);
    // Empty elevation and azimuth fields leave both flags unset, so a stored 0 cannot be taken for
    // a measured angle.
    EXPECT_EQ(findSat(e, kSysGalileo, 11)->flags, 0);  // no elevation, no azimuth
    // Three GPS satellites are listed, but number 3 has no signal and does not count as tracked.
    EXPECT_EQ(e.satsTracked[kSysGps], 2);
    EXPECT_EQ(e.satsTracked[kSysQzss], 2);

    // Second group: the repeated satellite started the list over.
    const EpochRecord& f = ch->epochs[1];
    // Satellite 2 was only in the first cycle and is gone, which leaves 1 with its new strength
    // and 5.
    ASSERT_EQ(f.satellites().size(), 2u);
    EXPECT_EQ(f.satellites()[0].prn, 1);
    EXPECT_EQ(f.satellites()[0].signals[0].snr, 43.0f);
    EXPECT_EQ(f.satellites()[1].prn, 5);
}

// Dates: the first acceptable ZDA dates the channel from its first day even
// when day changes come before it; its year may be 2000; leap seconds are
// those of each epoch's date.
TEST(NmeaConversion, ZdaDatesAcrossMidnightWithLeapSecondsOfTheDate) {
    {
        // The ZDA comes in the third group, when two epochs are already stored without a date. It
        // must date those as well, on 31 December, while its own epoch at 23:59:42 UTC is 00:00:00
        // GPS on 1 January.
        const auto ch = loadText(
            lines({gga("235940"), gga("235941"), gga("235942"), "GPZDA,235942,31,12,2020,00,00", gga("235943")}));
        ASSERT_EQ(ch->epochs.size(), 4u);
        const auto& ep = ch->epochs;
        EXPECT_EQ(ep[1].time.msOfDay, 86399000);
        EXPECT_EQ(ep[2].time.msOfDay, 0);
        EXPECT_EQ(ep[2].time.dayCounter, 1);
        for (int i : {0, 1}) {
            EXPECT_EQ(ep[i].time.year, 2020);
            EXPECT_EQ(ep[i].time.month, 12);
            EXPECT_EQ(ep[i].time.day, 31);
        }
        for (int i : {2, 3}) {
            EXPECT_EQ(ep[i].time.year, 2021);
            EXPECT_EQ(ep[i].time.month, 1);
            EXPECT_EQ(ep[i].time.day, 1);
        }
    }
    {
        // 1999 is refused, 2000-01-01 dates the log, a later ZDA changes
        // nothing. GPS - UTC was 13 s in 2000.
        const auto ch = loadText(lines({gga("120000"), "GPZDA,120000,01,01,1999,00,00", "GPZDA,120000,01,01,2000,00,00",
                                        gga("120001"), "GPZDA,120001,05,05,2005,00,00"}));
        ASSERT_EQ(ch->epochs.size(), 2u);
        EXPECT_EQ(ch->epochs[0].time.year, 2000);
        EXPECT_EQ(ch->epochs[0].time.month, 1);
        EXPECT_EQ(ch->epochs[0].time.day, 1);
        // The epoch is formed with 18 s at first, as no date is known yet. The ZDA brings it to
        // the 13 s of its date, 12:00:13.
        EXPECT_EQ(ch->epochs[0].time.msOfDay, (12 * 3600 + 13) * 1000);
        EXPECT_EQ(ch->epochs[0].time.second, 13.0f);
        EXPECT_EQ(ch->epochs[1].time.msOfDay, (12 * 3600 + 14) * 1000);
        // The channel's span must have the corrected time too; 12:00:18 here would mean that it
        // was taken before the leap seconds changed.
        EXPECT_EQ(ch->firstEpochTime.msOfDay, (12 * 3600 + 13) * 1000);
    }
    {
        // 2016-12-31 (17 s) to 2017-01-01 (18 s) across the leap second.
        const auto ch = loadText(lines({"GPZDA,235958,31,12,2016,00,00", gga("235958"), gga("000002")}));
        // The ZDA precedes the first GGA, so a date must also be accepted while no group is open.
        ASSERT_EQ(ch->epochs.size(), 2u);
        EXPECT_EQ(ch->epochs[0].time.msOfDay, 15000);  // 2017-01-01 00:00:15 GPS
        EXPECT_EQ(ch->epochs[0].time.day, 1);
        EXPECT_EQ(ch->epochs[0].time.year, 2017);
        // 00:00:02 UTC plus 18 s. The GPS times are 5 s apart although the UTC clock readings
        // differ by 4 s, because the inserted leap second lies between them.
        EXPECT_EQ(ch->epochs[1].time.msOfDay, 20000);
    }
    {
        // 2015 (16 s): UTC + 18 s would put all three after midnight; with
        // 16 s the first two stay on the 13th.
        const auto ch = loadText(lines({gga("235942"), "GPZDA,235942,13,04,2015,00,00", gga("235943"), gga("235944")}));
        ASSERT_EQ(ch->epochs.size(), 3u);
        // 23:59:42, :43 and :44 UTC plus 16 s give 23:59:58, 23:59:59 and 00:00:00. The day change
        // moves from before the first epoch to before the third, so correcting the times alone is
        // not enough; the days have to be counted again.
        const int ms[] = {86398000, 86399000, 0}, day[] = {13, 13, 14};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ch->epochs[static_cast<std::size_t>(i)].time.msOfDay, ms[i]);
            EXPECT_EQ(ch->epochs[static_cast<std::size_t>(i)].time.day, day[i]);
            EXPECT_EQ(ch->epochs[static_cast<std::size_t>(i)].time.month, 4);
        }
        EXPECT_EQ(ch->firstEpochTime.day, 13);
        EXPECT_EQ(ch->lastEpochTime.day, 14);
    }
}

// A ZDA on the other side of midnight from the epoch it arrives in (sent
// before its own GGA, or in a group whose GGA has no time) dates that epoch
// by its own day, not the ZDA's.
TEST(NmeaConversion, ZdaAcrossMidnightFromItsEpoch) {
    struct Case {
        const char* what;
        std::string text;
    };
    // In the first case the ZDA of 23:59:42 UTC is already 1 January in GPS time, but the open
    // epoch is that of 23:59:41, or 23:59:59 GPS on 31 December. Using the ZDA's day for it would
    // make the whole log a day late. In the third case the ZDA is still on 31 December while its
    // epoch is on 1 January, and the log would come out a day early.
    const Case cases[] = {
        {"ZDA before its GGA", lines({gga("235940"), gga("235941"), "GPZDA,235942,31,12,2020,00,00", gga("235942"),
                                      "GPZDA,235943,31,12,2020,00,00", gga("235943")})},
        {"ZDA in a group without time",
         lines({gga("235940"), gga("235941"), gga(""), "GPZDA,235942,31,12,2020,00,00", gga("235942"), gga("235943")})},
        {"ZDA before midnight, epoch after",
         lines({gga("235940"), gga("235941"), gga("235942"), "GPZDA,235941,31,12,2020,00,00", gga("235943")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ch = loadText(c.text);
        ASSERT_EQ(ch->epochs.size(), 4u);
        // GPS 23:59:58 and 23:59:59 on 31 December, then 00:00:00 and 00:00:01.
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const model::EpochTime& t = ch->epochs[static_cast<std::size_t>(i)].time;
            EXPECT_EQ(t.year, i < 2 ? 2020 : 2021);
            EXPECT_EQ(t.month, i < 2 ? 12 : 1);
            EXPECT_EQ(t.day, i < 2 ? 31 : 1);
        }
    }
}

// The progress display reads the progress and the epoch count while the
// loading thread writes them; the skip button stops the loading, which still
// finishes the channel.
TEST(NmeaConversionRealLogs, ProgressAndSkipAcrossThreads) {
    SKARVELIN_DATA_FILE(path, "nmea/ublox-zed-f9p-nmea.log");
    const std::string log = testsupport::readAll(path);
    std::string text;
    for (int i = 0; i < 12; ++i) text += log;  // several read blocks
    testsupport::TempDir dir;
    const std::string file = dir.write("big.nmea", text).string();

    ChannelRecord ch;
    ch.noGapFilling = 1;
    ch.fileSize = static_cast<model::i64>(text.size());
    std::atomic<bool> done{false};
    bool loaded = false;
    // `loaded` is a plain bool: the worker alone writes it and this thread reads it only after
    // join(). Only `done` is shared during the run, so it is atomic.
    std::thread worker([&] {
        loaded = loadNmeaFile(ch, file);
        done.store(true);
    });
    float lastProgress = 0;
    std::size_t lastCount = 0;
    while (!done.load()) {
        const float progress = ch.progressPercent.load();
        const std::size_t count = ch.epochs.size();
        // Progress and epoch count may stand still between two looks but must never go back. How
        // often this loop runs depends on the scheduling, so nothing is asked of the values in
        // between.
        EXPECT_GE(progress, lastProgress);
        EXPECT_LE(progress, 100.0f);
        EXPECT_GE(count, lastCount);
        lastProgress = progress;
        lastCount = count;
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(ch.progressPercent.load(), 100.0f);
    // Each of the 12 copies has 29 epochs, 348 in all. Gap filling is off, so the jumps in time
    // where one copy follows another add none.
    EXPECT_EQ(ch.epochs.size(), 12u * 29u);

    // Skipped before the first block: nothing read, the load still succeeds.
    ChannelRecord skipped;
    skipped.fileSize = static_cast<model::i64>(text.size());
    skipped.keepGoing.store(0);
    EXPECT_TRUE(loadNmeaFile(skipped, file));
    EXPECT_TRUE(skipped.epochs.empty());
}

// A dated log, real: MediaTek MT3339 on 2015-04-13, when GPS - UTC was 16 s.
TEST(NmeaConversionRealLogs, Mt3339IsDatedWithTheLeapSecondsOfItsDay) {
    SKARVELIN_DATA_FILE(path, "nmea/mt3339.log");
    ChannelRecord ch;
    ch.noGapFilling = 1;
    ASSERT_TRUE(loadNmeaFile(ch, path.string()));
    ASSERT_FALSE(ch.epochs.empty());
    const EpochRecord& e = ch.epochs[0];
    const GgaData g = blobRecord<GgaData>(e, NmeaBlobKind::GGA);
    EXPECT_EQ(e.time.year, 2015);
    EXPECT_EQ(e.time.month, 4);
    EXPECT_EQ(e.time.day, 13);
    // The expected time comes from the GGA stored in the epoch's own blob. The seconds are a
    // float, so the product is rounded to a whole millisecond and not cut.
    const int utcMs = static_cast<int>(std::lround((g.hour * 3600 + g.minute * 60 + g.second) * 1000));
    // No wrap at midnight is applied, so the log's first epoch must not lie in the last 16 s of a
    // UTC day.
    EXPECT_EQ(e.time.msOfDay, utcMs + 16000);
}

namespace {

// What the test reads from a log on its own: the sentences with a good
// checksum, grouped from one GGA of a parsed talker to the next.
struct Group {
    // A single dash marks a group without a time until readGroups removes it.
    std::string ggaTime;
    std::set<std::pair<int, int>> sats;  // (system, number)
    // A set runs through its kinds in rising order, which is the order expected in the blob.
    std::set<int> blobKinds;
};

std::vector<std::string> splitFields(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string f;
    while (std::getline(ss, f, ',')) out.push_back(f);
    // getline yields nothing after a final comma, so the empty last field is added here: "A,1,"
    // gives three fields. Without it, field numbers near the end of a sentence could point past
    // the list.
    if (!s.empty() && s.back() == ',') out.emplace_back();
    return out;
}

// Translates a satellite number as sent into the system and number stored in an epoch, for example
// GPGSV 40 to system 2, number 127. Each return sets both results through the comma operator
// before giving true. When it gives false they are left unchanged. GQGSV and GIGSV have no entry,
// so satellites from those sentences are not counted in a group.
bool gsvNumber(const std::string& name, int n, int& sys, int& num) {
    if (name == "GPGSV") {
        if (n >= 1 && n <= 32) return sys = 0, num = n, true;
        if (n >= 33 && n <= 64) return sys = 2, num = n + 87, true;
    } else if (name == "GLGSV") {
        if (n >= 65 && n <= 96) return sys = 1, num = n - 64, true;
    } else if (name == "GBGSV" || name == "BDGSV") {
        if (n >= 101 && n <= 161) return sys = 5, num = n - 100, true;
        if (n >= 1 && n <= 64) return sys = 5, num = n, true;
    } else if (name == "GAGSV") {
        if (n >= 1 && n <= 36) return sys = 4, num = n, true;
    }
    return false;
}

// Groups the sentences by text handling alone, without the parser under test, so that both can be
// compared. A sentence with a wrong checksum is counted and otherwise ignored; even a GGA then
// opens no group.
std::vector<Group> readGroups(const std::string& text, int& goodSentences, int& badSentences) {
    std::vector<Group> groups;
    std::istringstream in(text);
    std::string line;
    goodSentences = badSentences = 0;
    const std::set<std::string> talkers = {"GP", "GL", "GN", "GA", "GQ", "GB", "BD"};
    const std::map<std::string, int> kinds = {{"VTG", 2}, {"GSA", 3}, {"GST", 4}, {"ZDA", 5}, {"HDT", 6}, {"RMC", 7}};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() < 4 || line[0] != '$') continue;
        const std::size_t star = line.find('*');
        // Only lines with exactly two characters after the star are judged. Anything else counts
        // neither as good nor as bad.
        if (star == std::string::npos || star + 3 != line.size()) continue;
        const std::string content = line.substr(1, star - 1);
        // The checksum is the exclusive or of the characters between the dollar sign and the star,
        // written as two hexadecimal digits.
        const bool good =
            static_cast<unsigned>(std::stoul(line.substr(star + 1), nullptr, 16)) == nmeatest::xorChecksum(content);
        (good ? goodSentences : badSentences)++;
        if (!good) continue;
        const auto f = splitFields(content);
        const std::string& name = f[0];
        const std::string talker = name.substr(0, 2), type = name.substr(2);
        if (talkers.count(talker) && type == "GGA") {
            // Fewer than six characters cannot hold hhmmss. The group is opened all the same, so
            // that the sentences after it do not end up in the group before; it is removed at the
            // end.
            if (f[1].size() < 6) {
                groups.push_back({});  // a group without time: not an epoch
                groups.back().ggaTime = "-";
            } else {
                groups.push_back({f[1], {}, {0}});
            }
            continue;
        }
        if (groups.empty()) continue;
        if (talkers.count(talker) && kinds.count(type)) groups.back().blobKinds.insert(kinds.at(type));
        if (type == "GSV") {
            const int inView = std::stoi(f[3]), number = std::stoi(f[2]), total = std::stoi(f[1]);
            // The last message of a GSV set holds only the remainder: with 6 satellites in view,
            // message 2 of 2 holds 2. Without this limit, a signal number sent after the last
            // satellite would be read as the number of another satellite.
            const int held = (number == total && inView % 4) ? inView % 4 : 4;
            for (int i = 0; i < held && 4 + 4 * i < static_cast<int>(f.size()); ++i) {
                int sys = 0, num = 0;
                if (!f[4 + 4 * i].empty() && gsvNumber(name, std::stoi(f[4 + 4 * i]), sys, num))
                    groups.back().sats.insert({sys, num});
            }
        }
    }
    std::erase_if(groups, [](const Group& g) { return g.ggaTime == "-"; });
    return groups;
}

}  // namespace

// Whole logs: one epoch per GGA, the satellites of the group's GSV sentences,
// blobs with the group's sentences in kind order, statistics that add up.
TEST(NmeaConversionRealLogs, EpochsSatellitesAndBlobsFollowTheLog) {
    for (const char* name : {"ublox-zed-f9p-nmea.log", "sirfstarv-nmea.log", "beidou-gb.log", "trimble_nmea.log",
                             "haicom-305N.log", "mt3339.log"}) {
        SCOPED_TRACE(name);
        SKARVELIN_DATA_FILE(path, std::string("nmea/") + name);
        const std::string text = testsupport::readAll(path);
        int good = 0, bad = 0;
        const std::vector<Group> groups = readGroups(text, good, bad);

        ChannelRecord ch;
        ch.noGapFilling = 1;
        ASSERT_TRUE(loadNmeaFile(ch, path.string()));
        // ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(ch.epochs.size(), groups.size());
        const NmeaParser& p = *ch.nmeaParser.get<NmeaParser>();
        EXPECT_EQ(p.checksumErrors, bad);
        // Each kind of sentence has its own row of counts, and together they must account for
        // every good sentence of the log.
        int rowsGood = 0;
        for (const NmeaSentenceStat& row : p.sentenceStats) rowsGood += row.good;
        EXPECT_EQ(rowsGood, good);

        for (std::size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(i);
            const EpochRecord& e = ch.epochs[i];
            EXPECT_EQ(e.satellites().size(), groups[i].sats.size());
            std::set<std::pair<int, int>> sats;
            for (const model::SatEntry& s : e.satellites()) sats.insert({s.system, s.prn});
            EXPECT_EQ(sats, groups[i].sats);
            const std::vector<model::u8> kinds = blobKinds(e);
            // Both sides are compared as vectors: the blob's kinds must appear once each and in
            // rising order, as the set gives them.
            EXPECT_EQ(std::vector<int>(kinds.begin(), kinds.end()),
                      std::vector<int>(groups[i].blobKinds.begin(), groups[i].blobKinds.end()));
            const GgaData g = blobRecord<GgaData>(e, NmeaBlobKind::GGA);
            const std::string& t = groups[i].ggaTime;
            EXPECT_EQ(g.hour, std::stoi(t.substr(0, 2)));
            EXPECT_EQ(g.minute, std::stoi(t.substr(2, 2)));
            // Seconds from the five characters after hhmm (a third decimal is cut).
            const double sec = std::stod(t.substr(4, 5));
            EXPECT_FLOAT_EQ(g.second, static_cast<float>(sec));
            // GPS time of day = UTC + leap seconds (16 s on the 2015 day of
            // the dated log, 18 s for the others, which carry no date).
            const int leap = e.time.year == 2015 ? 16 : 18;
            // The seconds go through float first, as they do in the decoded GGA, so that rounding
            // to milliseconds starts from the same value on both sides.
            const long utcMs = std::lround((std::stoi(t.substr(0, 2)) * 3600 + std::stoi(t.substr(2, 2)) * 60 +
                                            static_cast<double>(static_cast<float>(sec))) *
                                           1000);
            // The remainder brings times that pass midnight through the leap seconds back into the
            // day: 23:59:50 plus 18 s becomes 00:00:08.
            EXPECT_EQ(e.time.msOfDay, (utcMs + leap * 1000) % 86400000);
            if (i > 0) {
                EXPECT_GT(e.filePosition, ch.epochs[i - 1].filePosition);
            }
        }
    }
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long daysFromCivil(long y, long m, long d) {
    y -= m <= 2;
    // Integer division cuts towards zero, so a negative year is first lowered by 399 to reach the
    // era it lies in.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
void civilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes the leap days passed so far out of the day count, so that dividing by 365 gives whole
    // years. On 1970-01-01, 135080 - 92 + 3 = 134991 gives year 369 of its era.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Reads the first six characters only and ignores a fraction: 003956.00 gives 2396.
long secondsOfDay(const std::string& hhmmss) {
    return std::stol(hhmmss.substr(0, 2)) * 3600 + std::stol(hhmmss.substr(2, 2)) * 60 + std::stol(hhmmss.substr(4, 2));
}

// Expects 0 to 86399 seconds. The fraction is appended as text with its point, so it comes back
// exactly as it was read.
std::string hhmmss(long sod, const std::string& fraction) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02ld%02ld%02ld", sod / 3600, sod / 60 % 60, sod % 60);
    return buf + fraction;
}

// Moves every UTC time and date of a u-blox log (GGA, GLL, GST, RMC, ZDA) by
// `offset` seconds, the log's own date being `day` (days since 1970), and
// writes new checksums. ZDA sentences earlier than `zdaFrom` (seconds since
// 1970, moved) are left out.
std::string shiftLog(const std::string& text, long day, long offset, long zdaFrom) {
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t star = line.find('*');
        if (line.empty() || line[0] != '$' || star == std::string::npos) {
            out += line + "\n";
            continue;
        }
        std::vector<std::string> f = splitFields(line.substr(1, star - 1));
        const std::string type = f[0].substr(2);
        // GLL starts with the position and has its time in field 5; the other types handled here
        // have it in field 1.
        const int timeField = type == "GLL" ? 5 : 1;
        if (type == "GGA" || type == "GLL" || type == "GST" || type == "RMC" || type == "ZDA") {
            std::string& t = f[static_cast<std::size_t>(timeField)];
            // Seconds since 1970 after the move. One date is used for every sentence, so the log
            // as recorded must lie within a single UTC day. The time field needs at least hhmmss,
            // as an empty one would make the number conversion throw.
            const long at = day * 86400 + secondsOfDay(t) + offset;
            // Adding a day before the second remainder keeps the time of day from turning
            // negative. The characters after hhmmss are carried over unchanged.
            t = hhmmss((at % 86400 + 86400) % 86400, t.substr(6));
            int y = 0, m = 0, d = 0;
            civilFromDays(at / 86400, y, m, d);
            char buf[16];
            if (type == "RMC") {
                // RMC has its date in one field as ddmmyy, while ZDA has day, month and four-digit
                // year in fields 2 to 4. Both are moved so that the log does not contradict
                // itself.
                std::snprintf(buf, sizeof buf, "%02d%02d%02d", d, m, y % 100);
                f[9] = buf;
            } else if (type == "ZDA") {
                // Skips the sentence altogether: the step that would write it out is at the end of
                // the loop.
                if (at < zdaFrom) continue;
                f[2] = std::to_string(d);
                f[3] = std::to_string(m);
                f[4] = std::to_string(y);
            }
        }
        std::string content = f[0];
        for (std::size_t i = 1; i < f.size(); ++i) content += "," + f[i];
        // Sentences without a time are rebuilt here too, so each sentence gets a checksum that
        // fits its content.
        out += sentence(content) + "\r\n";
    }
    return out;
}

}  // namespace

// A real log moved in time so that it spans midnight: each epoch gets the GPS
// date and time of its GGA (UTC + 18 s in 2019), whether UTC or only GPS time
// crosses midnight and whether the first ZDA comes before or after the day
// change.
TEST(NmeaConversionRealLogs, MovedAcrossMidnightKeepsTheDates) {
    SKARVELIN_DATA_FILE(path, "nmea/ublox-zed-f9p-nmea.log");
    const std::string text = testsupport::readAll(path);
    int good = 0, bad = 0;
    const std::vector<Group> groups = readGroups(text, good, bad);
    ASSERT_EQ(groups.size(), 29u);
    const long logDay = daysFromCivil(2019, 4, 12);                            // the date of its RMC and ZDA sentences
    const long first = logDay * 86400 + secondsOfDay(groups.front().ggaTime);  // 00:39:56 UTC
    struct Case {
        const char* what;
        // The log starts 2396 s after midnight UTC. Moved by -(2396 + 34), it starts at 23:59:26
        // UTC or 23:59:44 GPS, so GPS midnight comes 16 s into it. Moved by -(2396 + 14), it
        // starts at 23:59:46 UTC, which is already 00:00:04 GPS, and UTC midnight comes after 14
        // s.
        long offset;   // s
        // 20 s is later than the day change at 16 s, so the epochs of the first day are all stored
        // before any date is known.
        long zdaFrom;  // s after the first GGA, moved
    };
    const Case cases[] = {
        {"GPS time crosses midnight, UTC does not", -(2396 + 34), 0},
        {"the same, first ZDA after the day change", -(2396 + 34), 20},
        {"UTC crosses midnight, GPS time does not", -(2396 + 14), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // shiftLog wants the ZDA limit as an absolute moved time, so the start of the log and the
        // offset are added to the case's seconds.
        const auto ch = loadText(shiftLog(text, logDay, c.offset, first + c.offset + c.zdaFrom));
        ASSERT_EQ(ch->epochs.size(), groups.size());
        long firstGpsDay = 0;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            SCOPED_TRACE(i);
            const long gps = logDay * 86400 + secondsOfDay(groups[i].ggaTime) + c.offset + 18;
            int y = 0, m = 0, d = 0;
            civilFromDays(gps / 86400, y, m, d);
            if (i == 0) firstGpsDay = gps / 86400;
            const model::EpochTime& t = ch->epochs[i].time;
            // Built from whole seconds, so the GGA times of the log must have no fraction other
            // than zero.
            EXPECT_EQ(t.msOfDay, gps % 86400 * 1000);
            EXPECT_EQ(t.year, y);
            EXPECT_EQ(t.month, m);
            EXPECT_EQ(t.day, d);
            // Days are counted from the first epoch's GPS day. In the last case that day has
            // already begun, so the counter stays 0 although the UTC date changes.
            EXPECT_EQ(t.dayCounter, gps / 86400 - firstGpsDay);
        }
        EXPECT_EQ(ch->firstEpochTime.day, ch->epochs.front().time.day);
        EXPECT_EQ(ch->lastEpochTime.day, ch->epochs.back().time.day);
    }
}
