// The decoder hub and the RTCM 3 client: posts, kinds, polling answers,
// lifetime, and the channel's hub.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/decoder_hub.h"
#include "hub_recorder.h"
#include "model/channel.h"
#include "support/bit_writer.h"
#include "support/byte_span.h"
#include "support/test_data.h"

namespace {

using decoders::DecoderHub;
using decoders::MessageKindTriple;
using decoders::RtcmFrameHeader;
using testsupport::byteSpan;
using testsupport::HubRecorder;
using testsupport::RecordedPost;

// The RTCM standard's 1005 example frame (station 2003).
const std::string k1005Example(
    "\xD3\x00\x13\x3E\xD7\xD3\x02\x02\x98\x0E\xDE\xEF\x34\xB4\xBD\x62\xAC\x09\x41\x98\x6F\x33\x36\x0B\x98", 25);

std::string frame1015(unsigned station) {
    testsupport::BitWriter w;
    w.u(12, 1015).u(12, station).u(32, 0xCAFE);
    return w.frame();
}

TEST(DecoderHub, BadCrcPostsOneHeaderWithGoodFalse) {
    std::string bad = k1005Example;
    bad[10] = static_cast<char>(bad[10] ^ 0x04);
    DecoderHub hub;
    testsupport::openRtcmHub(hub);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    MessageKindTriple kinds{0, 0, 0};
    EXPECT_TRUE(hub.feed(byteSpan(bad), &kinds));
    EXPECT_EQ(rec.posts, (std::vector<RecordedPost>{{1, 1005, false, 0}}));
    EXPECT_EQ(kinds, (MessageKindTriple{11, 1, 15}));

    // The post's record is the rejected header itself.
    EXPECT_FALSE(rec.last.good);
    ASSERT_NE(rec.last.header, nullptr);
    EXPECT_EQ(rec.last.record, decoders::RtcmRecord(rec.last.header));
    EXPECT_EQ(rec.last.header->crcGood, 0);
}

TEST(DecoderHub, GoodHeaderOnlyFramePostsItsHeaderAndTellsTheEventSink) {
    const std::string frame = frame1015(4095);
    DecoderHub hub;
    decoders::CheckFlow flow;
    testsupport::openRtcmHub(hub, &flow);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    MessageKindTriple kinds;
    EXPECT_TRUE(hub.feed(byteSpan(frame), &kinds));
    EXPECT_EQ(rec.posts, (std::vector<RecordedPost>{{1, 1015, true, 0}}));  // 1015 carries no station ID
    EXPECT_EQ(flow.messageReady, 1);
    EXPECT_EQ(kinds, (MessageKindTriple{11, 1, 15}));
    EXPECT_TRUE(rec.last.good);
    ASSERT_NE(rec.last.header, nullptr);
    EXPECT_EQ(rec.last.record, decoders::RtcmRecord(rec.last.header));
    EXPECT_EQ(rec.last.header->msgNumber, 1015);

    // A feed that completes nothing posts nothing and answers false; the
    // kinds stay those of the last post.
    MessageKindTriple untouched{5, 6, 7};
    EXPECT_FALSE(hub.feed({}, &untouched));
    EXPECT_EQ(untouched, (MessageKindTriple{11, 1, 15}));
    EXPECT_EQ(rec.posts.size(), 1u);
}

TEST(DecoderHub, EveryPostNamesTheHeaderOfItsFrame) {
    DecoderHub hub;
    testsupport::openRtcmHub(hub);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    MessageKindTriple kinds{3, 3, 99};
    EXPECT_FALSE(hub.feed({}, &kinds));
    EXPECT_EQ(kinds, (MessageKindTriple{11, 142, 15}));  // nothing posted since the open

    EXPECT_TRUE(hub.feed(byteSpan(k1005Example), &kinds));
    EXPECT_EQ(kinds, (MessageKindTriple{11, 16, 15}));
    EXPECT_EQ(rec.posts, (std::vector<RecordedPost>{{1, 1005, true, 2003}, {16, 1005, true, 2003}}));
    ASSERT_NE(rec.last.header, nullptr);
    ASSERT_TRUE(std::holds_alternative<const decoders::Rtcm1005Msg*>(rec.last.record));
    EXPECT_EQ(rec.last.header->msgNumber, 1005);
    EXPECT_EQ(rec.last.header->payloadLength, 19);
    EXPECT_EQ(rec.last.header->stationId, 2003);
    EXPECT_EQ(rec.last.header->crcGood, 1);
}

// Two frames in one feed: both reach the sink, in order.
TEST(DecoderHub, EveryPostOfAFeedReachesTheSinkInOrder) {
    const std::string two = frame1015(1) + std::string("\xD3\x00\x00\x47\xEA\x4B", 6);
    DecoderHub hub;
    testsupport::openRtcmHub(hub);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    hub.feed(byteSpan(two));
    EXPECT_EQ(rec.posts, (std::vector<RecordedPost>{{1, 1015, true, 0}, {1, 1150, true, 0}}));
    ASSERT_NE(rec.last.header, nullptr);
    EXPECT_EQ(rec.last.header->msgNumber, 1150);
}

// The client's handlers called directly post the kinds of the kind table.
TEST(Rtcm3Client, HandlersPostTheirKinds) {
    using C = decoders::RTC3_pureClient;
    static decoders::Rtcm1001Msg m1001;
    static decoders::Rtcm1002Msg m1002;
    static decoders::Rtcm1003Msg m1003;
    static decoders::Rtcm1004Msg m1004;
    static decoders::Rtcm1005Msg m1005;
    static decoders::Rtcm1006Msg m1006;
    static decoders::Rtcm1007Msg m1007;
    static decoders::Rtcm1008Msg m1008;
    static decoders::Rtcm1009Msg m1009;
    static decoders::Rtcm1010Msg m1010;
    static decoders::Rtcm1011Msg m1011;
    static decoders::Rtcm1012Msg m1012;
    static decoders::Rtcm1013Msg m1013;
    static decoders::Rtcm1019Msg m1019;
    static decoders::Rtcm1020Msg m1020;
    static decoders::Rtcm1029Msg m1029;
    static decoders::Rtcm1032Msg m1032;
    static decoders::Rtcm1033Msg m1033;
    static decoders::Rtcm1042Msg m1042;
    static decoders::Rtcm1044Msg m1044;
    static decoders::RtcmGalEphMsg gal;
    static decoders::RtcmSsrOrbitMsg orbit;
    static decoders::RtcmSsrClockMsg clock;
    static decoders::RtcmSsrCombinedMsg combined;
    static decoders::Rtcm1230Msg m1230;
    static decoders::Rtcm4091PositionMsg m4091p;
    static decoders::Rtcm4091TextMsg m4091t;
    static decoders::Rtcm4091Sub101Msg m4091a;
    static decoders::Rtcm4091Sub112Msg m4091b;
    static RtcmFrameHeader header;
    struct Row {
        std::function<void(C&)> call;
        std::int32_t kind;
        decoders::RtcmRecord record;
    };
    const Row rows[] = {
        {[](C& c) { c.onHeader(&header, true); }, 1, &header},
        {[](C& c) { c.onRtcm1001(&m1001, true); }, 8, &m1001},
        {[](C& c) { c.onRtcm1002(&m1002, true); }, 9, &m1002},
        {[](C& c) { c.onRtcm1003(&m1003, true); }, 10, &m1003},
        {[](C& c) { c.onRtcm1004(&m1004, true); }, 11, &m1004},
        {[](C& c) { c.onRtcm1009(&m1009, true); }, 12, &m1009},
        {[](C& c) { c.onRtcm1010(&m1010, true); }, 13, &m1010},
        {[](C& c) { c.onRtcm1011(&m1011, true); }, 14, &m1011},
        {[](C& c) { c.onRtcm1012(&m1012, true); }, 15, &m1012},
        {[](C& c) { c.onRtcm1005(&m1005, true); }, 16, &m1005},
        {[](C& c) { c.onRtcm1006(&m1006, true); }, 17, &m1006},
        {[](C& c) { c.onRtcm1007(&m1007, true); }, 18, &m1007},
        {[](C& c) { c.onRtcm1008(&m1008, true); }, 19, &m1008},
        {[](C& c) { c.onRtcm1013(&m1013, true); }, 20, &m1013},
        {[](C& c) { c.onRtcm1019(&m1019, true); }, 25, &m1019},
        {[](C& c) { c.onRtcm1020(&m1020, true); }, 26, &m1020},
        {[](C& c) { c.onRtcm1029(&m1029, true); }, 35, &m1029},
        {[](C& c) { c.onRtcm1032(&m1032, true); }, 38, &m1032},
        {[](C& c) { c.onRtcm1033(&m1033, true); }, 39, &m1033},
        {[](C& c) { c.onRtcm1042(&m1042, true); }, 4, &m1042},
        {[](C& c) { c.onRtcm1044(&m1044, true); }, 5, &m1044},
        {[](C& c) { c.onRtcm1045(&gal, true); }, 6, &gal},
        {[](C& c) { c.onRtcm1046(&gal, true); }, 7, &gal},
        {[](C& c) { c.onSsrOrbitGps(&orbit, true); }, 45, &orbit},
        {[](C& c) { c.onSsrOrbitGlo(&orbit, true); }, 46, &orbit},
        {[](C& c) { c.onSsrOrbitGal(&orbit, true); }, 96, &orbit},
        {[](C& c) { c.onSsrOrbitQzs(&orbit, true); }, 97, &orbit},
        {[](C& c) { c.onSsrOrbitBds(&orbit, true); }, 99, &orbit},
        {[](C& c) { c.onSsrClockGps(&clock, true); }, 100, &clock},
        {[](C& c) { c.onSsrClockGlo(&clock, true); }, 101, &clock},
        {[](C& c) { c.onSsrClockGal(&clock, true); }, 102, &clock},
        {[](C& c) { c.onSsrClockQzs(&clock, true); }, 103, &clock},
        {[](C& c) { c.onSsrClockBds(&clock, true); }, 105, &clock},
        {[](C& c) { c.onSsrCombinedGps(&combined, 1060, true); }, 112, &combined},
        {[](C& c) { c.onSsrCombinedGlo(&combined, 1066, true); }, 113, &combined},
        {[](C& c) { c.onSsrCombinedGal(&combined, 1243, true); }, 114, &combined},
        {[](C& c) { c.onSsrCombinedQzs(&combined, 1249, true); }, 115, &combined},
        {[](C& c) { c.onSsrCombinedBds(&combined, 1261, true); }, 117, &combined},
        {[](C& c) { c.onRtcm1230(&m1230, true); }, 137, &m1230},
        {[](C& c) { c.on4091_102(&m4091p, true); }, 138, &m4091p},
        {[](C& c) { c.on4091_100(&m4091t, true); }, 139, &m4091t},
        {[](C& c) { c.on4091_101(&m4091a, true); }, 140, &m4091a},
        {[](C& c) { c.on4091_112(&m4091b, true); }, 141, &m4091b},
    };
    DecoderHub hub;
    HubRecorder rec;
    hub.setMessageSink(&rec);
    auto client = std::make_unique<C>(&hub);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        rec.posts.clear();
        row.call(*client);
        ASSERT_EQ(rec.posts.size(), 1u);
        EXPECT_EQ(rec.last.kinds, (MessageKindTriple{11, row.kind, 15}));
        EXPECT_EQ(rec.last.record, row.record);
        EXPECT_EQ(rec.last.header, &header);
        EXPECT_TRUE(rec.last.good);
        EXPECT_TRUE(rec.posts[0].typedAgrees);
    }
    // A header handler with good false passes it on, and the messages after
    // it name that header.
    static RtcmFrameHeader rejected;
    client->onHeader(&rejected, false);
    EXPECT_FALSE(rec.last.good);
    EXPECT_EQ(rec.last.record, decoders::RtcmRecord(&rejected));
    client->onRtcm1005(&m1005, true);
    EXPECT_EQ(rec.last.header, &rejected);
    EXPECT_TRUE(rec.posts.back().typedAgrees);
}

TEST(Rtcm3Client, MsmKindsByMessageNumber) {
    const std::pair<int, int> table[] = {
        {1071, 47}, {1077, 53}, {1081, 54}, {1087, 60}, {1091, 61}, {1097, 67}, {1101, 68},
        {1107, 74}, {1111, 75}, {1117, 81}, {1121, 82}, {1127, 88}, {1131, 2},  {1132, 2},
        {1133, 91}, {1137, 95}, {1070, 2},  {1078, 2},  {1138, 2},  {1230, 2},
    };
    DecoderHub hub;
    HubRecorder rec;
    hub.setMessageSink(&rec);
    auto client = std::make_unique<decoders::RTC3_pureClient>(&hub);
    auto msm = std::make_unique<decoders::RtcmMsmMsg>();
    for (const auto& [number, kind] : table) {
        SCOPED_TRACE(number);
        EXPECT_EQ(decoders::rtcmMsmKind(number), kind);
        msm->msgNumber16 = static_cast<std::uint16_t>(number);
        msm->msgNumber = number;
        client->onMsm(msm.get(), true);
        EXPECT_EQ(rec.last.kinds.rtcm, kind);
    }
}

// Two hubs fed in turn keep their own decoders and streams.
TEST(DecoderHub, TwoHubsFedInterleavedKeepTheirOwnStreams) {
    SKARVELIN_DATA_FILE(pathA, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(pathB, "rtcm3/rtcm3.2.log");
    const std::string a = testsupport::readAll(pathA), b = testsupport::readAll(pathB);
    DecoderHub hubA, hubB;
    testsupport::openRtcmHub(hubA);
    testsupport::openRtcmHub(hubB);
    HubRecorder recA, recB;
    hubA.setMessageSink(&recA);
    hubB.setMessageSink(&recB);
    const std::size_t piece = 997;
    const std::size_t longer = std::max(a.size(), b.size());
    for (std::size_t at = 0; at < longer; at += piece) {
        if (at < a.size()) hubA.feed(byteSpan(std::string_view(a).substr(at, piece)));
        if (at < b.size()) hubB.feed(byteSpan(std::string_view(b).substr(at, piece)));
        if (at == 10 * piece) {
            // A probe's hub made and gone in between leaves both decoding.
            DecoderHub probe;
            decoders::CheckFlowDect detected;
            testsupport::openRtcmHub(probe, &detected);
            probe.feed(byteSpan(k1005Example));
            EXPECT_EQ(detected.messageReady, 1);
        }
    }
    EXPECT_EQ(recA.posts, testsupport::postsInPieces(a, 0));
    EXPECT_EQ(recB.posts, testsupport::postsInPieces(b, 0));
}

TEST(DecoderHub, CloseOpenAndSinks) {
    DecoderHub hub;
    decoders::CheckFlow first;
    testsupport::openRtcmHub(hub, &first);
    const std::string_view example(k1005Example);
    hub.feed(byteSpan(example.substr(0, 10)));  // a frame begun before the close
    hub.close();
    hub.close();  // closing twice is harmless
    EXPECT_FALSE(hub.isOpen());
    MessageKindTriple kinds{0, 0, 0};
    EXPECT_FALSE(hub.feed(byteSpan(example), &kinds));  // a closed hub decodes nothing
    EXPECT_EQ(kinds, (MessageKindTriple{11, 142, 15}));
    EXPECT_EQ(first.messageReady, 0);

    // Reopened with a null event sink: the earlier sink stays; decoding
    // starts afresh (the begun frame is gone).
    testsupport::openRtcmHub(hub, nullptr);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    hub.feed(byteSpan(example.substr(10)));
    EXPECT_TRUE(rec.posts.empty());
    hub.feed(byteSpan(k1005Example));
    EXPECT_EQ(first.messageReady, 1);
    ASSERT_FALSE(rec.posts.empty());
    EXPECT_EQ(rec.posts[0], (RecordedPost{1, 1005, true, 2003}));

    // close drops the message sink too.
    hub.close();
    testsupport::openRtcmHub(hub);
    rec.posts.clear();
    hub.feed(byteSpan(k1005Example));
    EXPECT_TRUE(rec.posts.empty());
}

TEST(DecoderHub, StreamSelectionsThatFeedNothing) {
    const std::int32_t rtcm[3] = {1, 1, 1};
    const std::int32_t unknown[1] = {7};
    struct Case {
        const char* what;
        const std::int32_t* types;
        std::int32_t count;
    };
    const Case cases[] = {
        {"no stream list", nullptr, 1}, {"count 3", rtcm, 3}, {"type 7", unknown, 1}, {"count 0", rtcm, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecoderHub hub;
        hub.open(nullptr, c.types, c.count);
        HubRecorder rec;
        hub.setMessageSink(&rec);
        EXPECT_FALSE(hub.feed(byteSpan(k1005Example)));
        EXPECT_TRUE(rec.posts.empty());
    }
}

// A front end is built when its stream is first selected, and kept: a hub
// opened for RTCM 3 holds no BINEX or GREIS decoder until one is asked for,
// and a reopened RTCM 3 front end still decodes.
TEST(DecoderHub, FrontEndsAreBuiltWhenFirstSelected) {
    using Type = decoders::DecoderStreamType;
    DecoderHub hub;
    EXPECT_FALSE(hub.hasFrontEnd(Type::Rtcm3));
    testsupport::openRtcmHub(hub);
    EXPECT_TRUE(hub.hasFrontEnd(Type::Rtcm3));
    EXPECT_FALSE(hub.hasFrontEnd(Type::Binex));
    EXPECT_FALSE(hub.hasFrontEnd(Type::Greis));
    const std::int32_t greis[1] = {static_cast<std::int32_t>(Type::Greis)};
    hub.open(nullptr, greis, 1);
    EXPECT_TRUE(hub.hasFrontEnd(Type::Greis));
    EXPECT_FALSE(hub.hasFrontEnd(Type::Binex));
    HubRecorder rec;
    hub.setMessageSink(&rec);
    hub.feed(byteSpan(k1005Example));
    EXPECT_TRUE(rec.posts.empty());  // RTCM 3 is not selected now
    testsupport::openRtcmHub(hub);
    hub.setMessageSink(&rec);
    hub.feed(byteSpan(k1005Example));
    ASSERT_FALSE(rec.posts.empty());
    EXPECT_EQ(rec.posts[0], (RecordedPost{1, 1005, true, 2003}));
}

TEST(ChannelHub, OpenedForRtcmAndClosedByTheChannelReset) {
    auto channel = std::make_unique<model::ChannelRecord>();
    DecoderHub& hub = decoders::openChannelRtcmHub(*channel);
    EXPECT_EQ(channel->hubOpen, 1);
    EXPECT_TRUE(hub.isOpen());
    hub.feed(byteSpan(k1005Example));
    decoders::CheckFlow& flow = decoders::channelCheckFlow(*channel);
    EXPECT_EQ(flow.messageReady, 1);

    channel->reset();
    EXPECT_EQ(channel->hubOpen, 0);
    EXPECT_EQ(channel->decoderHub.get<DecoderHub>(), &hub);  // kept, closed
    EXPECT_FALSE(hub.isOpen());
    EXPECT_EQ(flow.messageReady, 0);
    EXPECT_EQ(&decoders::openChannelRtcmHub(*channel), &hub);
    EXPECT_TRUE(hub.isOpen());
}

}  // namespace
