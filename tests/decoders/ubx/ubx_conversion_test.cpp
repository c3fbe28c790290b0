/*
 * Tests the conversion of UBX logs into a channel's epochs, satellites, signals, blobs and message
 * counters. Real logs go through loadInputFile into a workspace and are compared with figures from
 * convbin or with fields read straight from the log's own payloads. Synthetic logs are built frame
 * by frame around the fixed GPS time kT, written to a temporary file and read by loadUbxFile, so
 * that each expected epoch time is kT plus a small offset. Because the epochs depend on which
 * frames share a time, the order of the frames in a synthetic log is part of the test.
 */
#include "decoders/ubx/ubx_conversion.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/geodesy.h"
#include "model/message_blob.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"
#include "support/test_data.h"
#include "support/ubx_payloads.h"
#include "ubx_test_util.h"

using namespace decoders;
using model::ChannelRecord;
using model::EpochRecord;
using ubxtest::Bytes;

namespace {

// Loads bytes as a UBX log into a fresh channel.
struct Loaded {
    // Held by pointer, so the ChannelRecord keeps its address when a Loaded is returned or moved,
    // and references into it stay good as long as the Loaded lives.
    std::unique_ptr<ChannelRecord> channel = std::make_unique<ChannelRecord>();
    bool ok = false;
};

// Calls loadUbxFile directly, without a workspace, and therefore sets fileSize itself before the
// load. The result of the load is kept in ok and not checked here, so a test that needs a
// successful load has to assert it.
Loaded loadBytes(const Bytes& log) {
    testsupport::TempDir dir;
    const auto path = dir.write("log.ubx", ubxtest::text(log));
    Loaded r;
    r.channel->fileSize = static_cast<model::i64>(log.size());
    r.ok = loadUbxFile(*r.channel, path.string());
    return r;
}

// Takes the route of a real job: the path goes into input slot 0 and loadInputFile is told the
// source type, so the result is found in channels[0]. A failed load is reported by EXPECT and the
// workspace is still returned, which is why callers check the epochs before using them.
std::unique_ptr<model::Workspace> loadDataFile(const std::filesystem::path& path) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    EXPECT_EQ(loadInputFile(*ws, 0, model::SourceType::kUblox), model::ProcessingStatus::kOk);
    return ws;
}

// Gives nullptr when the epoch lacks the satellite, so callers assert the pointer before following
// it. The pointer is good only while the epoch lives. The system is the model's number, not the
// gnssId of the message.
const model::SatEntry* findSat(const EpochRecord& e, int system, int prn) {
    for (const model::SatEntry& s : e.satellites())
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}

// Signals are stored by slot number, so each slot is turned into its code, such as "1C" or "7Q",
// for the comparison. The first match wins, and nullptr means the satellite has no such signal.
const model::SignalEntry* findSignal(const model::SatEntry& s, std::string_view code) {
    for (const model::SignalEntry& g : s.signalSpan())
        if (model::signalCode(g.slot) == code) return &g;
    return nullptr;
}

// GPS week 2100 began on 2020-04-05; T is Wednesday 2020-04-08 11:20:00 GPS.
constexpr std::uint16_t kWeek = 2100;
// Seconds into the GPS week, which starts on Sunday: three days are 259200 s and 11:20:00 is 40800
// s, together 300000 s.
constexpr double kT = 3 * 86400.0 + 40800.0;
// The part of kT that lies within the day, in the unit of EpochTime::msOfDay. An epoch at dt
// seconds after T is expected at this value plus dt * 1000.
constexpr int kMsOfDayT = 40800 * 1000;

// A NAV-PVT of GPS time T + dt seconds (UTC 18 s earlier, same day).
ubxtest::Pvt pvtAt(double dt) {
    ubxtest::Pvt p;
    // Rounded, not cut, because kT + dt may lie just below the whole millisecond as a double. For
    // dt = 0 this is 300000000.
    const long long ms = std::llround((kT + dt) * 1000.0);
    p.iTOW = static_cast<std::uint32_t>(ms);
    // For dt = 0 the second of the day is 40800, less 18 is 40782, which the divisions below split
    // into 11:19:42. The date is fixed, so dt must keep both the GPS and the UTC time within 8
    // April.
    const long long utc = ms % 86400000 / 1000 - 18;
    p.year = 2020;
    p.month = 4;
    p.day = 8;
    p.hour = static_cast<int>(utc / 3600);
    p.minute = static_cast<int>(utc / 60 % 60);
    p.second = static_cast<int>(utc % 60);
    // Latitude and longitude are in units of 1e-7 degree and the height is in millimetres: 48.0
    // and 11.5 degrees, 500 m. NavPvtFields expects these values back.
    p.lat = 480000000;
    p.lon = 115000000;
    p.height = 500000;
    return p;
}

Bytes pvt(double dt) { return ubxtest::navPvt(pvtAt(dt)); }
// Passes the time on in seconds without rounding, unlike pvtAt, so a test can place a receiver
// time between milliseconds. The default is a single measurement, which is where the satellite
// count of 1 in EpochClosing comes from.
Bytes rawx(double dt, std::vector<ubxtest::Meas> meas = {ubxtest::Meas{}}) {
    return ubxtest::rxmRawx(kT + dt, kWeek, meas);
}

Bytes join(std::initializer_list<Bytes> frames) {
    Bytes out;
    for (const Bytes& f : frames) ubxtest::append(out, f);
    return out;
}

}  // namespace

TEST(UbxConversion, RealLogs) {
    struct Case {
        const char* file;
        std::size_t epochs;
        int firstYear, firstMonth, firstDay;
        const char* first;  // hh:mm:ss of the first epoch
        const char* last;
    };
    // A firstYear of 0 and a null first or last leave that check out. In the first log the two
    // times are 653 s apart, which with 654 epochs fits one epoch per second without a gap.
    const Case cases[] = {
        {"ubx/ublox-zed-f9p_hpg1.11.log", 654, 2019, 4, 12, "01:19:22", "01:30:15"},
        {"ubx/ublox-neo-m8t.log", 39, 2018, 10, 25, nullptr, nullptr},
        {"ubx/pygpsdata-RXMRAWX.log", 14, 2024, 8, 13, nullptr, nullptr},
        {"ubx/pygpsdata-MIXED.log", 39, 2020, 10, 23, "11:33:33", nullptr},
        {"ubx/pygpsdata-NAV.log", 1, 0, 0, 0, nullptr, nullptr},
    };
    auto hms = [](const model::EpochTime& t) {
        char b[16];
        // Cuts the milliseconds off: 4762000 ms gives "01:19:22".
        std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.msOfDay / 3600000, t.msOfDay / 60000 % 60,
                      t.msOfDay / 1000 % 60);
        return std::string(b);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testsupport::dataFile(c.file);
        // GTEST_SKIP returns from the whole test, so the logs listed after a missing one are not
        // looked at either.
        if (!path) GTEST_SKIP() << "test data not found: " << c.file;
        auto ws = loadDataFile(*path);
        const ChannelRecord& ch = ws->channels[0];
        // Fatal on a mismatch, since front() and back() below need at least one epoch; the
        // smallest expected count is 1.
        ASSERT_EQ(ch.epochs.size(), c.epochs);
        EXPECT_EQ(ch.sourceType, model::SourceType::kUblox);
        const model::EpochTime& t = ch.epochs.front().time;
        if (c.firstYear) {
            EXPECT_EQ(t.year, c.firstYear);
            EXPECT_EQ(t.month, c.firstMonth);
            EXPECT_EQ(t.day, c.firstDay);
        }
        if (c.first) {
            EXPECT_EQ(hms(t), c.first);
        }
        if (c.last) {
            EXPECT_EQ(hms(ch.epochs.back().time), c.last);
        }
        for (const EpochRecord& e : ch.epochs) EXPECT_TRUE(e.time.valid);
        EXPECT_GT(ch.progressPercent.load(), 99.0f);
        if (ch.epochs.size() >= 2) {
            EXPECT_EQ(ch.firstEpochTime.msOfDay, t.msOfDay);
            EXPECT_EQ(ch.lastEpochTime.msOfDay, ch.epochs.back().time.msOfDay);
        }
    }
}

// Values convbin wrote in its RINEX of the same log (first epoch).
TEST(UbxConversion, FirstEpochOfAnF9pLogAgreesWithConvbin) {
    SKARVELIN_DATA_FILE(path, "ubx/ublox-zed-f9p_hpg1.11.log");
    auto ws = loadDataFile(path);
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_FALSE(ch.epochs.empty());
    const EpochRecord& e = ch.epochs.front();
    EXPECT_EQ(e.positionType, model::PositionType::kNone);  // RXM-RAWX and NAV-CLOCK only

    const model::SatEntry* g10 = findSat(e, model::kSysGps, 10);
    ASSERT_NE(g10, nullptr);
    const model::SignalEntry* l1 = findSignal(*g10, "1C");
    const model::SignalEntry* l2 = findSignal(*g10, "2L");
    ASSERT_NE(l1, nullptr);
    ASSERT_NE(l2, nullptr);
    // The reference values have three decimals, so they may be off by 0.0005 through rounding
    // alone; the tolerance of 0.0006 is just above that.
    EXPECT_NEAR(l1->code, 21454123.201, 0.0006);
    EXPECT_NEAR(l1->phase, 112742187.186, 0.0006);
    EXPECT_NEAR(l1->doppler, 1174.755, 0.0006);
    EXPECT_EQ(l1->snr, 32.0f);
    EXPECT_NEAR(l2->code, 21454131.034, 0.0006);

    const model::SatEntry* e12 = findSat(e, model::kSysGalileo, 12);
    ASSERT_NE(e12, nullptr);
    const model::SignalEntry* e5b = findSignal(*e12, "7Q");
    ASSERT_NE(e5b, nullptr);
    EXPECT_NEAR(e5b->code, 21037611.011, 0.0006);
    EXPECT_NEAR(e5b->doppler, -610.950, 0.0006);
    EXPECT_EQ(e5b->snr, 32.0f);
    EXPECT_TRUE(ch.signalPresent(model::kSysGalileo, 61));  // E5b Q

    // Every epoch's blob: RXM-RAWX with its measurements, NAV-CLOCK.
    for (const EpochRecord& ep : ch.epochs) {
        // The cursor steps from record to record with the sizes that ubxBlobRecordSize reports.
        // The loop stops whenever next() gives nothing, so the status is checked afterwards to
        // tell the regular end of the blob from a walk that broke off.
        model::BlobCursor cursor(ep.blobBytes(), &ubxBlobRecordSize);
        std::vector<int> kinds;
        while (auto item = cursor.next()) kinds.push_back(item->kind);
        EXPECT_EQ(cursor.status(), model::BlobCursor::Status::kEnd);
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.front(), static_cast<int>(UbxBlobKind::RxmRawx));
    }
    EXPECT_TRUE(ch.dataTypePresent(model::DataType::kUbxMessages));
    EXPECT_TRUE(ch.dataTypePresent(model::DataType::kUbxRxmRawx));
    EXPECT_TRUE(ch.dataTypePresent(model::DataType::kUbxNavClock));
    EXPECT_FALSE(ch.dataTypePresent(model::DataType::kUbxNavPvt));
    // Counted per class and id.
    bool sawRawx = false;
    // The good count equals the number of epochs RealLogs expects of this log, one RXM-RAWX for
    // each. sawRawx is needed because the loop would also pass if there were no such counter at
    // all.
    for (const model::MsgCounterUbx& c : ch.ubxCounters)
        if (c.messageClass == 0x02 && c.messageId == 0x15) {
            sawRawx = true;
            EXPECT_EQ(c.good, 654u);
            EXPECT_EQ(c.bad, 0u);
        }
    EXPECT_TRUE(sawRawx);
}

// NAV-PVT values checked against the message itself and its neighbours.
TEST(UbxConversion, NavPvtOfARealLog) {
    SKARVELIN_DATA_FILE(path, "ubx/pygpsdata-MIXED.log");
    const std::string log = testsupport::readAll(path);
    // Class 0x01 holds the navigation messages: id 0x07 is NAV-PVT and id 0x01 is NAV-POSECEF, the
    // receiver's own earth-centred position. They are taken from the raw log, independently of the
    // conversion under test.
    const auto pvts = testsupport::ubxPayloads(log, 0x01, 0x07);
    const auto ecefs = testsupport::ubxPayloads(log, 0x01, 0x01);
    auto ws = loadDataFile(path);
    const ChannelRecord& ch = ws->channels[0];
    // The loop below pairs payload i with epoch i, which holds only if each NAV-PVT gave exactly
    // one epoch. A mismatch must end the test here, before an index runs out of range.
    ASSERT_EQ(ch.epochs.size(), pvts.size());

    // 11:33:15 UTC with the 18 leap seconds of 2020 is iTOW 473613000's 11:33:33.
    EXPECT_EQ(ch.epochs.front().time.msOfDay, (11 * 3600 + 33 * 60 + 33) * 1000);

    int ecefCompared = 0;
    for (std::size_t i = 0; i < pvts.size(); ++i) {
        const auto& p = pvts[i].bytes;
        const EpochRecord& e = ch.epochs[i];
        std::uint32_t iTOW;
        // The payload is a plain byte array, so fields are copied out instead of read through a
        // cast pointer, which could be misaligned. The copy takes the bytes as they are and thus
        // expects a little-endian host, as UBX is little-endian.
        std::memcpy(&iTOW, p.data(), 4);
        const int utcSod = p[8] * 3600 + p[9] * 60 + p[10];
        // iTOW counts from the start of the week, so the remainder by a day is the time of day:
        // 473613000 less five days is 41613000 ms, or 11:33:33.
        EXPECT_EQ(e.time.msOfDay, static_cast<int>(iTOW % 86400000));
        // Compared modulo a day because adding the leap seconds can carry a UTC time past
        // midnight: 23:59:50 plus 18 s is 00:00:08.
        EXPECT_EQ((utcSod + 18) % 86400, e.time.msOfDay / 1000 % 86400);
        std::int32_t velN, velE, gSpeed;
        std::memcpy(&velN, p.data() + 48, 4);
        std::memcpy(&velE, p.data() + 52, 4);
        std::memcpy(&gSpeed, p.data() + 60, 4);
        // gSpeed is in mm/s and the record in m/s, so the tolerance is 2 mm/s.
        EXPECT_NEAR(e.velocityHorizontal, gSpeed / 1000.0, 0.002);
        if (!(e.flags & model::EpochFlags::kPosition)) continue;
        EXPECT_EQ(e.positionType, model::PositionType::kSingle);
        // The two messages are matched by iTOW and not by index, as the log need not hold one
        // NAV-POSECEF for each NAV-PVT.
        for (const auto& q : ecefs) {
            std::uint32_t t;
            std::memcpy(&t, q.bytes.data(), 4);
            if (t != iTOW) continue;
            std::int32_t xyz[3];
            std::memcpy(xyz, q.bytes.data() + 4, 12);
            // NAV-POSECEF gives centimetres, hence the division by 100. The tolerance of 2 cm
            // leaves room for the rounding in both messages, since the epoch's own position was
            // computed from latitude, longitude and height.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(e.ecef[k], xyz[k] / 100.0, 0.02) << k;
            ++ecefCompared;
        }
    }
    // Without this the test would pass even if no pair had matched and no position had been
    // compared.
    EXPECT_GT(ecefCompared, 10);
}

TEST(UbxConversion, EpochClosing) {
    struct Want {
        double dt;  // s after T
        int positionType;
        int sats;
    };
    struct Case {
        const char* what;
        Bytes log;
        std::vector<Want> epochs;
    };
    const int kPos = model::PositionType::kSingle, kNone = model::PositionType::kNone;
    // Frames of one time share an epoch whichever comes first, and a frame of another time starts
    // the next. A missing NAV-PVT therefore leaves an epoch with kNone and its satellite, a
    // missing RXM-RAWX one with a position and no satellites. The last epoch has no successor to
    // close it and must still appear at the end of the file. The cases of RXM-RAWX alone test the
    // timing: with a known step the time goes to the grid, while a single message keeps its
    // millisecond.
    const Case cases[] = {
        {"NAV-PVT then RXM-RAWX",
         join({pvt(0), rawx(0), pvt(1), rawx(1), pvt(2), rawx(2)}),
         {{0, kPos, 1}, {1, kPos, 1}, {2, kPos, 1}}},
        {"RXM-RAWX then NAV-PVT",
         join({rawx(0), pvt(0), rawx(1), pvt(1), rawx(2), pvt(2)}),
         {{0, kPos, 1}, {1, kPos, 1}, {2, kPos, 1}}},
        {"a NAV-PVT missing",
         join({pvt(0), rawx(0), rawx(1), pvt(2), rawx(2), pvt(3), rawx(3)}),
         {{0, kPos, 1}, {1, kNone, 1}, {2, kPos, 1}, {3, kPos, 1}}},
        {"an RXM-RAWX missing",
         join({pvt(0), rawx(0), pvt(1), pvt(2), rawx(2), pvt(3), rawx(3)}),
         {{0, kPos, 1}, {1, kPos, 0}, {2, kPos, 1}, {3, kPos, 1}}},
        {"a NAV-PVT missing, RXM-RAWX first",
         join({rawx(0), pvt(0), rawx(1), rawx(2), pvt(2), rawx(3), pvt(3)}),
         {{0, kPos, 1}, {1, kNone, 1}, {2, kPos, 1}, {3, kPos, 1}}},
        {"an RXM-RAWX missing, RXM-RAWX first",
         join({rawx(0), pvt(0), pvt(1), rawx(2), pvt(2), rawx(3), pvt(3)}),
         {{0, kPos, 1}, {1, kPos, 0}, {2, kPos, 1}, {3, kPos, 1}}},
        {"NAV-CLOCK joins",
         join({pvt(0), ubxtest::navClock(0), rawx(0), pvt(1), rawx(1), ubxtest::navClock(1)}),
         {{0, kPos, 1}, {1, kPos, 1}}},
        {"RXM-RAWX alone at 1 Hz",
         join({rawx(0.0004), rawx(0.9996), rawx(2.0001)}),
         {{0, kNone, 1}, {1, kNone, 1}, {2, kNone, 1}}},
        // The step first measured across the gap is twice the true one;
        // the next pair of RXM-RAWX corrects it before the odd second is timed.
        {"RXM-RAWX alone, the second missing",
         join({rawx(0.0004), rawx(2.0004), rawx(3.0004), rawx(4.0004)}),
         {{0, kNone, 1}, {2, kNone, 1}, {3, kNone, 1}, {4, kNone, 1}}},
        // A receiver clock 1.4 ms ahead drifting slowly: every epoch on the
        // 100 ms grid, the first once the second gives the step.
        {"RXM-RAWX at 10 Hz",
         join({rawx(0.0014), rawx(0.1014001), rawx(0.2014002), rawx(0.3014003)}),
         {{0, kNone, 1}, {0.1, kNone, 1}, {0.2, kNone, 1}, {0.3, kNone, 1}}},
        // Whole tenths whose doubles lie just below the millisecond.
        {"RXM-RAWX at 10 Hz without offset",
         join({rawx(0.1), rawx(0.2), rawx(0.3), rawx(0.7), rawx(0.8)}),
         {{0.1, kNone, 1}, {0.2, kNone, 1}, {0.3, kNone, 1}, {0.7, kNone, 1}, {0.8, kNone, 1}}},
        {"one RXM-RAWX: to the millisecond", join({rawx(0.0014)}), {{0.001, kNone, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded r = loadBytes(c.log);
        ASSERT_TRUE(r.ok);
        const ChannelRecord& ch = *r.channel;
        ASSERT_EQ(ch.epochs.size(), c.epochs.size());
        for (std::size_t i = 0; i < c.epochs.size(); ++i) {
            SCOPED_TRACE(i);
            const EpochRecord& e = ch.epochs[i];
            // The wanted offset is rounded to whole milliseconds, so 0.1 s after T means 40800100
            // exactly. No tolerance is given: an epoch one millisecond off its grid fails.
            EXPECT_EQ(e.time.msOfDay, kMsOfDayT + std::lround(c.epochs[i].dt * 1000));
            EXPECT_EQ(e.time.year, 2020);
            EXPECT_EQ(e.time.month, 4);
            EXPECT_EQ(e.time.day, 8);
            EXPECT_EQ(e.positionType, c.epochs[i].positionType);
            EXPECT_EQ(e.satCount, c.epochs[i].sats);
        }
    }
}

// Epochs among false starts announcing the longest frame under the class
// and id of RXM-RAWX: at the start, right behind one, inside their spans
// (also behind a run longer than the reader's room) and at the very end.
// Every epoch is decoded; each false start whose span ends in the file is
// counted as a bad RXM-RAWX. False starts under ever other class and id
// each get their own counter, in the order they are met.
TEST(UbxConversion, EpochsAmongFalseStarts) {
    const std::vector<Bytes> frames = {pvt(0), rawx(0), pvt(1), rawx(1), pvt(2), rawx(2), pvt(3), rawx(3)};
    // One entry more than there are frames, as many as there are gaps before, between and behind
    // eight frames.
    const std::vector<std::size_t> runs = {0, 0, 1, 0, 3, 0, 6000, 0, 0};
    const Bytes log = ubxtest::amongFalseStarts(frames, runs);
    // Worked out from the finished log, because whether a false start's span ends inside the file
    // depends on everything that follows it.
    const std::size_t bad = ubxtest::falseStartsEndingWithin(log);
    const Loaded r = loadBytes(log);
    ASSERT_TRUE(r.ok);
    const ChannelRecord& ch = *r.channel;
    ASSERT_EQ(ch.epochs.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ch.epochs[i].time.msOfDay, kMsOfDayT + 1000 * static_cast<int>(i));
        EXPECT_EQ(ch.epochs[i].positionType, model::PositionType::kSingle);
        EXPECT_EQ(ch.epochs[i].satCount, 1);
    }
    const model::MsgCounterUbx* navPvt = nullptr;
    const model::MsgCounterUbx* rxmRawx = nullptr;
    for (const model::MsgCounterUbx& c : ch.ubxCounters) {
        if (c.messageClass == 0x01 && c.messageId == 0x07) navPvt = &c;
        if (c.messageClass == 0x02 && c.messageId == 0x15) rxmRawx = &c;
    }
    ASSERT_TRUE(navPvt && rxmRawx);
    EXPECT_EQ(navPvt->good, 4u);
    EXPECT_EQ(navPvt->bad, 0u);
    EXPECT_EQ(rxmRawx->good, 4u);
    // The false starts carry the class and id of RXM-RAWX, so they share a counter with the four
    // real messages and raise only its bad count.
    EXPECT_EQ(rxmRawx->bad, bad);

    Bytes varied;
    std::vector<std::pair<int, int>> wantKeys;  // class, id of the bad counters, in order
    const std::size_t count = 3000;
    // The length of the finished log, needed before it is built: the loop has to know for each
    // false start whether its announced span will still fit.
    const std::size_t size = count * ubxtest::kFalseStartBytes + pvt(0).size();
    for (std::size_t k = 0; k < count; ++k) {
        // The low byte of k is the class and the rest raises the id, so no pair occurs twice: k =
        // 300 gives class 0x2C and id 0x41. Ids run from 0x40 to 0x4B and never meet the 0x07 of
        // the real NAV-PVT.
        const auto cls = static_cast<std::uint8_t>(k & 0xFF), id = static_cast<std::uint8_t>(0x40 + (k >> 8));
        // Before the append, varied.size() is the offset at which this false start will begin.
        // Those too near the end for their span are left out of wantKeys, as they must not get a
        // counter.
        if (varied.size() + ubxtest::kFalseStartSpan <= size) wantKeys.emplace_back(cls, id);
        ubxtest::append(varied, ubxtest::falseStarts(1, cls, id));
    }
    ubxtest::append(varied, pvt(0));
    const Loaded v = loadBytes(varied);
    const std::vector<model::MsgCounterUbx>& counters = v.channel->ubxCounters;
    // The one extra counter is that of the NAV-PVT, which stands at the end of the log and so
    // comes last.
    ASSERT_EQ(counters.size(), wantKeys.size() + 1);
    for (std::size_t i = 0; i < wantKeys.size(); ++i) {
        const std::pair<int, int> key(counters[i].messageClass, counters[i].messageId);
        EXPECT_EQ(key, wantKeys[i]);
        EXPECT_EQ(counters[i].good, 0u);
        EXPECT_EQ(counters[i].bad, 1u);
    }
    EXPECT_EQ(counters.back().messageClass, 0x01);
    EXPECT_EQ(counters.back().messageId, 0x07);
    EXPECT_EQ(counters.back().good, 1u);
}

// Each block builds its own log from a valid message with a few fields changed, so the blocks do
// not depend on one another.
TEST(UbxConversion, NavPvtFields) {
    {
        // No valid date: the RXM-RAWX of the epoch still times it.
        ubxtest::Pvt p = pvtAt(0);
        p.valid = 0;
        const Loaded r = loadBytes(join({ubxtest::navPvt(p), rawx(0), pvt(1), rawx(1)}));
        ASSERT_EQ(r.channel->epochs.size(), 2u);
        EXPECT_EQ(r.channel->epochs[0].time.msOfDay, kMsOfDayT);
        EXPECT_EQ(r.channel->epochs[0].satCount, 1);
    }
    {
        // A year before 2010 gives no time; without RXM-RAWX nothing is appended.
        ubxtest::Pvt p = pvtAt(0);
        p.year = 2009;
        EXPECT_TRUE(loadBytes(ubxtest::navPvt(p)).channel->epochs.empty());
    }
    {
        // A fix flagged invalidLlh writes no position.
        ubxtest::Pvt p = pvtAt(0);
        p.flags3 = 0x01;
        const Loaded r = loadBytes(ubxtest::navPvt(p));
        ASSERT_EQ(r.channel->epochs.size(), 1u);
        const EpochRecord& e = r.channel->epochs[0];
        // kNoFix differs from the kNone of EpochClosing: a NAV-PVT did arrive and opened the
        // epoch, but it brought no usable position.
        EXPECT_EQ(e.positionType, model::PositionType::kNoFix);
        EXPECT_FALSE(e.flags & model::EpochFlags::kPosition);
        EXPECT_FALSE(r.channel->dataTypePresent(model::DataType::kLatitude));
    }
    {
        // Position, speeds and the ellipsoidal height; velocity squares summed without overflow.
        ubxtest::Pvt p = pvtAt(0);
        // Each square is 1.6e9 and fits a signed 32-bit integer, but their sum of 3.2e9 does not.
        // Its root is 56568.5 mm/s, the 56.5685 m/s expected below.
        p.velN = 40000;
        p.velE = 40000;
        p.velD = -1500;
        p.nano = 250000;
        const Loaded r = loadBytes(ubxtest::navPvt(p));
        ASSERT_EQ(r.channel->epochs.size(), 1u);
        const EpochRecord& e = r.channel->epochs[0];
        EXPECT_EQ(e.positionType, model::PositionType::kSingle);
        EXPECT_NEAR(e.velocityHorizontal, 56.5685, 1e-3);
        // velD counts downwards and its sign is kept, so a climbing receiver has a negative
        // velocityVertical.
        EXPECT_FLOAT_EQ(e.velocityVertical, -1.5f);
        // nano is in nanoseconds: 250000 ns are 0.25 ms.
        EXPECT_FLOAT_EQ(e.clockOffsetMs, 0.25f);
        // The record holds radians, so the angles are turned back into degrees for the comparison.
        EXPECT_NEAR(e.latitude * 180 / M_PI, 48.0, 1e-12);
        EXPECT_NEAR(e.longitude * 180 / M_PI, 11.5, 1e-12);
        EXPECT_FLOAT_EQ(e.height, 500.0f);
        model::GeoVector geo, ecef;
        // The height is given as the double 500.0 because EXPECT_DOUBLE_EQ allows only a few units
        // in the last place; the expected vector has to start from the same latitude, longitude
        // and height as the conversion.
        geo.set(e.latitude, e.longitude, 500.0);
        model::geodeticToEcef(geo, ecef);
        EXPECT_DOUBLE_EQ(e.ecef[0], ecef.x);
        EXPECT_EQ(e.satsUsedTotal, 12);
    }
    {
        // The leap seconds of the date: 17 in June 2016. 23:59:42 UTC is
        // 23:59:59 GPS of the same day (iTOW of Wednesday 1 June 2016).
        ubxtest::Pvt p;
        p.year = 2016;
        p.month = 6;
        p.day = 1;
        p.hour = 23;
        p.minute = 59;
        p.second = 42;
        // 345599000 ms, the last second of Wednesday. The time is chosen so that a wrong leap
        // second count shows in the date: 18 s added to 23:59:42 would give midnight of 2 June.
        p.iTOW = (3 * 86400 + 86399) * 1000u;
        const Loaded r = loadBytes(ubxtest::navPvt(p));
        ASSERT_EQ(r.channel->epochs.size(), 1u);
        const model::EpochTime& t = r.channel->epochs[0].time;
        EXPECT_EQ(t.msOfDay, 86399000);
        EXPECT_EQ(t.day, 1);
        EXPECT_EQ(t.hour, 23);
        EXPECT_EQ(t.minute, 59);
        EXPECT_FLOAT_EQ(t.second, 59.0f);
    }
    {
        // An 84-byte NAV-PVT of older firmware after a full one: the fields
        // it lacks are zero in the blob, not the earlier frame's.
        ubxtest::Pvt full = pvtAt(0);
        full.headVeh = 12345;
        full.magDec = -77;
        full.magAcc = 9;
        ubxtest::Pvt shortPvt = pvtAt(1);
        // Set although length = 84 cuts these fields off, so the zeros expected below differ both
        // from the first frame's values and from this message's own.
        shortPvt.headVeh = 555;
        shortPvt.magDec = 66;
        shortPvt.length = 84;
        const Loaded r = loadBytes(join({ubxtest::navPvt(full), ubxtest::navPvt(shortPvt)}));
        ASSERT_EQ(r.channel->epochs.size(), 2u);
        UbxPvtRecord rec[2];
        for (int i = 0; i < 2; ++i) {
            const auto item = model::findBlobItem(r.channel->epochs[static_cast<std::size_t>(i)].blobBytes(),
                                                  static_cast<model::u8>(UbxBlobKind::NavPvt), &ubxBlobRecordSize);
            ASSERT_TRUE(item);
            ASSERT_TRUE(model::readBlobRecord(item->record, rec[i]));
        }
        EXPECT_EQ(rec[0].headVeh, 12345);
        EXPECT_EQ(rec[0].magDec, -77);
        EXPECT_EQ(rec[0].magAcc, 9);
        EXPECT_EQ(rec[1].headVeh, 0);
        EXPECT_EQ(rec[1].magDec, 0);
        EXPECT_EQ(rec[1].magAcc, 0);
        // iTOW and lat lie within the first 84 bytes and must come through unchanged, which shows
        // that the short frame was really decoded and not replaced by zeros.
        EXPECT_EQ(rec[1].iTOW, shortPvt.iTOW);
        EXPECT_EQ(rec[1].lat, shortPvt.lat);
    }
}

TEST(UbxConversion, RawxMeasurements) {
    using ubxtest::Meas;
    std::vector<Meas> meas;
    auto m = [](std::uint8_t gnss, std::uint8_t sv, std::uint8_t sig, std::uint8_t trk = 0x07) {
        Meas x;
        x.gnssId = gnss;
        x.svId = sv;
        x.sigId = sig;
        x.trkStat = trk;
        // Makes the pseudorange tell which measurement it came from: G05 on sigId 0 gets 20000005,
        // E11 on sigId 6 gets 20002011.6. A value stored under the wrong satellite or signal then
        // shows.
        x.pr = 2.0e7 + gnss * 1000 + sv + sig * 0.1;
        return x;
    };
    meas.push_back(m(0, 20, 3));       // G20 2L
    // Bit 0 of trkStat marks the pseudorange as valid and bit 1 the carrier phase. So 0x01 gives
    // code without phase, 0x02 phase without code, and the default 0x07 has both.
    meas.push_back(m(0, 5, 3, 0x01));  // G05 2L, no phase
    meas.push_back(m(0, 5, 0));        // G05 1C
    meas.push_back(m(6, 255, 0));      // GLONASS slot unknown: skipped
    meas.push_back(m(2, 11, 2));       // Galileo sigId 2: skipped
    meas.push_back(m(5, 3, 0));        // QZSS 3 -> 195
    meas.push_back(m(2, 11, 6));       // E11 E5b Q -> 7Q
    Meas r3 = m(6, 3, 2, 0x02);        // R03 2C, no code
    // freqId is the frequency number plus 7, so 12 stands for +5.
    r3.freqId = 12;                    // frequency number +5
    meas.push_back(r3);
    Meas r4 = m(6, 4, 0);
    r4.freqId = 255;  // unknown: the catalogue's number
    meas.push_back(r4);
    meas.push_back(m(4, 1, 0));  // IMES: skipped
    const Loaded r = loadBytes(join({rawx(0, meas), rawx(1, meas)}));
    ASSERT_EQ(r.channel->epochs.size(), 2u);
    const EpochRecord& e = r.channel->epochs[0];
    // Of the ten measurements three are skipped, and two of the remaining seven belong to G05,
    // which leaves six satellites.
    ASSERT_EQ(e.satCount, 6);
    const auto sats = e.satellites();
    // By system (GPS, GLONASS, QZSS, Galileo) and number.
    const int order[][2] = {{0, 5}, {0, 20}, {1, 3}, {1, 4}, {3, 195}, {4, 11}};
    // The first column is the model's system number, which differs from the gnssId sent: GLONASS
    // goes from 6 to 1, QZSS from 5 to 3 and Galileo from 2 to 4. The expected order is by these
    // numbers, not by arrival.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sats[static_cast<std::size_t>(i)].system, order[i][0]) << i;
        EXPECT_EQ(sats[static_cast<std::size_t>(i)].prn, order[i][1]) << i;
    }
    // G05: two signals in message order; flags from trkStat.
    ASSERT_EQ(sats[0].signalCount, 2);
    EXPECT_EQ(model::signalCode(sats[0].signals[0].slot), "2L");
    EXPECT_EQ(model::signalCode(sats[0].signals[1].slot), "1C");
    // Only code and phase depend on trkStat here; Doppler and signal strength are flagged as
    // present for this signal and for R03 below.
    EXPECT_EQ(sats[0].signals[0].flags,
              model::SignalFlags::kCode | model::SignalFlags::kDoppler | model::SignalFlags::kSnr);
    EXPECT_DOUBLE_EQ(sats[0].signals[1].code, 2.0e7 + 5);
    EXPECT_EQ(sats[0].gloFreq, model::kGloFreqUnknown);
    EXPECT_EQ(sats[2].gloFreq, 5);
    EXPECT_EQ(sats[2].signals[0].flags,
              model::SignalFlags::kPhase | model::SignalFlags::kDoppler | model::SignalFlags::kSnr);
    EXPECT_EQ(sats[3].gloFreq, model::gloFreqNumber(4));
    EXPECT_EQ(model::signalCode(sats[5].signals[0].slot), "7Q");
    // Satellites are counted, not signals: G05 has two signals but adds one. The GLONASS
    // measurement with an unknown slot is not in the count of 2.
    EXPECT_EQ(e.satsTracked[model::kSysGps], 2);
    EXPECT_EQ(e.satsTracked[model::kSysGlonass], 2);

    // numMeas beyond the payload: only the measurements the frame holds.
    const Loaded c = loadBytes(ubxtest::rxmRawx(kT, kWeek, {m(0, 7, 0), m(0, 8, 0)}, 5));
    ASSERT_EQ(c.channel->epochs.size(), 1u);
    EXPECT_EQ(c.channel->epochs[0].satCount, 2);
    const auto item = model::findBlobItem(c.channel->epochs[0].blobBytes(),
                                          static_cast<model::u8>(UbxBlobKind::RxmRawx), &ubxBlobRecordSize);
    ASSERT_TRUE(item);
    // A header of 16 bytes and 32 for each measurement: 80 bytes for the two present, not the 176
    // that the announced five would take.
    EXPECT_EQ(item->record.size(), 16u + 2 * 32u);
}

TEST(UbxConversion, MissingFileAndReset) {
    ChannelRecord ch;
    EXPECT_FALSE(loadUbxFile(ch, ""));
    EXPECT_FALSE(loadUbxFile(ch, "/nonexistent/none.ubx"));
    const Loaded r = loadBytes(join({rawx(0), rawx(1)}));
    ChannelRecord& c = *r.channel;
    // Learned from the two RXM-RAWX one second apart. Checked before the reset, so that the -1
    // expected afterwards, which stands for not known, is seen to be a change.
    EXPECT_DOUBLE_EQ(c.ubxEpochStep, 1.0);
    c.ubxDumpMode = 1;
    c.reset();
    EXPECT_EQ(c.ubxEpochStep, -1);
    EXPECT_EQ(c.ubxPrevTime, -1);
    EXPECT_EQ(c.ubxPendingMask, 0u);
    EXPECT_FALSE(c.ubxReader);
    EXPECT_EQ(c.ubxDumpMode, 1);  // kept by the reset
}
