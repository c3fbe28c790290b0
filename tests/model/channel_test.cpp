#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/channel.h"
#include "model/message_blob.h"
#include "model/processing_status.h"
#include "model/source_type.h"
#include "model/workspace.h"
#include "model_test_util.h"

using namespace model;

namespace {

// Stand-ins for objects of the higher layers.
struct FakeParser {
    int resets = 0;
    int* destroyed = nullptr;
    ~FakeParser() {
        if (destroyed) ++*destroyed;
    }
};
struct FakeHub {
    int* destroyed = nullptr;
    ~FakeHub() {
        if (destroyed) ++*destroyed;
    }
};

void expectEmpty(const ChannelRecord& c) {
    EXPECT_EQ(channelEpochCount(c), 0u);
    EXPECT_EQ(c.keepGoing.load(), 1);
    EXPECT_EQ(c.dateSeedValid, 1);
    EXPECT_EQ(c.rtcmEpochMs, -1);
    EXPECT_EQ(c.ubxPrevTime, -1);
    EXPECT_EQ(c.ubxEpochStep, -1);
    EXPECT_EQ(c.station.stationId, -1);
    EXPECT_EQ(c.station.physicalStationId, -1);
    EXPECT_TRUE(c.station.arpHistory.empty());
    EXPECT_EQ(c.hubOpen, 0);
    EXPECT_EQ(c.intervalMs, 0);
    EXPECT_EQ(c.dayRollovers, 0);
    EXPECT_EQ(c.missedEpochs, 0);
    EXPECT_EQ(c.positionTypeCount(PositionType::kNone), 0);
    EXPECT_FALSE(c.satPresent(kSysGps, 5));
    EXPECT_FALSE(c.signalPresent(kSysGps, 1));
    EXPECT_FALSE(c.dataTypePresent(0));
    EXPECT_FALSE(c.lastAppendedTime.valid);
    EXPECT_EQ(fixedText(c.receiverType), "");
    EXPECT_TRUE(c.rtcmCounters.empty());
    EXPECT_FALSE(c.ubxReader);
    EXPECT_EQ(c.pendingEpoch.positionType, PositionType::kNone);
}

}  // namespace

TEST(ChannelRecord, StartsEmptyAndResetsToTheSameStateKeepingSettings) {
    ChannelRecord c;
    expectEmpty(c);
    EXPECT_FALSE(c.ephManager);

    int parserGone = 0, hubGone = 0;
    FakeParser& parser = c.nmeaParser.emplace<FakeParser>();
    parser.destroyed = &parserGone;
    u8 keepGoingSeenByHook = 9;
    ASSERT_TRUE(c.nmeaParser.setResetHook<FakeParser>([&](FakeParser& p) {
        ++p.resets;
        keepGoingSeenByHook = c.keepGoing.load();
    }));
    c.decoderHub.emplace<FakeHub>().destroyed = &hubGone;
    c.hubOpen = 1;
    c.settings.XSIG_CHECK = 1;
    c.settings.MATH_MA = 77;

    modeltest::fillChannel(c, modeltest::series(0, 10'000, 1000));
    c.setSatPresent(kSysGps, 5);
    c.setSignalPresent(kSysGps, 1);
    c.setDataTypePresent(0);
    c.station.stationId = 12;
    c.station.arpHistory.push_back({1, 2, 3});
    rtcmCounter(c.rtcmCounters, 1005).good = 4;
    setFixedText(c.receiverType, "SEPT POLARX5");
    c.ubxReader.emplace<int>(5);
    c.rtcmEpochMs = 1234;
    c.pendingEpoch.positionType = 1;

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        c.reset();
        expectEmpty(c);
        EXPECT_EQ(c.settings.XSIG_CHECK, 1u);
        EXPECT_EQ(c.settings.MATH_MA, 77u);
        // The parser had a hook: kept and reset; the hub had none: released once.
        ASSERT_NE(c.nmeaParser.get<FakeParser>(), nullptr);
        EXPECT_EQ(c.nmeaParser.get<FakeParser>()->resets, round + 1);
        EXPECT_FALSE(c.decoderHub);
        EXPECT_EQ(hubGone, 1);
        EXPECT_EQ(parserGone, 0);
        // The converters' stop flag was down while the reset ran.
        EXPECT_EQ(keepGoingSeenByHook, 0);
    }
    c.nmeaParser.release();
    EXPECT_EQ(parserGone, 1);
}

TEST(ChannelRecord, LayerObjectGivesItsObjectOnlyAsItsOwnType) {
    LayerObject place;
    EXPECT_EQ(place.get<int>(), nullptr);
    EXPECT_FALSE(place.setResetHook<int>([](int&) {}));
    place.emplace<int>(42);
    EXPECT_EQ(place.get<double>(), nullptr);
    ASSERT_NE(place.get<int>(), nullptr);
    EXPECT_EQ(*place.get<int>(), 42);
    LayerObject moved = std::move(place);
    EXPECT_FALSE(place);
    EXPECT_EQ(*moved.get<int>(), 42);
}

// An object made elsewhere is taken over as its own type; its reset hook is
// the old object's no more, and nothing adopted leaves the place empty.
TEST(ChannelRecord, LayerObjectAdoptsAnObjectMadeElsewhere) {
    LayerObject place;
    place.emplace<int>(1);
    ASSERT_TRUE(place.setResetHook<int>([](int& v) { v = 0; }));
    double* adopted = place.adopt(std::make_unique<double>(2.5));
    ASSERT_NE(adopted, nullptr);
    EXPECT_EQ(place.get<double>(), adopted);
    EXPECT_EQ(place.get<int>(), nullptr);
    EXPECT_FALSE(place.hasResetHook());
    place.resetForNewProject();  // no hook: the object goes
    EXPECT_FALSE(place);
    place.emplace<int>(3);
    EXPECT_EQ(place.adopt(std::unique_ptr<int>()), nullptr);
    EXPECT_FALSE(place);
    EXPECT_EQ(place.get<int>(), nullptr);
}

TEST(ChannelRecord, PresenceAccessorsRefuseIndicesOutsideTheArrays) {
    struct Case {
        int system, index;
        bool ok;
    };
    ChannelRecord c;
    const Case sats[] = {{0, 0, true}, {7, 254, true}, {0, 255, false}, {8, 1, false}, {-1, 1, false}, {0, -1, false}};
    for (const Case& k : sats) {
        EXPECT_EQ(c.setSatPresent(k.system, k.index), k.ok) << k.system << "/" << k.index;
        EXPECT_EQ(c.satPresent(k.system, k.index), k.ok);
    }
    const Case slots[] = {{0, 1, true}, {7, 76, true}, {0, 77, false}, {0, 0, false}, {8, 1, false}, {255, 255, false}};
    for (const Case& k : slots) {
        EXPECT_EQ(c.setSignalPresent(k.system, k.index), k.ok) << k.system << "/" << k.index;
        EXPECT_EQ(c.signalPresent(k.system, k.index), k.ok);
    }
    EXPECT_TRUE(c.setDataTypePresent(854));
    EXPECT_FALSE(c.setDataTypePresent(855));
    EXPECT_FALSE(c.setDataTypePresent(-1));
    EXPECT_TRUE(c.dataTypePresent(854));
    EXPECT_FALSE(c.dataTypePresent(855));
}

TEST(ChannelRecord, CountersKeepOrderOfFirstAppearance) {
    std::vector<MsgCounterUbx> ubx;
    ubxCounter(ubx, 0x01, 0x07).good += 1;
    ubxCounter(ubx, 0x02, 0x15).bad += 1;
    ubxCounter(ubx, 0x01, 0x07).good += 1;
    ASSERT_EQ(ubx.size(), 2u);
    EXPECT_EQ(ubx[0].good, 2u);
    EXPECT_EQ(ubx[1].messageClass, 0x02);
    std::vector<MsgCounterBinex> binex;
    binexCounter(binex, 0x7f, 5).count++;
    binexCounter(binex, 0x7f, 4).count++;
    binexCounter(binex, 0x7f, 5).count++;
    ASSERT_EQ(binex.size(), 2u);
    EXPECT_EQ(binex[0].count, 2u);
}

TEST(Workspace, CopiesSettingsIntoEveryChannelAndResetsForNewProject) {
    auto ws = std::make_unique<Workspace>();
    ws->settings.XSIG_CHECK = 1;
    ws->copySettingsToChannels();
    for (const ChannelRecord& c : ws->channels) EXPECT_EQ(c.settings.XSIG_CHECK, 1u);
    modeltest::fillChannel(ws->channels[2], modeltest::series(0, 5000, 1000));
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 3));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    ws->navigation.ephemerides.emplace<int>(7);
    ws->navigation.fileCount = 3;
    ws->navigation.orbitsReckoned = true;
    ws->resetForNewProject();
    EXPECT_EQ(channelEpochCount(ws->channels[2]), 0u);
    EXPECT_TRUE(ws->epochIndex.rows().empty());
    EXPECT_EQ(ws->epochIndex.channelCount(), 0);
    EXPECT_EQ(ws->channels[2].settings.XSIG_CHECK, 1u);
    EXPECT_FALSE(ws->navigation.ephemerides);
    EXPECT_EQ(ws->navigation.fileCount, 0u);
    EXPECT_FALSE(ws->navigation.orbitsReckoned);
}

TEST(ProjectRecords, DefaultsAndFixedTexts) {
    GeneralSettings s;
    EXPECT_EQ(s.MP_MOVAVER, 900u);
    EXPECT_EQ(s.MATH_MA, 50u);
    EXPECT_EQ(s.MATH_DERIVATIVE_ORDER, 2);
    EXPECT_EQ(s.XSIG_CHECK, 0u);
    EXPECT_EQ(fixedText(s.TPS_SKIP), "");

    ProcessingJob job;
    EXPECT_EQ(job.inputCount, 0);
    EXPECT_EQ(job.referenceSource, ReferenceSource::kMeanPosition);
    for (int code = 0; code < SourceType::kCount; ++code) EXPECT_TRUE(job.isSourceTypeEnabled(code));
    EXPECT_FALSE(job.isSourceTypeEnabled(21));
    job.sourceTypeEnabled[SourceType::kUblox] = 0;
    resetProcessingJob(job);
    EXPECT_EQ(job.referenceSource, ReferenceSource::kNone);
    EXPECT_TRUE(job.isSourceTypeEnabled(SourceType::kUblox));

    InputEntry in;
    EXPECT_TRUE(setFixedText(in.path, std::string(511, 'a')));
    EXPECT_EQ(in.pathText().size(), 511u);
    EXPECT_FALSE(setFixedText(in.path, std::string(512, 'b')));  // never a cut path
    EXPECT_EQ(in.pathText(), std::string(511, 'a'));
    setFixedTextTruncated(in.channelName, std::string(70, 'c'));
    EXPECT_EQ(in.channelNameText().size(), 63u);
}

TEST(ProjectRecords, StatusTextsAndSourceTypeNames) {
    EXPECT_EQ(processingStatusText(ProcessingStatus::kUnknownFormat), "ERROR! Unknown data format. Skip the file");
    EXPECT_EQ(processingStatusText(ProcessingStatus::kTimeReversed),
              "ERROR! Future data came from the past. Issues with time scale.");
    EXPECT_EQ(processingStatusText(8), "Unknown Error!");
    EXPECT_EQ(processingStatusText(99), "Unknown Error!");
    EXPECT_EQ(processingStatusText(0), "");
    EXPECT_EQ(sourceTypeName(SourceType::kRtcm3), "RTCM3");
    EXPECT_EQ(sourceTypeName(10), "SP3:: SP3");
    EXPECT_EQ(sourceTypeName(16), "CLIMATE_CHAMBER THERMOTRON");
    EXPECT_EQ(sourceTypeName(20), "?");
    EXPECT_EQ(sourceTypeName(21), "?");
    EXPECT_TRUE(isLoadableSourceType(SourceType::kBinex));
    EXPECT_FALSE(isLoadableSourceType(SourceType::kTps));
}

namespace {
// A made-up format: kind 1 carries 4 bytes, kind 2 a count byte and that many
// bytes; anything else is unknown.
std::optional<std::size_t> testSizes(u8 kind, std::span<const u8> record) {
    if (kind == 1) return 4;
    if (kind == 2) return record.empty() ? std::optional<std::size_t>(1) : 1u + record[0];
    return std::nullopt;
}
}  // namespace

TEST(MessageBlob, WalksKnownItemsAndStopsAtUnknownKindsAndOverruns) {
    BlobWriter w;
    const u32 value = 0xA1B2C3D4;
    ASSERT_TRUE(w.addRecord(1, value));
    const u8 var[] = {3, 9, 8, 7};
    ASSERT_TRUE(w.add(2, std::span<const u8>(var)));
    ASSERT_TRUE(w.addRecord(1, u32{5}));
    EpochRecord e;
    w.storeInto(e);
    ASSERT_EQ(e.blobLength, 1 + 4 + 1 + 4 + 1 + 4);

    auto item = findBlobItem(e.blobBytes(), 2, testSizes);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->record.size(), 4u);
    EXPECT_EQ(item->record[3], 7);
    u32 read = 0;
    ASSERT_TRUE(readBlobRecord(findBlobItem(e.blobBytes(), 1, testSizes)->record, read));  // unaligned
    EXPECT_EQ(read, value);

    struct Case {
        std::vector<u8> bytes;
        BlobCursor::Status status;
        int items;
    };
    const Case cases[] = {
        {{}, BlobCursor::Status::kEnd, 0},
        {{1, 0, 0, 0, 0}, BlobCursor::Status::kEnd, 1},
        {{1, 0, 0, 0}, BlobCursor::Status::kTruncated, 0},  // record past the end
        {{2, 200, 1}, BlobCursor::Status::kTruncated, 0},   // count past the end
        {{1, 0, 0, 0, 0, 9, 1}, BlobCursor::Status::kUnknownKind, 1},
    };
    for (const Case& k : cases) {
        BlobCursor cursor(k.bytes, testSizes);
        int n = 0;
        while (cursor.next()) ++n;
        EXPECT_EQ(n, k.items);
        EXPECT_EQ(cursor.status(), k.status);
    }
    EXPECT_FALSE(findBlobItem(std::span<const u8>(cases[3].bytes), 2, testSizes));

    u16 narrow = 0;
    const u8 one[] = {1};
    EXPECT_FALSE(readBlobRecord(std::span<const u8>(one), narrow));
}

TEST(MessageBlob, WriterCapsTheBlobAt65535Bytes) {
    BlobWriter w;
    std::vector<u8> chunk(999, 0x55);
    int added = 0;
    while (w.add(3, std::span<const u8>(chunk))) ++added;
    EXPECT_EQ(added, 65);  // 65 items of 1000 bytes; a 66th would pass 65535
    EXPECT_EQ(w.size(), 65'000u);
    std::vector<u8> rest(534, 1);
    EXPECT_TRUE(w.add(3, std::span<const u8>(rest)));
    EXPECT_EQ(w.size(), 65'535u);
    EXPECT_FALSE(w.add(4, std::span<const u8>{}));
    EpochRecord e;
    w.storeInto(e);
    EXPECT_EQ(e.blobLength, 65'535);
}
