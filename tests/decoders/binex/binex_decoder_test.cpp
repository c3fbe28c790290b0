/*
 * Checks the BINEX decoder for live streams, from raw bytes to the messages on the hub. Record
 * bytes go into the front end in one block or in pieces, the front end posts to a hub, and a
 * recorder set as the hub's sink copies each post for comparison. A record gives a header post,
 * followed by an epoch post if it is an observation record that decodes completely. Two tests take
 * other ways in: one feeds a hub that opened its own BINEX decoder, the other calls the client
 * that makes the posts.
 */
#include "decoders/binex/binex_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "binex_test_cases.h"
#include "decoders/stream/decoder_hub.h"
#include "platform/message_sink.h"
#include "support/binex_writer.h"
#include "support/stdout_capture.h"

namespace {

using decoders::BinexObsEpoch;
using decoders::BinexRecordHeader;
using testsupport::Bytes;

// A copy of one hub message, kept by value because the message's pointers are not to be used after
// the callback.
struct Post {
    std::int32_t kind = 0;
    bool good = false;
    BinexRecordHeader header;  // of the post's record
    std::optional<BinexObsEpoch> epoch;
    // The post came as a BinexPost alone under {kind, 142, 15}, its record
    // of the kind's type (a header post's record being its header).
    bool typedAgrees = false;
};

// Tests that a message carries a BINEX post and nothing else, and that its kind fits the type of
// its record.
bool typedAgrees(const decoders::HubMessage& m) {
    const decoders::BinexPost* typed = m.binex;
    if (typed == nullptr || m.rtcm != nullptr || m.greis != nullptr || typed->header == nullptr) return false;
    // The comparison covers the whole triple, so the kinds of the other protocols have to be at
    // their defaults.
    if (m.kinds != decoders::MessageKindTriple{.binex = typed->kind}) return false;
    // Compares the pointers, not the contents: the record of a header post must be the very header
    // object the post names.
    if (const auto* header = std::get_if<const BinexRecordHeader*>(&typed->record))
        return typed->kind == decoders::BinexKind::kRecordHeader && *header == typed->header;
    const auto* epoch = std::get_if<const BinexObsEpoch*>(&typed->record);
    return typed->kind == decoders::BinexKind::kObsEpoch && epoch != nullptr && *epoch != nullptr;
}

// Copies every BINEX post while it is valid.
class Recorder : public decoders::IMessageSink {
public:
    void onMessage(const decoders::HubMessage& m) override {
        Post p;
        p.kind = m.kinds.binex;
        p.good = m.good;
        // Has to run inside the callback, since it follows the message's own pointers; on a later
        // copy the identity of header and record could no longer be tested.
        p.typedAgrees = typedAgrees(m);
        if (const decoders::BinexPost* typed = m.binex) {
            if (typed->header != nullptr) p.header = *typed->header;
            // The variant may hold a header or a null epoch pointer; in both cases the copy's
            // epoch stays empty, which is what epochs() filters by.
            if (const auto* epoch = std::get_if<const BinexObsEpoch*>(&typed->record); epoch && *epoch)
                p.epoch = **epoch;
        }
        posts.push_back(std::move(p));
    }
    std::vector<Post> posts;
};

// A BINEX front end posting to a hub.
struct Stream {
    decoders::DecoderHub hub;
    Recorder recorder;
    // Declared after the hub it refers to, so it is destroyed first. The hub is given the
    // recorder's address, so a Stream must stay where it was built and not be copied.
    decoders::BinexUDecoder frontEnd{hub};

    Stream() { hub.setMessageSink(&recorder); }
    // Puts the bytes in pieces of `piece` bytes (0: one block).
    void feed(const Bytes& bytes, std::size_t piece = 0) {
        // With empty input the piece size stays 0, but then the loop below does not run at all and
        // so cannot hang.
        if (piece == 0) piece = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); i += piece)
            frontEnd.decode(std::span(bytes).subspan(i, std::min(piece, bytes.size() - i)));
    }
    // Returns copies of the epoch posts in their order of arrival, leaving out the header posts.
    std::vector<Post> epochs() const {
        std::vector<Post> out;
        for (const Post& p : recorder.posts)
            if (p.epoch) out.push_back(p);
        return out;
    }
};

TEST(BinexStreamDecoder, EpochCasesGiveTheFileConversionsValues) {
    for (const binextest::EpochCase& c : binextest::epochCases()) {
        for (bool big : {true, false}) {
            for (bool reversible : {false, true}) {
                SCOPED_TRACE(c.name + (big ? " big-endian" : " little-endian") + (reversible ? " reversible" : ""));
                Stream s;
                s.feed(testsupport::binexRecord(0x7F, testsupport::binexObsBody(c.epoch, big), {big, reversible}));
                // Two posts for one record: the header at index 0, the epoch at index 1.
                ASSERT_EQ(s.recorder.posts.size(), 2u);
                EXPECT_EQ(s.recorder.posts[0].kind, 0);
                EXPECT_TRUE(s.recorder.posts[0].good);
                EXPECT_EQ(s.recorder.posts[0].header.recordId, 0x7F);
                EXPECT_EQ(s.recorder.posts[0].header.subrecordId, 0x05);
                // The epoch comes after its record's header and names it.
                EXPECT_TRUE(s.recorder.posts[0].typedAgrees);
                EXPECT_TRUE(s.recorder.posts[1].typedAgrees);
                EXPECT_EQ(s.recorder.posts[1].header.recordId, 0x7F);
                EXPECT_EQ(s.recorder.posts[1].header.subrecordId, 0x05);
                ASSERT_TRUE(s.recorder.posts[1].epoch);
                const BinexObsEpoch& e = *s.recorder.posts[1].epoch;
                EXPECT_EQ(e.minutes, c.epoch.minutes);
                EXPECT_EQ(e.milliseconds, c.epoch.milliseconds);
                ASSERT_EQ(e.satCount, c.epoch.sats.size());
                for (std::size_t i = 0; i < c.epoch.sats.size(); ++i) {
                    const auto& w = c.epoch.sats[i];
                    const auto& sat = e.satellites[i];
                    EXPECT_EQ(sat.id, w.id);
                    EXPECT_EQ(sat.system, w.system);
                    // The decoded flag is the inverse of the bit in the record: a set bit gives 0.
                    EXPECT_EQ(sat.flag, w.systemBit7 ? 0 : 1);
                    ASSERT_EQ(sat.obsCount, w.obs.size());
                    // Begins anew with each satellite, because the shorter pseudorange forms refer
                    // to the satellite's first observable.
                    double base = 0;
                    for (std::size_t j = 0; j < w.obs.size(); ++j) {
                        const binextest::ExpectedObs x = binextest::expectedObs(w.obs[j], base);
                        const auto& v = sat.values[j];
                        EXPECT_DOUBLE_EQ(v.pseudorange, x.pseudorange);
                        // The stream keeps the phase as stored, in metres and relative to the
                        // pseudorange. Only the file conversion adds the pseudorange and divides
                        // by the wavelength.
                        EXPECT_DOUBLE_EQ(v.phase, x.phase);
                        EXPECT_EQ(v.phasePresent != 0, x.phasePresent);
                        // An absent Doppler reads as 0 here and has no separate mark in this
                        // comparison, unlike the phase with its phasePresent.
                        EXPECT_DOUBLE_EQ(v.doppler, x.doppler.value_or(0.0));
                        EXPECT_FLOAT_EQ(v.snr, x.snr);
                        EXPECT_EQ(v.lock, x.lock.value_or(0));
                        // Five places for flag bytes. The low seven bits are kept, 0x80 is set on
                        // each byte that another one follows, and unused places are 0: the flags
                        // 0x04, 0x01 become 0x84, 0x01, 0, 0, 0.
                        for (std::size_t f = 0; f < 5; ++f) {
                            const int expected =
                                f < w.obs[j].flags.size()
                                    ? (w.obs[j].flags[f] & 0x7F) | (f + 1 < w.obs[j].flags.size() ? 0x80 : 0)
                                    : 0;
                            EXPECT_EQ(v.flags[f], expected);
                        }
                    }
                }
            }
        }
    }
}

TEST(BinexStreamDecoder, ClockOffsetAndExtraValue) {
    const auto cases = binextest::epochCases();
    Stream s;
    s.feed(testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[2].epoch)));
    const auto epochs = s.epochs();
    ASSERT_EQ(epochs.size(), 1u);
    const BinexObsEpoch& e = *epochs[0].epoch;
    EXPECT_EQ(e.hasClockOffset, 1);
    // The 24-bit field splits into two high bits and a signed 22-bit offset. In 0xC00123 the high
    // bits are binary 11, or 3, and the rest is 0x123.
    EXPECT_EQ(e.clockOffsetHighBits, 3);  // 0xC00123
    EXPECT_EQ(e.clockOffset, 0x123);
    EXPECT_EQ(e.hasExtra, 1);
    EXPECT_EQ(e.extraFlags, 0x21);
    EXPECT_DOUBLE_EQ(e.extraValue, 1.5);
    // A negative 22-bit offset.
    testsupport::BinexEpochWrite w = cases[0].epoch;
    w.clock = true;
    // 0x3FFFFE has its two high bits clear and bit 21, the sign of the offset, set: 0x3FFFFE -
    // 0x400000 = -2.
    w.clockField = 0x3FFFFE;
    Stream t;
    t.feed(testsupport::binexRecord(0x7F, testsupport::binexObsBody(w)));
    ASSERT_EQ(t.epochs().size(), 1u);
    EXPECT_EQ(t.epochs()[0].epoch->clockOffset, -2);
    EXPECT_EQ(t.epochs()[0].epoch->clockOffsetHighBits, 0);
    EXPECT_EQ(t.epochs()[0].epoch->hasExtra, 0);
}

TEST(BinexStreamDecoder, SplitRecordsAndTheLastRecordOfTheStream) {
    const auto cases = binextest::epochCases();
    Bytes stream = {0x01, 0x02};
    testsupport::appendBytes(stream, testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[2].epoch)));
    // A small record ends the stream: it is decoded although no bytes follow.
    const Bytes site = {0x00, 'A', 'B'};
    testsupport::appendBytes(stream, testsupport::binexRecord(0x00, site, {false, true}));
    // Wherever the pieces end, the posts have to be the same. With pieces of one byte, each field
    // and each checksum is split.
    for (std::size_t piece : {0u, 1u, 7u, 100u}) {
        SCOPED_TRACE(piece);
        Stream s;
        s.feed(stream, piece);
        // Header and epoch of the observation record, then the header of the closing one. The two
        // stray bytes at the start give no post.
        ASSERT_EQ(s.recorder.posts.size(), 3u);
        EXPECT_EQ(s.recorder.posts[0].kind, 0);
        EXPECT_EQ(s.recorder.posts[1].kind, 10);
        EXPECT_EQ(s.recorder.posts[2].kind, 0);
        EXPECT_EQ(s.recorder.posts[2].header.recordId, 0x00);
    }
}

TEST(BinexStreamDecoder, LongBodiesBadChecksumsAndOtherRecords) {
    platform::RecordingMessageSink sink;
    const platform::ScopedMessageSink scoped(sink);
    Bytes stream;
    // A body of 5,000 bytes is already too long and gives no post, not even a header. The
    // 4,999-byte body at the end of the stream is the longest tried here that is still posted.
    Bytes big(5000, 0x33);
    big[0] = 0x05;
    testsupport::appendBytes(stream, testsupport::binexRecord(0x7F, big));  // never decoded
    Bytes bad = testsupport::binexRecord(0x01, Bytes{0x01, 1, 2, 3, 4});
    // Index 4 lies behind the sync byte, the record id, the one-byte length and the subrecord id.
    // The header can thus still be read, and just the checksum no longer fits.
    bad[4] ^= 0x40;  // checksum fails: the header is posted with good false
    testsupport::appendBytes(stream, bad);
    for (std::uint8_t sub : {0x01, 0x02, 0x06})
        testsupport::appendBytes(stream, testsupport::binexRecord(0x01, Bytes{sub, 9, 9}));
    testsupport::appendBytes(stream, testsupport::binexRecord(0x7D, Bytes{0x00, 1}));
    Bytes body4999(4999, 0x44);
    body4999[0] = 0x02;
    testsupport::appendBytes(stream, testsupport::binexRecord(0x7E, body4999));
    // In pieces, byte by byte (the long records wait for their last byte)
    // and in one block.
    for (std::size_t piece : {333u, 1u, 0u}) {
        SCOPED_TRACE(piece);
        Stream s;
        s.feed(stream, piece);
        const auto& p = s.recorder.posts;
        // One post for the damaged record, three for record 0x01, and one each for 0x7D and 0x7E.
        // The records after the oversized and the damaged one are all found again.
        ASSERT_EQ(p.size(), 6u);
        EXPECT_FALSE(p[0].good);
        EXPECT_EQ(p[0].header.recordId, 0x01);
        EXPECT_EQ(p[0].header.good, 0);
        const std::int32_t ids[] = {0x01, 0x01, 0x01, 0x7D, 0x7E};
        const std::uint8_t subs[] = {0x01, 0x02, 0x06, 0x00, 0x02};
        for (std::size_t i = 1; i < p.size(); ++i) {
            EXPECT_EQ(p[i].kind, 0);
            EXPECT_TRUE(p[i].good);
            EXPECT_EQ(p[i].header.recordId, ids[i - 1]);
            EXPECT_EQ(p[i].header.subrecordId, subs[i - 1]);
        }
    }
    // Neither an oversized body nor a wrong checksum is told to the user; the sink stays empty.
    EXPECT_TRUE(sink.messages().empty());
}

// A restart drops a record still waiting for its bytes: the next stream's
// first record, shorter than the dropped one, is posted as soon as it is in.
TEST(BinexStreamDecoder, RestartDropsARecordWaitingForItsBytes) {
    Bytes body4999(4999, 0x44);
    body4999[0] = 0x02;
    const Bytes waiting = testsupport::binexRecord(0x7E, body4999);
    const Bytes site = testsupport::binexRecord(0x00, Bytes{0x00, 'A', 'B'});
    for (std::size_t piece : {1u, 0u}) {
        SCOPED_TRACE(piece);
        Stream s;
        // The first 100 bytes hold the framing and the start of the body, so the decoder knows the
        // length and waits for about 4,900 more.
        s.feed(Bytes(waiting.begin(), waiting.begin() + 100), piece);
        // Without this the short record would be taken as part of the waiting body, and nothing
        // would be posted.
        s.frontEnd.restart();
        s.feed(site, piece);
        ASSERT_EQ(s.recorder.posts.size(), 1u);
        EXPECT_TRUE(s.recorder.posts[0].good);
        EXPECT_EQ(s.recorder.posts[0].header.recordId, 0x00);
    }
}

TEST(BinexStreamDecoder, CutEpochsPostTheHeaderOnly) {
    const auto cases = binextest::epochCases();
    const Bytes full = testsupport::binexObsBody(cases[2].epoch);
    // Every cut of the body, one record after another in one stream.
    Stream s;
    // The cut bodies are framed with a matching length and checksum, so their headers are good and
    // only the epoch is refused. As all go into one stream, a refused epoch must not disturb the
    // record after it.
    for (std::size_t cut = 1; cut < full.size(); ++cut)
        s.feed(testsupport::binexRecord(0x7F, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))));
    // Cuts of 1 to size - 1 bytes make size - 1 records, with one header post for each.
    ASSERT_EQ(s.recorder.posts.size(), full.size() - 1);
    for (const Post& p : s.recorder.posts) EXPECT_EQ(p.kind, 0);
}

// Damaged data goes to the message sink, once per stream and kind, and
// nothing to the standard output: two GLONASS satellites numbered 5, a
// satellite id of 0, a system code of 9. A BeiDou observable and an IRNSS
// ephemeris are no damage. A restart starts a new stream.
TEST(BinexStreamDecoder, DamagedDataToldOncePerStreamAndKind) {
    testsupport::BinexEpochWrite w;
    w.sats.push_back({5, 1, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});
    w.sats.push_back({5, 1, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});
    auto b = binextest::longObs(2, 20000000000ull, 0, 100);
    b.flags = {0x04, 0x01};
    b.doppler = 256;
    w.sats.push_back({7, 4, false, {b}});
    // One satellite with two faults, an id of 0 and a system code of 9; each must lead to its own
    // message.
    w.sats.push_back({0, 9, false, {}});
    const Bytes damaged = testsupport::binexRecord(0x7F, testsupport::binexObsBody(w));
    testsupport::BinexIrnssEphWrite irnss;
    irnss.sat = 3;
    const Bytes ephemeris = testsupport::binexRecord(0x01, testsupport::binexIrnssEphBody(irnss, true));
    platform::RecordingMessageSink sink;
    const platform::ScopedMessageSink scoped(sink);
    testsupport::StdoutCapture out;
    Stream s;
    s.feed(damaged);
    s.feed(ephemeris);
    s.feed(damaged);
    // Damage inside an epoch is reported but does not hold the epoch back: both copies are posted.
    EXPECT_EQ(s.epochs().size(), 2u);
    // The order is part of the check: the doubled GLONASS number is told last although those
    // satellites stand first in the record.
    const std::vector<std::string> told = {"Error: xId out of RANGE [1..255] !", "Error: sysId out of RANGE [1..6] !",
                                           "ALARM Double GLN =5"};
    auto texts = [&sink] {
        std::vector<std::string> t;
        for (const auto& m : sink.messages()) {
            EXPECT_EQ(m.caption, "BINEX");
            EXPECT_EQ(m.icon, platform::MessageIcon::Exclamation);
            t.push_back(m.text);
        }
        return t;
    };
    EXPECT_EQ(texts(), told);
    // The restart also clears the memory of what was told, so the same three messages come a
    // second time.
    s.frontEnd.restart();
    s.feed(damaged);
    std::vector<std::string> twice = told;
    twice.insert(twice.end(), told.begin(), told.end());
    EXPECT_EQ(texts(), twice);
    EXPECT_EQ(out.text(), "");
}

// An IRNSS ephemeris (record 0x01, subrecord 0x07), whole or cut: its
// header is posted, nothing else.
TEST(BinexStreamDecoder, IrnssEphemerisPostsItsHeaderOnly) {
    testsupport::BinexIrnssEphWrite x;
    x.sat = 3;
    x.week = 1234;
    x.tow = 345600;
    x.sqrtA = 6493.5;
    platform::RecordingMessageSink sink;
    const platform::ScopedMessageSink scoped(sink);
    testsupport::StdoutCapture out;
    for (bool big : {true, false}) {
        const Bytes body = testsupport::binexIrnssEphBody(x, big);
        // The complete body and one lacking its last byte must behave alike: one header post and
        // no message about the missing byte.
        for (const Bytes& b : {body, Bytes(body.begin(), body.end() - 1)}) {
            Stream s;
            s.feed(testsupport::binexRecord(0x01, b, {big, false}));
            ASSERT_EQ(s.recorder.posts.size(), 1u);
            EXPECT_EQ(s.recorder.posts[0].header.recordId, 0x01);
            EXPECT_EQ(s.recorder.posts[0].header.subrecordId, 0x07);
        }
    }
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(out.text(), "");
}

TEST(BinexStreamDecoder, JoinsTheHubsDecoderSet) {
    decoders::DecoderHub hub;
    Recorder rec;
    hub.setMessageSink(&rec);
    const std::int32_t streams[1] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Binex)};
    // Here the hub creates its decoder from the list of stream types, in contrast to Stream, which
    // attaches a front end of its own.
    hub.open(nullptr, streams, 1);
    const auto cases = binextest::epochCases();
    const Bytes rec0 = testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[0].epoch));
    decoders::MessageKindTriple kinds;
    EXPECT_TRUE(hub.feed(rec0, &kinds));
    // The feed posts a header of kind 0 and then an epoch of kind 10; what the caller gets back is
    // the kind of the epoch.
    EXPECT_EQ(kinds.binex, 10);
    EXPECT_EQ(kinds.rtcm, decoders::kRtcmKindNone);
    ASSERT_EQ(rec.posts.size(), 2u);
    EXPECT_TRUE(rec.posts[0].typedAgrees);
    EXPECT_TRUE(rec.posts[1].typedAgrees);
    EXPECT_EQ(rec.posts[1].header.recordId, 0x7F);
    decoders::BinexUDecoder front(hub);
    EXPECT_EQ(front.getName(), "Binex decoder");
}

}  // namespace

namespace {

TEST(BinexStreamDecoder, ClientPostsUnderItsKinds) {
    // The header handler posts kind 0 with the good flag it is given; the
    // epoch handler posts kind 10, good, naming the header posted before it.
    decoders::DecoderHub hub;
    Recorder rec;
    hub.setMessageSink(&rec);
    decoders::BinexHubClient client(&hub);
    const BinexRecordHeader header{0x7E, 0x01, 0};
    client.onRecordHeader(&header, false);
    BinexObsEpoch epoch;
    epoch.satCount = 3;
    // The call passes no header, so the client has to supply the one it was given last: 0x7E, as
    // the expected ids below show.
    client.onObsEpoch(&epoch);
    const BinexRecordHeader next{0x7F, 0x05, 1};
    client.onRecordHeader(&next, true);
    const std::int32_t kinds[] = {0, 10, 0};
    // The epoch counts as good although the header before it was posted with false; the flag is
    // not passed on from header to epoch.
    const bool good[] = {false, true, true};
    const std::int32_t recordIds[] = {0x7E, 0x7E, 0x7F};
    ASSERT_EQ(rec.posts.size(), std::size(kinds));
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.posts[i].kind, kinds[i]);
        EXPECT_EQ(rec.posts[i].good, good[i]);
        EXPECT_EQ(rec.posts[i].header.recordId, recordIds[i]);
        EXPECT_TRUE(rec.posts[i].typedAgrees);
    }
    ASSERT_TRUE(rec.posts[1].epoch);
    EXPECT_EQ(rec.posts[1].epoch->satCount, 3);
}

}  // namespace
