/*
 * Checks how BINEX observation records become the epochs of a channel. Most tests build record
 * bytes with the support writer, store them in a temporary folder and run the input loader on
 * them, then compare the channel's epochs, presence marks and record counters with values computed
 * apart from the decoder or worked by hand. The cut-record test also calls the record decoder
 * directly, with one reader and one working epoch shared by all its calls. The last test checks no
 * conversion: on request it writes seed files for the fuzz targets.
 */
#include "decoders/binex/binex_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "binex_test_cases.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "support/binex_writer.h"
#include "support/stdout_capture.h"
#include "support/test_data.h"

namespace {

using testsupport::Bytes;
namespace Status = model::ProcessingStatus;
namespace SignalFlags = model::SignalFlags;

// Speed of light in m/s. Divided by a carrier frequency it gives the wavelength that turns a phase
// in metres into cycles.
constexpr double kC = 299792458.0;

// Carrier wavelengths (m) of the signals the cases use, from the ICD
// frequencies: GPS L1, L2, L5; Galileo E1, E5a (E5a 1176.45 MHz); GLONASS
// G1 and G2 of channel k; BeiDou B1I.
double wavelength(int system, int slot, int k = 0) {
    // The slot picks the band. GPS slot 1 gives 299792458 / 1575.42e6, about 0.1903 m. For GLONASS
    // the channel shifts the carrier: k = -4 on G1 is 1602.0 - 2.25 = 1599.75 MHz, about 0.1874 m.
    switch (system) {
        case model::kSysGps: return kC / (slot <= 10 ? 1575.42e6 : (slot <= 30 ? 1227.60e6 : 1176.45e6));
        case model::kSysGalileo: return kC / (slot <= 17 ? 1575.42e6 : 1176.45e6);
        case model::kSysGlonass: return kC / (slot <= 17 ? 1602.0e6 + k * 562500.0 : 1246.0e6 + k * 437500.0);
        // One wavelength for all BeiDou slots, which holds as long as the cases carry no BeiDou
        // signal but B1I. A new case on another band needs a slot range here, as GPS has.
        case model::kSysBeidou: return kC / 1561.098e6;
        // A system without a branch gives 0, and the phase check that divides by it then gets no
        // finite value to compare with.
        default: return 0;
    }
}

// Owns the workspace of one load. References taken from channel() point into that workspace, so
// the Loaded object has to outlive them. The status stays at -1 until the loader has returned.
struct Loaded {
    std::unique_ptr<model::Workspace> ws;
    int status = -1;
    model::ChannelRecord& channel() { return ws->channels[0]; }
};

// Writes the bytes to a file in the caller's folder and loads it as input 0, whose data the tests
// then read from channel 0. The result is returned whether or not the load succeeded, so failing
// loads can be examined in the same way.
Loaded loadBytes(const Bytes& bytes, const testsupport::TempDir& dir, const std::string& name = "in.bnx") {
    Loaded l;
    l.ws = std::make_unique<model::Workspace>();
    const auto path = dir.write(name, testsupport::asString(bytes));
    model::setFixedTextTruncated(l.ws->job.inputs[0].path, path.string());
    l.ws->job.inputCount = 1;
    l.status = decoders::loadInputFile(*l.ws, 0, model::SourceType::kBinex);
    return l;
}

// Fills up to 60 bytes and returns longer input unchanged. The filler goes behind the records, so
// their offsets do not move.
Bytes padTo50(Bytes b) {
    // Filler without sync bytes keeps short files above the loader's minimum.
    while (b.size() < 60) b.push_back(0x11);
    return b;
}

// Returns the first entry that matches both system and number, or null. The pointer leads into the
// epoch and is good only as long as the epoch is.
const model::SatEntry* findSat(const model::EpochRecord& e, int system, int prn) {
    for (const model::SatEntry& s : e.satellites())
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}

// Runs each case four times, in both byte orders and both framings. The expected values do not
// depend on either, so a difference between the runs points at the reading of the bytes.
TEST(BinexConversion, EpochCasesBothOrdersForwardAndReversible) {
    for (const binextest::EpochCase& c : binextest::epochCases()) {
        for (bool big : {true, false}) {
            for (bool reversible : {false, true}) {
                SCOPED_TRACE(c.name + (big ? " big-endian" : " little-endian") + (reversible ? " reversible" : ""));
                testsupport::TempDir dir;
                const Bytes body = testsupport::binexObsBody(c.epoch, big);
                // The byte order is given twice, once for the fields of the body and once for the
                // framing of the record. The two must agree, because the reader learns the order
                // from the record.
                auto l = loadBytes(padTo50(testsupport::binexRecord(0x7F, body, {big, reversible})), dir);
                ASSERT_EQ(l.status, Status::kOk);
                model::ChannelRecord& ch = l.channel();
                ASSERT_EQ(ch.epochs.size(), 1u);
                const model::EpochRecord& e = ch.epochs[0];
                EXPECT_EQ(e.time.valid, 1);
                EXPECT_EQ(e.time.year, c.year);
                EXPECT_EQ(e.time.month, c.month);
                EXPECT_EQ(e.time.day, c.day);
                EXPECT_EQ(e.time.hour, c.hour);
                EXPECT_EQ(e.time.minute, c.minute);
                EXPECT_NEAR(e.time.second, c.second, 1e-4);
                // Rounded and not truncated, since the seconds are a double and a product such as
                // 1.001 * 1000 may fall just below the whole number. 12:30:15.5 gives 45,015,500.
                EXPECT_EQ(e.time.msOfDay,
                          static_cast<int>(std::lround((c.hour * 3600 + c.minute * 60 + c.second) * 1000)));
                EXPECT_EQ(e.positionType, model::PositionType::kNone);
                // The loop below indexes both lists with the same i, so unequal sizes must end the
                // test here.
                ASSERT_EQ(e.satCount, c.epoch.sats.size());
                bool anyDoppler = false;
                for (std::size_t i = 0; i < c.epoch.sats.size(); ++i) {
                    const binextest::BinexSatWrite& w = c.epoch.sats[i];
                    const model::SatEntry& s = e.satellites()[i];
                    const int system = decoders::binexSystemToSatSystem(w.system);
                    EXPECT_EQ(s.system, system);
                    EXPECT_EQ(s.prn, w.id);
                    // Zero is a real GLONASS channel. Other systems therefore use 0 only for the
                    // wavelength here, while their entries must hold kGloFreqUnknown.
                    const int k = system == model::kSysGlonass ? model::gloFreqNumber(w.id) : 0;
                    EXPECT_EQ(s.gloFreq, system == model::kSysGlonass ? k : model::kGloFreqUnknown);
                    ASSERT_EQ(s.signalCount, w.obs.size());
                    // Restarts for each satellite: the shorter forms store a pseudorange as a
                    // difference from the satellite's first observable, so nothing may carry over
                    // from the satellite before.
                    double base = 0;
                    for (std::size_t j = 0; j < w.obs.size(); ++j) {
                        const binextest::ExpectedObs x = binextest::expectedObs(w.obs[j], base);
                        const model::SignalEntry& sig = s.signalSpan()[j];
                        const int slot = model::binexSignalSlot(w.obs[j].code, system);
                        // Slot 0 means that the catalogue has no place for the signal. A case with
                        // such a code would make the comparisons below meaningless.
                        ASSERT_NE(slot, 0);
                        EXPECT_EQ(sig.slot, slot);
                        EXPECT_DOUBLE_EQ(sig.code, x.pseudorange);
                        EXPECT_NEAR(sig.snr, x.snr, 1e-5);
                        EXPECT_EQ((sig.flags & SignalFlags::kPhase) != 0, x.phasePresent);
                        if (x.phasePresent) {
                            // The record stores phase minus pseudorange in metres. Adding the
                            // pseudorange back and dividing by the wavelength gives the cycles
                            // kept in the entry.
                            EXPECT_NEAR(sig.phase, (x.phase + x.pseudorange) / wavelength(system, slot, k), 1e-6);
                        }
                        // The flag has to be clear when the record holds no Doppler, so that a
                        // missing value can be told from a measured zero.
                        EXPECT_EQ((sig.flags & SignalFlags::kDoppler) != 0, x.doppler.has_value());
                        if (x.doppler) {
                            EXPECT_DOUBLE_EQ(sig.doppler, *x.doppler);
                            anyDoppler = true;
                        }
                        EXPECT_TRUE(sig.flags & SignalFlags::kCode);
                        EXPECT_TRUE(sig.flags & SignalFlags::kSnr);
                        EXPECT_TRUE(ch.signalPresent(system, slot));
                    }
                    EXPECT_TRUE(ch.satPresent(system, w.id));
                    // The data types for tracked satellites follow one another in the order of the
                    // system numbers, starting with GPS, hence the addition.
                    EXPECT_TRUE(ch.dataTypePresent(model::DataType::kNumGpsTracked + system));
                }
                for (int id : {78, 87, 197, 201, 202, 219}) EXPECT_TRUE(ch.dataTypePresent(id)) << id;
                // Unlike the ids in the line above, this one depends on the content: it is set
                // only if at least one observable of the epoch had a Doppler.
                EXPECT_EQ(ch.dataTypePresent(203), anyDoppler);
                ASSERT_EQ(ch.binexCounters.size(), 1u);
                EXPECT_EQ(ch.binexCounters[0].recordId, 0x7F);
                EXPECT_EQ(ch.binexCounters[0].subrecordId, 0x05);
                EXPECT_EQ(ch.binexCounters[0].count, 1u);
            }
        }
    }
}

TEST(BinexConversion, ValuesOfTheMixedCase) {
    // Worked by hand from the raw fields: the pseudorange of 22,345,678.901 m
    // needs 35 bits of millimetres; SNR byte 100 with e = 2 is 40.0 dB-Hz.
    const auto cases = binextest::epochCases();
    // Uses the default framing and literal numbers, so an error made alike in expectedObs and in
    // the decoder would still show up here.
    testsupport::TempDir dir;
    auto l = loadBytes(padTo50(testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[2].epoch))), dir);
    ASSERT_EQ(l.channel().epochs.size(), 1u);
    const model::EpochRecord& e = l.channel().epochs[0];
    const model::SatEntry* g12 = findSat(e, model::kSysGps, 12);
    ASSERT_NE(g12, nullptr);
    const auto sig = g12->signalSpan();
    // The pseudorange is 22,345,678,901 mm. That is above 2^34 = 17,179,869,184, so a field read
    // with 34 bits or fewer would lose its top bit.
    EXPECT_DOUBLE_EQ(sig[0].code, 22345678.901);
    EXPECT_FLOAT_EQ(sig[0].snr, 40.0f);
    // 1234567 / 256 is 4822.52734375 Hz. As the sign is turned on reading, the count in the record
    // is -1234567.
    EXPECT_DOUBLE_EQ(sig[0].doppler, 1234567 / 256.0);
    // The difference applies to the first observable: 22,345,678.901 - 1,500 = 22,344,178.901 m.
    EXPECT_DOUBLE_EQ(sig[1].code, 22345678.901 - 1500.0);                        // medium form
    // The phase is added to this observable's own pseudorange, not to the first one's:
    // 22,344,178.901 - 800 = 22,343,378.901 m, or about 91.49 million cycles of L2.
    EXPECT_NEAR(sig[1].phase, (22344178.901 - 800.0) / (kC / 1227.60e6), 1e-6);  // 1/10000 m
    // Again counted from the first observable, not from the second one just before it.
    EXPECT_DOUBLE_EQ(sig[2].code, 22345678.901 + 32.0);                          // short form
    EXPECT_EQ(sig[2].flags & SignalFlags::kPhase, 0);                            // missing phase
    const model::SatEntry* r2 = findSat(e, model::kSysGlonass, 2);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->gloFreq, -4);
    EXPECT_DOUBLE_EQ(r2->signalSpan()[0].doppler, -8.0);
}

// The Doppler field, a signed 24-bit count of 1/256 Hz, is taken with its
// sign turned: worked by hand from the stored counts, both byte orders.
TEST(BinexConversion, DopplerIsTheStoredCountOverMinus256) {
    // The stored count and the frequency expected from it. The last two rows are the ends of the
    // signed 24-bit range: 0x7FFFFF is 8,388,607, and 8,388,607 / -256 = -32,767.99609375. The
    // lowest count becomes +32,768, so the sign has to be turned after the field is widened.
    struct Case {
        std::int32_t stored;
        double hz;
    } cases[] = {
        {2560, -10.0}, {-2560, 10.0}, {1, -0.00390625}, {0x7FFFFF, -32767.99609375}, {-0x800000, 32768.0},
    };
    for (const Case& c : cases) {
        for (bool big : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.stored << (big ? " big-endian" : " little-endian"));
            testsupport::BinexEpochWrite w;
            w.minutes = 22'000'000;
            auto o = binextest::longObs(1, 20000000000ull, 0, 100);
            o.flags = {0x04};
            o.doppler = c.stored;
            w.sats.push_back({9, 0, false, {o}});
            testsupport::TempDir dir;
            auto l = loadBytes(padTo50(testsupport::binexRecord(0x7F, testsupport::binexObsBody(w, big), {big, false})),
                               dir);
            ASSERT_EQ(l.channel().epochs.size(), 1u);
            const model::SatEntry* g9 = findSat(l.channel().epochs[0], model::kSysGps, 9);
            ASSERT_NE(g9, nullptr);
            ASSERT_EQ(g9->signalSpan().size(), 1u);
            const model::SignalEntry& sig = g9->signalSpan()[0];
            EXPECT_NE(sig.flags & SignalFlags::kDoppler, 0);
            // Exact comparison is right here: dividing by 256 changes only the exponent of a
            // double, so nothing is rounded.
            EXPECT_EQ(sig.doppler, c.hz);
        }
    }
}

// Satellites and signals the model cannot place must neither end the epoch nor shift the entries
// of the others. The comments beside the entries tell why each has no place.
TEST(BinexConversion, SatellitesAndSignalsWithoutAPlace) {
    testsupport::BinexEpochWrite w;
    w.sats.push_back({0, 0, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});    // id 0
    w.sats.push_back({255, 0, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});  // id 255
    w.sats.push_back({3, 7, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});    // system 7
    w.sats.push_back({33, 1, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});   // GLONASS 33
    w.sats.push_back({27, 1, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});   // GLONASS 27: k unknown
    // GPS 7: code 10 has no slot, code 1 has; the empty entry stays at the end.
    w.sats.push_back(
        {7, 0, false, {binextest::longObs(10, 20000000000ull, 0, 100), binextest::longObs(1, 20000000000ull, 0, 100)}});
    testsupport::TempDir dir;
    auto l = loadBytes(padTo50(testsupport::binexRecord(0x7F, testsupport::binexObsBody(w))), dir);
    ASSERT_EQ(l.channel().epochs.size(), 1u);
    const auto sats = l.channel().epochs[0].satellites();
    // All six satellites of the record keep an entry, in the record's order, so index i below is
    // the i-th satellite pushed above.
    ASSERT_EQ(sats.size(), 6u);
    // An unusable id or system leaves a cleared entry, with no system, no number and no signals.
    for (int i : {0, 1, 2}) {
        EXPECT_EQ(sats[i].system, 0) << i;
        EXPECT_EQ(sats[i].prn, 0) << i;
        EXPECT_EQ(sats[i].signalCount, 0) << i;
    }
    EXPECT_EQ(sats[3].system, model::kSysGlonass);
    // GLONASS 33 differs from the three before it: its system and number are kept, but it gets no
    // signals and no presence mark in the channel.
    EXPECT_EQ(sats[3].prn, 33);
    EXPECT_EQ(sats[3].signalCount, 0);
    EXPECT_FALSE(l.channel().satPresent(model::kSysGlonass, 33));
    EXPECT_EQ(sats[4].gloFreq, model::kGloFreqUnknown);
    // The count still includes the skipped signal. Whoever walks the signals has to test the slot
    // for 0 and cannot rely on the count alone.
    ASSERT_EQ(sats[4].signalCount, 1);
    EXPECT_EQ(sats[4].signalSpan()[0].slot, 0);  // FDMA wavelength unknown: skipped
    ASSERT_EQ(sats[5].signalCount, 2);
    // Code 1 was written second but stands first: usable signals are packed to the front, and the
    // unused place is left at the end.
    EXPECT_EQ(sats[5].signalSpan()[0].slot, 1);
    EXPECT_EQ(sats[5].signalSpan()[1].slot, 0);
    EXPECT_EQ(l.channel().epochs[0].satsTracked[model::kSysGps], 1);
    // The record holds two GLONASS satellites, 33 and 27, yet only one is counted as tracked.
    EXPECT_EQ(l.channel().epochs[0].satsTracked[model::kSysGlonass], 1);
}

TEST(BinexConversion, CutRecordsAreCountedNotConverted) {
    const auto cases = binextest::epochCases();
    const Bytes full = testsupport::binexObsBody(cases[2].epoch);
    // Every cut of the body: the decode refuses it without reading past the
    // (exactly sized) body.
    decoders::BinexRecordReader reader;
    // The decoder is called without the loader, so the test has to set what the record's framing
    // would otherwise tell: a big-endian body needs swapping on a little-endian machine, which is
    // the answer 1.
    reader.swap = decoders::machineByteOrder() == 1;  // big-endian body
    model::ChannelRecord ch;
    decoders::BinexFileEpoch epoch;
    // The same channel, reader and epoch serve all cuts and then the full body, which must still
    // decode: a refused record may leave nothing behind that spoils the next one.
    for (std::size_t cut = 1; cut < full.size(); ++cut) {
        const std::vector<std::uint8_t> body(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(decoders::decodeBinexObsRecord(ch, reader, body, 1, epoch)) << cut;
    }
    EXPECT_TRUE(decoders::decodeBinexObsRecord(ch, reader, full, 1, epoch));
    // Through the file: counted, no epoch, and the load says so.
    testsupport::TempDir dir;
    // The record is framed around the shortened body, so its length and checksum are right. The
    // framing accepts and counts it, and only the decoding of the fields fails.
    const Bytes cutBody(full.begin(), full.end() - 3);
    auto l = loadBytes(padTo50(testsupport::binexRecord(0x7F, cutBody)), dir);
    EXPECT_EQ(l.status, Status::kNoEpochsDecoded);
    EXPECT_TRUE(l.channel().epochs.empty());
    ASSERT_EQ(l.channel().binexCounters.size(), 1u);
    EXPECT_EQ(l.channel().binexCounters[0].count, 1u);
}

TEST(BinexConversion, RefusedRecordsWithTheirMessages) {
    // The trace label, the message expected for it, and the epoch that provokes it. The text is
    // compared character by character, so its spelling must match the decoder's.
    struct Case {
        const char* what;
        const char* message;
        testsupport::BinexEpochWrite epoch;
    };
    std::vector<Case> cases;
    {
        Case c{"seven extra time values", "To many time system blcoks! 7", {}};
        c.epoch.extra = true;
        // 0x70 has 7 in its upper four bits, which is the number of values added on the next line
        // and the number at the end of the message.
        c.epoch.extraFlags = 0x70;
        c.epoch.extraValues.assign(7, 0);
        c.epoch.sats.push_back({1, 0, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});
        cases.push_back(c);
    }
    {
        Case c{"first flag byte of type 1", "BNX. Incorrect obs_flags[0] ID", {}};
        auto o = binextest::longObs(1, 20000000000ull, 0, 100);
        // The type is in the low bits of a flag byte, so 0x01 is type 1, which is refused in first
        // place.
        o.flags = {0x01};
        c.epoch.sats.push_back({1, 0, false, {o}});
        cases.push_back(c);
    }
    {
        Case c{"continuation flag byte of type 0", "BNX. Unknown obs_flags ID", {}};
        auto o = binextest::longObs(1, 20000000000ull, 0, 100);
        // The first byte is acceptable; the second, 0x10, has its low bits clear and so is type 0,
        // which cannot continue the list.
        o.flags = {0x00, 0x10};
        c.epoch.sats.push_back({1, 0, false, {o}});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        // Twice in the file: counted twice, reported once, through the
        // message sink, and nothing on the standard output.
        Bytes file = testsupport::binexRecord(0x7F, testsupport::binexObsBody(c.epoch));
        // Appends a copy, because growing the vector while reading from it could leave the source
        // range pointing at freed memory.
        testsupport::appendBytes(file, Bytes(file));
        platform::RecordingMessageSink sink;
        // Set by hand, so it must also be put back by hand, and before the first ASSERT: a failing
        // ASSERT returns from the test and would leave the global pointer on a dead sink.
        platform::MessageSink* previous = platform::setMessageSink(&sink);
        testsupport::StdoutCapture out;
        auto l = loadBytes(padTo50(file), dir);
        EXPECT_EQ(out.text(), "");
        platform::setMessageSink(previous);
        const auto messages = sink.messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        EXPECT_EQ(messages[0].caption, "BINEX");
        EXPECT_EQ(l.status, Status::kNoEpochsDecoded);
        EXPECT_TRUE(l.channel().epochs.empty());
        ASSERT_EQ(l.channel().binexCounters.size(), 1u);
        // Both records are counted although both were refused and only one message appeared, so
        // the counters tell what the file holds and not what was converted.
        EXPECT_EQ(l.channel().binexCounters[0].count, 2u);
    }
}

TEST(BinexConversion, LoaderCountsRecordsAndSpansEpochs) {
    // Three epochs a second apart, each followed by a 0x00 record; a 0x01-07
    // and a 0x7F-05 of another record id order; garbage between.
    Bytes file = {0x55, 0x66};
    testsupport::BinexEpochWrite w;
    // BINEX counts minutes from 6 January 1980. 17142 whole days put the first epoch at midnight,
    // hence a msOfDay of 0, on a day in 2026.
    w.minutes = 17142u * 1440u;
    w.sats.push_back({9, 0, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});
    for (int i = 0; i < 3; ++i) {
        // Gives 0, 1000 and 2000 ms. The field has 16 bits, so a loop running past 65 seconds
        // would wrap around.
        w.milliseconds = static_cast<std::uint16_t>(1000 * i);
        // The second record is little-endian and the third reversible: byte order and framing
        // belong to the record and may change within one file.
        testsupport::appendBytes(
            file, testsupport::binexRecord(0x7F, testsupport::binexObsBody(w, i != 1), {i != 1, i == 2}));
        const Bytes meta = {0x00, 'S', 'I', 'T', 'E'};
        testsupport::appendBytes(file, testsupport::binexRecord(0x00, meta));
    }
    testsupport::appendBytes(file, testsupport::binexRecord(0x01, testsupport::binexIrnssEphBody({})));
    testsupport::TempDir dir;
    auto l = loadBytes(file, dir);
    ASSERT_EQ(l.status, Status::kOk);
    model::ChannelRecord& ch = l.channel();
    EXPECT_EQ(ch.sourceType, model::SourceType::kBinex);
    ASSERT_EQ(ch.epochs.size(), 3u);
    EXPECT_EQ(ch.firstEpochTime.msOfDay, 0);
    EXPECT_EQ(ch.lastEpochTime.msOfDay, 2000);
    EXPECT_EQ(ch.lastEpochTime.year, 2026);
    // One counter for each pair of record and subrecord id, in the order in which the pairs first
    // appear: 0x7F comes before 0x00 because the file starts with an observation record.
    ASSERT_EQ(ch.binexCounters.size(), 3u);
    EXPECT_EQ(ch.binexCounters[0].recordId, 0x7F);
    EXPECT_EQ(ch.binexCounters[0].count, 3u);
    EXPECT_EQ(ch.binexCounters[1].recordId, 0x00);
    EXPECT_EQ(ch.binexCounters[1].subrecordId, 0x00);
    EXPECT_EQ(ch.binexCounters[1].count, 3u);
    EXPECT_EQ(ch.binexCounters[2].recordId, 0x01);
    EXPECT_EQ(ch.binexCounters[2].subrecordId, 0x07);
    EXPECT_EQ(ch.binexCounters[2].count, 1u);
    EXPECT_FLOAT_EQ(ch.progressPercent.load(), 100.0f);
    // The working record lives in the channel.
    EXPECT_NE(ch.binexWork.get<decoders::BinexFileEpoch>(), nullptr);
}

// Observation records inside a run of false candidates ('E2 00 CE 0F':
// each announces a 9,999-byte body) over more than two read blocks, one
// record across the first block's end: every record becomes an epoch, and
// the candidates count as nothing.
TEST(BinexConversion, EpochsAmongRunsOfFalseCandidates) {
    static constexpr std::uint8_t kCandidate[4] = {0xE2, 0x00, 0xCE, 0x0F};
    // Two blocks of 1 MiB are 2,097,152 bytes, so this size needs a third one.
    Bytes file(2'300'000);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = kCandidate[i % 4];
    testsupport::BinexEpochWrite w;
    w.minutes = 17142u * 1440u;
    w.sats.push_back({9, 0, false, {binextest::longObs(1, 20000000000ull, 0, 100)}});
    // The third start is 1,048,569, seven bytes before the end of the first block, so that record
    // is split between two reads. The last is 1,000 bytes before the end of the file: a candidate
    // just ahead of it announces more bytes than are left, and the reader must still go back and
    // find the record.
    const std::size_t starts[] = {3, 300'001, (std::size_t{1} << 20) - 7, 1'500'002, 2'299'000};
    for (std::size_t i = 0; i < std::size(starts); ++i) {
        w.milliseconds = static_cast<std::uint16_t>(1000 * i);
        const Bytes r = testsupport::binexRecord(0x7F, testsupport::binexObsBody(w));
        // Overwrites the pattern in place, so the file keeps its length and the other records
        // their offsets.
        std::copy(r.begin(), r.end(), file.begin() + static_cast<std::ptrdiff_t>(starts[i]));
    }
    testsupport::TempDir dir;
    auto l = loadBytes(file, dir);
    ASSERT_EQ(l.status, Status::kOk);
    // The assertion also guards the loop after it, which indexes one epoch for each start.
    ASSERT_EQ(l.channel().epochs.size(), std::size(starts));
    for (std::size_t i = 0; i < std::size(starts); ++i)
        EXPECT_EQ(l.channel().epochs[i].time.msOfDay, static_cast<int>(1000 * i)) << i;
    ASSERT_EQ(l.channel().binexCounters.size(), 1u);
    EXPECT_EQ(l.channel().binexCounters[0].count, std::size(starts));
}

TEST(BinexConversion, MissingOrUnreadableFileIsAFailure) {
    // Here the bool result of loadBinexFile is tested directly, without a workspace or a status.
    model::ChannelRecord ch;
    EXPECT_FALSE(decoders::loadBinexFile(ch, "/nonexistent/file.bnx"));
    EXPECT_FALSE(decoders::loadBinexFile(ch, ""));
    // A folder opens but every read fails.
    testsupport::TempDir dir;
    EXPECT_FALSE(decoders::loadBinexFile(ch, dir.path().string()));
}

}  // namespace

namespace {

// Writes the fuzz seeds of the BINEX targets into the folder named by
// SKARVELIN_WRITE_FUZZ_SEEDS (its fuzz_binex_stream and fuzz_binex_load
// subfolders): the epoch cases in both byte orders, forward and reversible,
// a file of mixed records, and records with bodies of 4090 to 12000 bytes.
TEST(BinexFuzzSeeds, WrittenWhenAsked) {
    const char* folder = std::getenv("SKARVELIN_WRITE_FUZZ_SEEDS");
    // The skip returns from the test, so an ordinary run creates no folder and no file.
    if (folder == nullptr) GTEST_SKIP() << "set SKARVELIN_WRITE_FUZZ_SEEDS to write the seeds";
    // The first part of each pair becomes the file name, so the names have to differ or a later
    // seed replaces an earlier one.
    std::vector<std::pair<std::string, Bytes>> seeds;
    const auto cases = binextest::epochCases();
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (bool big : {true, false})
            for (bool reversible : {false, true})
                seeds.emplace_back(
                    "epoch" + std::to_string(i) + (big ? "-big" : "-little") + (reversible ? "-rev" : ""),
                    testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[i].epoch, big), {big, reversible}));
    // Two stray bytes before the first record. 0xE2 also starts the false candidates used above,
    // so the search has to get past it.
    Bytes mixed = {0x11, 0xE2};
    testsupport::appendBytes(mixed, testsupport::binexRecord(0x00, Bytes{0x00, 'S', 'I', 'T', 'E'}, {false, true}));
    testsupport::appendBytes(mixed, testsupport::binexRecord(0x01, testsupport::binexIrnssEphBody({}), {true, false}));
    testsupport::appendBytes(
        mixed, testsupport::binexRecord(0x7F, testsupport::binexObsBody(cases[0].epoch, false), {false, false}));
    seeds.emplace_back("mixed", mixed);
    // Bodies around the stream decoder's 5000-byte and the file reader's
    // 10000-byte limits (libFuzzer would not grow inputs that far): metadata
    // records of text, and the largest observation epoch (64 satellites of
    // seven observables, about 4.6 KB) padded to the limits.
    for (std::size_t size : {4090u, 4096u, 4999u, 5000u, 5001u, 9999u, 10000u, 10001u, 12000u}) {
        Bytes text(size, 'a');
        text[0] = 0x00;  // subrecord
        seeds.emplace_back("body-" + std::to_string(size) + "-site", testsupport::binexRecord(0x00, text));
    }
    // Ids 1 to 64, with system codes running through 0 to 6 as id % 7. Each observable gets its
    // own pseudorange: id 2 with k = 3 has 20,000,002,003 mm.
    testsupport::BinexEpochWrite widest;
    for (std::uint8_t id = 1; id <= 64; ++id) {
        testsupport::BinexSatWrite sat{id, static_cast<std::uint8_t>(id % 7), false, {}};
        for (std::uint8_t k = 0; k < 7; ++k)
            sat.obs.push_back(binextest::longObs(static_cast<std::uint8_t>(1 + k), 20000000000ull + id * 1000ull + k,
                                                 -1000 * k, 100));
        widest.sats.push_back(sat);
    }
    const Bytes widestBody = testsupport::binexObsBody(widest);
    seeds.emplace_back("epoch-64x7", testsupport::binexRecord(0x7F, widestBody));
    for (std::size_t size : {5000u, 5001u, 10000u, 10001u}) {
        Bytes padded = widestBody;
        // The maximum keeps resize from ever cutting the epoch. The zeros follow a complete epoch
        // inside the same body, so they are spare bytes within the record's length.
        padded.resize(std::max(size, padded.size()), 0);
        seeds.emplace_back("epoch-64x7-body-" + std::to_string(size),
                           testsupport::binexRecord(0x7F, padded, {false, true}));
    }
    // Both targets receive the same set of seeds, each in its own subfolder.
    for (const char* target : {"fuzz_binex_stream", "fuzz_binex_load"}) {
        const std::filesystem::path dir = std::filesystem::path(folder) / target;
        std::filesystem::create_directories(dir);
        for (const auto& [name, bytes] : seeds) {
            std::FILE* f = std::fopen((dir / name).string().c_str(), "wb");
            // Stops at the first file that cannot be opened; files written before it stay in the
            // folder.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            std::fclose(f);
        }
    }
}

}  // namespace
