/*
 * Checks that loading RINEX observation files into a workspace gives the expected epochs,
 * satellites, signals, status codes and issue text. A test takes a data file or writes a short
 * text to a temporary folder, passes it to loadInputFile through load or workspaceWith, and then
 * reads the resulting ChannelRecord. Job settings such as the issue folder and the enabled source
 * types have to be in the workspace before that call. RINEX is a fixed-column format, so the
 * padding inside the literal lines is part of the test data. Files that should decode alike are
 * compared field by field with expectSameChannels, and the last test carries two loaded channels
 * on into the common epoch index.
 */
#include "decoders/rinex/rinex_convert.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "model/workspace.h"
#include "orbits/eph_manager.h"
#include "support/test_data.h"

using namespace decoders;
using namespace model;
namespace Status = model::ProcessingStatus;
namespace fs = std::filesystem;

namespace {

// Fills in the job only and loads nothing: path i becomes input i, which a later loadInputFile
// call reads into channel i. The count is narrowed to a u8, so a list may hold 255 paths at the
// most.
std::unique_ptr<Workspace> workspaceWith(const std::vector<std::string>& paths, const std::string& issueFolder = {}) {
    auto ws = std::make_unique<Workspace>();
    ws->job.issueFolder = issueFolder;
    ws->job.inputCount = static_cast<u8>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        setFixedTextTruncated(ws->job.inputs[i].path, paths[i]);
        ws->job.inputs[i].sourceType = SourceType::kRinex;
    }
    return ws;
}

// Loads one file as channel 0 of a new workspace, its problems logged in
// `issueFolder` (none when empty).
std::unique_ptr<Workspace> load(const fs::path& path, int expectedStatus = Status::kOk,
                                const std::string& issueFolder = {}) {
    auto ws = workspaceWith({path.string()}, issueFolder);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so compiles only in void
    // functions. After a wrong status the caller still gets the workspace and goes on.
    EXPECT_EQ(loadInputFile(*ws, 0, SourceType::kRinex), expectedStatus) << path;
    return ws;
}

// Every stored field of two channels' epochs, satellites and signals.
void expectSameChannels(const ChannelRecord& a, const ChannelRecord& b) {
    // Sizes are asserted before anything is indexed, here and for satellites and signals below. A
    // failed ASSERT leaves only this function, so the calling test continues.
    ASSERT_EQ(a.epochs.size(), b.epochs.size());
    for (std::size_t e = 0; e < a.epochs.size(); ++e) {
        const EpochRecord& x = a.epochs[e];
        const EpochRecord& y = b.epochs[e];
        ASSERT_EQ(x.time.msOfDay, y.time.msOfDay) << e;
        ASSERT_EQ(x.time.day, y.time.day) << e;
        ASSERT_EQ(x.flags, y.flags) << e;
        // Floating-point fields are compared exactly, here and in the signals below: two readings
        // of the same text must give equal values, with no tolerance.
        ASSERT_EQ(x.clockOffsetMs, y.clockOffsetMs) << e;
        ASSERT_EQ(x.satCount, y.satCount) << e;
        for (std::size_t s = 0; s < x.satCount; ++s) {
            const SatEntry& p = x.satellites()[s];
            const SatEntry& q = y.satellites()[s];
            ASSERT_EQ(p.system, q.system);
            ASSERT_EQ(p.prn, q.prn);
            ASSERT_EQ(p.gloFreq, q.gloFreq);
            // The counts must agree before the loop below indexes both signal spans with one
            // bound.
            ASSERT_EQ(p.signalCount, q.signalCount) << e << " " << s;
            for (std::size_t g = 0; g < p.signalCount; ++g) {
                const SignalEntry& u = p.signalSpan()[g];
                const SignalEntry& v = q.signalSpan()[g];
                ASSERT_EQ(u.slot, v.slot);
                ASSERT_EQ(u.flags, v.flags) << e << " " << s << " " << g;
                ASSERT_EQ(u.code, v.code);
                ASSERT_EQ(u.phase, v.phase);
                ASSERT_EQ(u.doppler, v.doppler);
                ASSERT_EQ(u.snr, v.snr);
            }
        }
    }
    for (int sys = 0; sys < kSystemRows; ++sys) {
        for (int n = 0; n < kSatNumberRows; ++n) EXPECT_EQ(a.satPresent(sys, n), b.satPresent(sys, n));
        // Slots are compared from 1 up, as slot 0 is the shared place for codes that have no slot
        // of their own; satellite numbers above start at 0.
        for (int slot = 1; slot < kSlotRows; ++slot) EXPECT_EQ(a.signalPresent(sys, slot), b.signalPresent(sys, slot));
    }
    for (int id = 0; id < kDataTypeCount; ++id) EXPECT_EQ(a.dataTypePresent(id), b.dataTypePresent(id)) << id;
}

// Returns the first match or null. The pointer leads into the epoch's own storage, so the
// workspace must outlive it.
const SatEntry* findSat(const EpochRecord& e, SatSystemId system, int prn) {
    for (const SatEntry& s : e.satellites())
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}
// Accepts null so that the result of findSat can be passed straight in; a missing satellite then
// simply has no signal. With a repeated slot the first entry wins.
const SignalEntry* findSig(const SatEntry* s, int slot) {
    if (!s) return nullptr;
    for (const SignalEntry& g : s->signalSpan())
        if (g.slot == slot) return &g;
    return nullptr;
}

// Gap epochs are summed too, so a total equal to the file's record count also shows that they add
// no satellites. Cleared entries, such as that of G00 in a test below, still count.
std::size_t satTotal(const ChannelRecord& ch) {
    std::size_t n = 0;
    for (const EpochRecord& e : ch.epochs) n += e.satCount;
    return n;
}

// Epochs read from the file (gap epochs left out).
std::size_t fileEpochs(const ChannelRecord& ch) {
    std::size_t n = 0;
    // The comparison yields 0 or 1, so each epoch that is not a gap adds one.
    for (const EpochRecord& e : ch.epochs) n += e.positionType != PositionType::kGap;
    return n;
}

// The issue log in a temporary folder of the test's own.
struct IssueFolder {
    testsupport::TempDir dir;
    std::string path() const { return dir.path().string(); }
    // Reads the file anew on each call and so has to be called after the load whose messages are
    // wanted. Several loads into one folder add to the same log.
    std::string log() const { return testsupport::readAll(dir.path() / kRinexIssueFileName); }
};

std::string header3(const std::string& extra = "") {
    return "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
           "TEST                                                        MARKER NAME\n"
           "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
           "456                 ANTTYPE                                 ANT # / TYPE\n"
           "  1122459.2250 -4763243.0070  4076945.5470                  APPROX POSITION XYZ\n"
           "G    4 C1C L1C S1C C2W                                      SYS / # / OBS TYPES\n"
           "R    2 C1C S1C                                              SYS / # / OBS TYPES\n"
           "S    1 C1C                                                  SYS / # / OBS TYPES\n" +
           extra + "                                                            END OF HEADER\n";
}

}  // namespace

// The plain file is checked against known numbers and its compact twin only against the plain one,
// so a failure in the last call alone points to the compact reader.
TEST(RinexLoad, York2AndItsCompactTwinGiveIdenticalChannels) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    auto a = load(rnx);
    auto b = load(crx);
    const ChannelRecord& ch = a->channels[0];
    // 2880 epochs of flag 0 and 27,251 satellite records in the file; the 23
    // event records are no epochs.
    ASSERT_EQ(fileEpochs(ch), 2880u);
    EXPECT_EQ(satTotal(ch), 27251u);
    // The first number tells the plain form (0) from the compact form (1), followed by version
    // 2.11. It differs between the twins by design, which is why expectSameChannels leaves it out.
    EXPECT_EQ(ch.rinexVersion, (std::array<u8, 3>{0, 2, 11}));
    EXPECT_EQ(b->channels[0].rinexVersion, (std::array<u8, 3>{1, 2, 11}));
    EXPECT_EQ(ch.sourceType, SourceType::kRinex);
    EXPECT_EQ(fixedText(ch.receiverType), "TRIMBLE 5700");
    EXPECT_EQ(fixedText(ch.antennaType), "TRM33429.00+GP  NONE");
    EXPECT_DOUBLE_EQ(ch.approxPosition[0], 1122459.2250);
    EXPECT_EQ(ch.firstEpochTime.msOfDay, 0);
    // 23:59:30 is 86,370,000 ms. It agrees with the other figures: 2880 epochs at 30,000 ms put
    // the last one 2879 steps after midnight, and 2879 * 30,000 = 86,370,000.
    EXPECT_EQ(ch.lastEpochTime.msOfDay, (23 * 3600 + 59 * 60 + 30) * 1000);
    EXPECT_EQ(ch.lastEpochTime.year, 2015);
    EXPECT_EQ(ch.lastEpochTime.month, 2);
    EXPECT_EQ(ch.lastEpochTime.day, 13);
    EXPECT_EQ(ch.intervalMs, 30000);
    // L1 L2 L5 C1 P1 C2 P2 C5 S1 S2 S5: groups 1, 2, 3, 4, 5 give 1C 1W 2W 2X 5X.
    const EpochRecord& e0 = ch.epochs[0];
    // The number comes from the epoch's first satellite but is looked up among the GPS ones, so
    // the result is null if no GPS satellite has that number.
    const SatEntry* g = findSat(e0, kSysGps, e0.satellites()[0].prn);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->signalCount, 5);
    // The five slots 1, 6, 23, 27 and 39 stand for 1C, 1W, 2W, 2X and 5X in that order, and the
    // signals are stored in ascending slot order.
    EXPECT_EQ(g->signalSpan()[0].slot, 1);
    EXPECT_EQ(g->signalSpan()[1].slot, 6);
    EXPECT_EQ(g->signalSpan()[2].slot, 23);
    EXPECT_EQ(g->signalSpan()[3].slot, 27);
    EXPECT_EQ(g->signalSpan()[4].slot, 39);
    // Header position as the epoch position.
    EXPECT_EQ(e0.positionType, PositionType::kManual);
    EXPECT_TRUE(e0.flags & EpochFlags::kPosition);
    EXPECT_DOUBLE_EQ(e0.ecef[2], 4076945.5470);
    EXPECT_TRUE(ch.dataTypePresent(201));
    EXPECT_TRUE(ch.dataTypePresent(202));
    EXPECT_TRUE(ch.dataTypePresent(197));
    EXPECT_TRUE(ch.dataTypePresent(152));
    EXPECT_FALSE(ch.dataTypePresent(153));
    // Equality with the plain channel carries the epoch and signal checks above over to the
    // compact one.
    expectSameChannels(ch, b->channels[0]);
}

TEST(RinexLoad, Rinex2FileEndingBeforeItsLastBlankRecordLineKeepsTheLastEpoch) {
    // york0440.15o ends with the last satellite's third record line, which is
    // blank (S5); a writer that leaves it out ends the file after the second.
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/york0440.15o");
    const std::string text = testsupport::readAll(rnx);
    // Guards the cut below: the file must end in a data line and then an empty line, both with CR
    // LF. Eleven codes at five to a line take three record lines, the third holding S5 alone.
    ASSERT_TRUE(text.ends_with("45.0004\r\n\r\n"));
    testsupport::TempDir dir;
    auto full = load(rnx);
    // Dropping two characters removes exactly the CR LF of the empty line. The file then ends
    // right after the second record line, while the header still announces eleven codes.
    auto cut = load(dir.write("york0440.15o", text.substr(0, text.size() - 2)));
    ASSERT_EQ(fileEpochs(cut->channels[0]), 2880u);
    EXPECT_EQ(cut->channels[0].lastEpochTime.msOfDay, (23 * 3600 + 59 * 60 + 30) * 1000);
    // The missing line must read just like a blank one, so the last satellite keeps the same
    // signals and flags in both channels.
    expectSameChannels(full->channels[0], cut->channels[0]);
}

TEST(RinexLoad, Rinex3AndItsCompactTwinGiveIdenticalChannels) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.crx");
    IssueFolder issues;
    auto a = load(rnx, Status::kOk, issues.path());
    auto b = load(crx, Status::kOk, issues.path());
    const ChannelRecord& ch = a->channels[0];
    ASSERT_EQ(fileEpochs(ch), 25u);
    EXPECT_EQ(satTotal(ch), 950u);
    EXPECT_EQ(ch.rinexVersion[1], 3);
    EXPECT_TRUE(ch.issueText.empty()) << ch.issueText;
    // Both loads were given this folder, so the absence of the file shows that the compact twin
    // logged no problem either, and that a load without problems creates no empty log.
    EXPECT_FALSE(fs::exists(issues.dir.path() / kRinexIssueFileName));
    // These data type ids are 152 plus the system number, so the loop asks for one id for each of
    // the four systems.
    for (int sys : {kSysGps, kSysGlonass, kSysGalileo, kSysBeidou}) EXPECT_TRUE(ch.dataTypePresent(152 + sys));
    expectSameChannels(ch, b->channels[0]);
}

TEST(RinexLoad, Rinex2GpsFileWithSubSecondEpochs) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/07590920.05o");
    auto ws = load(rnx);
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(fileEpochs(ch), 120u);
    // One gap epoch stands in for each missed epoch, so the stored records are the 120 read from
    // the file plus missedEpochs.
    EXPECT_EQ(ch.epochs.size(), 120u + static_cast<std::size_t>(ch.missedEpochs));
    EXPECT_EQ(satTotal(ch), 948u);
    // The last epoch is stamped 00:59:30.005.
    EXPECT_EQ(ch.lastEpochTime.msOfDay, 3570005);
    // First epoch, G03: L1 55923622.160, C1 24767686.375, L2 43647388.242, P2 24767684.822.
    const SatEntry* s = findSat(ch.epochs[0], kSysGps, 3);
    ASSERT_NE(s, nullptr);
    // Four codes make two signals: C1 and L1 share slot 1, P2 and L2 share slot 23.
    ASSERT_EQ(s->signalCount, 2);
    const SignalEntry* l1 = findSig(s, 1);
    const SignalEntry* l2 = findSig(s, 23);
    ASSERT_TRUE(l1 && l2);
    EXPECT_DOUBLE_EQ(l1->phase, 55923622.160);
    EXPECT_DOUBLE_EQ(l1->code, 24767686.375);
    // The whole flag value is compared, so a Doppler or SNR bit set without such a value in the
    // file would fail as well.
    EXPECT_EQ(l1->flags, SignalFlags::kCode | SignalFlags::kPhase);
    EXPECT_DOUBLE_EQ(l2->phase, 43647388.242);
    EXPECT_DOUBLE_EQ(l2->code, 24767684.822);
}

TEST(RinexLoad, GlonassFrequencyNumbersFromTheHeader) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    auto ws = load(rnx);
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(fileEpochs(ch), 4675u);
    EXPECT_EQ(satTotal(ch), 14849u);
    // GLONASS SLOT / FRQ # gives R16 3 and R19 0 (the fixed table -1 and 3).
    int r16 = 0, r19 = 0;
    // For both satellites the header's number differs from the fixed table's, so falling back to
    // the table would fail the checks. The counters prove that the satellites occur at all;
    // without them the loop could pass without checking anything.
    for (const EpochRecord& e : ch.epochs)
        for (const SatEntry& s : e.satellites()) {
            if (s.system != kSysGlonass) continue;
            if (s.prn == 16) {
                EXPECT_EQ(s.gloFreq, 3);
                ++r16;
            } else if (s.prn == 19) {
                EXPECT_EQ(s.gloFreq, 0);
                ++r19;
            }
        }
    EXPECT_EQ(r16, 569);
    EXPECT_EQ(r19, 46);
}

// Covers in one text the rounding of times, the clock offset, blank columns, satellite numbers out
// of range and the skipping of an event record. Three of its four epoch lines become epochs.
TEST(RinexLoad, Rinex3EpochFlagsTimesAndSatelliteNumbers) {
    IssueFolder issues;
    const std::string text =
        header3("  1 R01  5                                                  GLONASS SLOT / FRQ #\n") +
        "> 2024 02 29 23 59 59.9996000  0  2      0.000123456789\n"
        "G05  20000000.000 1 100000000.000 2        45.000          \n"
        "R01  21000000.000          40.000\n"
        "> 2024 03 01 00 00 00.0500000  1  4\n"
        "G00  20000000.000\n"
        "R33  21000000.000          40.000\n"
        "R00  21000000.000          40.000\n"
        "S00  38000000.000\n"
        "> 2024 03 01 00 00 00.1000000  4  1\n"
        "                                                            COMMENT\n"
        "> 2024 03 01 00 00 00.1500000  0  1\n"
        "G07  20000000.000\n"
        "\n";
    testsupport::TempDir dir;
    auto ws = load(dir.write("t.rnx", text), Status::kOk, issues.path());
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(ch.epochs.size(), 3u);
    // 23:59:59.9996 is midnight of the next day (2024 is a leap year).
    const EpochTime& t0 = ch.epochs[0].time;
    // The seconds are rounded to whole milliseconds: 59.9996 s is 59,999.6 ms, which becomes
    // 60,000 and carries through minute, hour, day and month. Cutting off the fraction would leave
    // 86,399,999 ms on the day before.
    EXPECT_EQ(t0.msOfDay, 0);
    EXPECT_EQ(t0.month, 3);
    EXPECT_EQ(t0.day, 1);
    // The file gives the offset in seconds and the record holds milliseconds: 0.000123456789 s is
    // 0.123456789 ms. The tolerance allows for single precision.
    EXPECT_NEAR(ch.epochs[0].clockOffsetMs, 0.123456789f, 1e-6);
    EXPECT_TRUE(ch.epochs[0].flags & EpochFlags::kClockOffset);
    const SatEntry* g5 = findSat(ch.epochs[0], kSysGps, 5);
    ASSERT_NE(g5, nullptr);
    ASSERT_EQ(g5->signalCount, 2);  // 1C and 2W
    // The lone digits 1 and 2 after the code and phase are RINEX signal strength digits. The SNR
    // of 45.0 comes from the S1C column and not from them.
    EXPECT_EQ(g5->signalSpan()[0].flags, SignalFlags::kCode | SignalFlags::kPhase | SignalFlags::kSnr);
    EXPECT_FLOAT_EQ(g5->signalSpan()[0].snr, 45.0f);
    EXPECT_EQ(g5->signalSpan()[1].slot, 23);
    // The C2W column is blank. The signal is stored all the same, since the list of codes in the
    // header decides which signals exist; zero flags mean that it has no value.
    EXPECT_EQ(g5->signalSpan()[1].flags, 0);
    // GLONASS SLOT / FRQ # says 5 for R01 (the fixed table says 1).
    EXPECT_EQ(findSat(ch.epochs[0], kSysGlonass, 1)->gloFreq, 5);

    // The flag 1 epoch is converted; 50 ms epochs stay apart.
    const EpochRecord& e1 = ch.epochs[1];
    EXPECT_EQ(e1.time.msOfDay, 50);
    // All four entries stay in file order even when one is cleared, so the indexes below match the
    // lines of the text.
    ASSERT_EQ(e1.satCount, 4);
    EXPECT_EQ(e1.satellites()[0].system, 0);  // G00: cleared
    EXPECT_EQ(e1.satellites()[0].prn, 0);
    EXPECT_EQ(e1.satellites()[0].signalCount, 0);
    EXPECT_EQ(e1.satellites()[1].system, kSysGlonass);  // R33: kept without signals
    EXPECT_EQ(e1.satellites()[1].prn, 33);
    EXPECT_EQ(e1.satellites()[1].signalCount, 0);
    // No frequency number is known for 33, so the field says unknown rather than 0, which is a
    // valid GLONASS number.
    EXPECT_EQ(e1.satellites()[1].gloFreq, kGloFreqUnknown);
    EXPECT_EQ(e1.satellites()[2].signalCount, 0);    // R00: cleared
    EXPECT_EQ(e1.satellites()[3].system, kSysSbas);  // S00 is number 100
    EXPECT_EQ(e1.satellites()[3].prn, 100);
    EXPECT_EQ(e1.satellites()[3].signalCount, 1);
    // A satellite kept without signals does not count as present in the channel.
    EXPECT_FALSE(ch.satPresent(kSysGlonass, 33));
    EXPECT_TRUE(ch.satPresent(kSysSbas, 100));
    // The flag 4 record gives 1 as its number of following lines, here the COMMENT line. Both are
    // passed over, so the reader meets the next epoch line in the right place.
    EXPECT_EQ(ch.epochs[2].time.msOfDay, 150);  // the event epoch is skipped
    EXPECT_EQ(ch.lastEpochTime.msOfDay, 150);
    EXPECT_EQ(ch.epochs[1].time.dayCounter, ch.epochs[2].time.dayCounter);
}

// Of five epochs the first and the fourth are kept. The others have an invalid month, a satellite
// of a system without listed codes, and fewer satellite lines than announced; each is dropped
// whole, and the load still returns kOk.
TEST(RinexLoad, EpochProblemsAreLoggedAndNeverAppendBogusEpochs) {
    IssueFolder issues;
    const std::string text = header3() +
                             "> 2024 03 01 10 00 00.0000000  0  1\n"
                             "G05  20000000.000\n"
                             "> 2024 13 01 10 00 01.0000000  0  1\n"  // month 13
                             "G05  20000000.000\n"
                             "> 2024 03 01 10 00 02.0000000  0  2\n"
                             "G05  20000000.000\n"
                             "E11  20000000.000\n"  // no Galileo codes
                             "> 2024 03 01 10 00 03.0000000  0  1\n"
                             "G05  20000000.000\n"
                             "> 2024 03 01 10 00 04.0000000  0  2\n"
                             "G05  20000000.000\n";  // cut off
    testsupport::TempDir dir;
    auto ws = load(dir.write("t.rnx", text), Status::kOk, issues.path());
    const ChannelRecord& ch = ws->channels[0];
    // The third epoch had already read a good G05 line before E11 failed, and the fifth before the
    // file ended, so neither may leave a partly filled record behind.
    ASSERT_EQ(ch.epochs.size(), 2u);
    EXPECT_EQ(ch.epochs[0].time.msOfDay, 36000000);
    EXPECT_EQ(ch.epochs[1].time.msOfDay, 36003000);
    for (const EpochRecord& e : ch.epochs) EXPECT_EQ(e.time.year, 2024);
    // A rejected date must not enter the time bookkeeping: no backward jump is counted, and the
    // last appended time stays at 10:00:03, which is 36,003,000 ms.
    EXPECT_EQ(ch.jumpBackEpochs, 0);
    EXPECT_EQ(ch.lastAppendedTime.msOfDay, 36003000);
    const std::string log = issues.log();
    EXPECT_NE(log.find("Ln:"), std::string::npos) << log;
    EXPECT_NE(log.find("Not found observation code for system E"), std::string::npos) << log;
    // This message belongs to headers that cannot be parsed; problems in single epochs must not
    // raise it.
    EXPECT_EQ(log.find("FATAL ALARM"), std::string::npos);
    EXPECT_EQ(ch.issueText, log);
}

// A header line where an epoch line belongs: each one is a problem.
constexpr const char* kHeaderLookingLine =
    "G    4 C1C L1C S1C C2W                                      SYS / # / OBS TYPES\n";

// A file of many bad lines lists the first of them, in the channel's issue
// text and in one append to the log, and counts the rest in one line after
// them; a file of fewer lists them all.
TEST(RinexLoad, ProblemsPastTheListedOnesAreCounted) {
    struct Case {
        const char* what;
        std::uint64_t badLines;
    } cases[] = {
        {"one", 1},
        {"as many as are listed", kListedRinexIssues},
        {"seven more than are listed", kListedRinexIssues + 7},
    };
    const std::string epoch = "> 2024 03 01 10 00 00.0000000  0  1\nG05  20000000.000\n";
    // A good epoch after the bad lines shows that the reader finds its way back to the next line
    // starting with '>' however many lines it had to pass.
    const std::string last = "> 2024 03 01 10 00 01.0000000  0  1\nG05  20000000.000\n";
    const std::size_t firstBadLine = 9 + 2 + 1;  // after the header's 9 lines and the first epoch's 2
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made inside the loop because loads append to the log; a shared folder would mix the text
        // of one case into the next.
        IssueFolder issues;
        testsupport::TempDir dir;
        std::string text = header3() + epoch;
        for (std::uint64_t i = 0; i < c.badLines; ++i) text += kHeaderLookingLine;
        auto ws = load(dir.write("t.rnx", text + last), Status::kOk, issues.path());
        const ChannelRecord& ch = ws->channels[0];
        EXPECT_EQ(ch.epochs.size(), 2u);
        std::string expected;
        // Below the limit this is the number of bad lines and no closing line is expected. With
        // seven more than the limit, the list stops at the limit and one line follows that counts
        // 7.
        const std::uint64_t listed = std::min(c.badLines, kListedRinexIssues);
        for (std::uint64_t i = 0; i < listed; ++i)
            expected += "Ln:" + std::to_string(firstBadLine + i) + " Not found Record identifier '>'\n";
        if (c.badLines > listed) expected += "More issues not listed: " + std::to_string(c.badLines - listed) + "\n";
        // The whole text is compared, so order, line numbers, final newline and the absence of
        // other messages are all checked, in the channel and in the log.
        EXPECT_EQ(ch.issueText, expected);
        EXPECT_EQ(issues.log(), expected);
    }
}

// Without a folder the problems stay in the channel's issue text: no log is
// written, not in the working folder either.
TEST(RinexLoad, NoIssueFolderWritesNoLog) {
    // Input and working folder are kept apart so that a log written beside the input file can be
    // told from one written to the current folder; both places are checked below.
    testsupport::TempDir files, working;
    const auto path = files.write(
        "t.rnx", header3() + kHeaderLookingLine + "> 2024 03 01 10 00 00.0000000  0  1\nG05  20000000.000\n");
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process and would affect later tests. It is put back
    // right after the load, before any check and before the temporary folder goes away.
    fs::current_path(working.path());
    auto ws = load(path);
    fs::current_path(previous);
    // The header takes nine lines, so the bad line is number 10.
    EXPECT_EQ(ws->channels[0].issueText, "Ln:10 Not found Record identifier '>'\n");
    EXPECT_TRUE(fs::is_empty(working.path()));
    EXPECT_FALSE(fs::exists(files.path() / kRinexIssueFileName));
}

// The codes C1 P1 L1 P2 L2 form three signals, however they are ordered in the list: C1 with L1,
// P1 alone, and P2 with L2. The second satellite and the one in the second epoch have a blank
// where the system letter belongs.
TEST(RinexLoad, Rinex2BlankLetterIsGpsAndGroupsFollowTheCodeList) {
    const std::string text =
        "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
        "TEST                                                        MARKER NAME\n"
        "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
        "456                 ANTTYPE                                 ANT # / TYPE\n"
        "     5    C1    P1    L1    P2    L2                        # / TYPES OF OBSERV\n"
        "                                                            END OF HEADER\n"
        " 24  3  1 10  0  0.8500000  0  2G05  7\n"
        "  20000000.100    20000000.200   100000000.300    20000000.400    80000000.500\n"
        "  21000000.100                                    21000000.400\n"
        " 24  3  1 10  0  1.9500000  1  1 05\n"
        "  22000000.100\n"
        "\n";
    testsupport::TempDir dir;
    auto ws = load(dir.write("t.11o", text));
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(ch.epochs.size(), 2u);
    // 10:00:00.85 is 36,000,000 + 850 ms; the fraction of a second is kept and not rounded to the
    // interval.
    EXPECT_EQ(ch.epochs[0].time.msOfDay, 36000850);
    EXPECT_EQ(ch.epochs[1].time.msOfDay, 36001950);
    const SatEntry& g5 = ch.epochs[0].satellites()[0];
    ASSERT_EQ(g5.signalCount, 3);
    EXPECT_EQ(g5.signalSpan()[0].slot, 1);
    EXPECT_DOUBLE_EQ(g5.signalSpan()[0].code, 20000000.100);
    EXPECT_DOUBLE_EQ(g5.signalSpan()[0].phase, 100000000.300);
    // P1 gets slot 6 of its own. L1 is not repeated there, as it already went to the C1 signal.
    EXPECT_EQ(g5.signalSpan()[1].slot, 6);
    EXPECT_DOUBLE_EQ(g5.signalSpan()[1].code, 20000000.200);
    EXPECT_EQ(g5.signalSpan()[2].slot, 23);
    EXPECT_DOUBLE_EQ(g5.signalSpan()[2].code, 20000000.400);
    EXPECT_DOUBLE_EQ(g5.signalSpan()[2].phase, 80000000.500);
    const SatEntry& r7 = ch.epochs[0].satellites()[1];
    EXPECT_EQ(r7.system, kSysGps);  // blank letter
    EXPECT_EQ(r7.prn, 7);
    EXPECT_EQ(r7.signalSpan()[1].flags, 0);  // P1 blank
    // The record line ends after P2, so the missing L2 column reads as blank and only the code bit
    // is set.
    EXPECT_EQ(r7.signalSpan()[2].flags, SignalFlags::kCode);
    // A flag 1 epoch with a blank letter.
    ASSERT_EQ(ch.epochs[1].satCount, 1);
    EXPECT_EQ(ch.epochs[1].satellites()[0].system, kSysGps);
    EXPECT_EQ(ch.epochs[1].satellites()[0].prn, 5);
}

// The RINEX 2 counterpart of the test on epoch problems above. Of four epochs, the second has
// month 13 and the last announces two satellites but holds one, so the first and the third remain.
TEST(RinexLoad, Rinex2EpochProblemsNeverAppendBogusEpochs) {
    const std::string text =
        "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
        "TEST                                                        MARKER NAME\n"
        "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
        "456                 ANTTYPE                                 ANT # / TYPE\n"
        "     1    C1                                                # / TYPES OF OBSERV\n"
        "                                                            END OF HEADER\n"
        " 24  3  1 23 59 58.0000000  0  1G05\n"
        "  20000000.100\n"
        " 24 13  1 23 59 59.0000000  0  1G05\n"  // month 13
        "  20000000.200\n"
        " 24  3  1 23 59 59.0000000  0  1G05\n"
        "  20000000.300\n"
        " 24  3  2 00 00 00.0000000  0  2G05G07\n"  // cut off
        "  20000000.400\n";
    testsupport::TempDir dir;
    auto ws = load(dir.write("t.24o", text));
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(fileEpochs(ch), 2u);
    for (const EpochRecord& e : ch.epochs) {
        // The two-digit year 24 is read as 2024.
        EXPECT_EQ(e.time.year, 2024);
        EXPECT_EQ(e.time.day, 1);
    }
    EXPECT_EQ(ch.epochs.back().time.msOfDay, 86399000);
    // The fraction .300 identifies the good epoch at 23:59:59. The rejected one with the same time
    // carried .200, so its data line was neither kept nor taken for the next epoch's.
    EXPECT_EQ(ch.epochs.back().satellites()[0].signalSpan()[0].code, 20000000.300);
    EXPECT_EQ(ch.lastAppendedTime.msOfDay, 86399000);
    // The cut-off epoch lies at midnight of the next day. Dropping it must also leave the last
    // epoch's day and the day counter where they were.
    EXPECT_EQ(ch.lastEpochTime.day, 1);
    EXPECT_EQ(ch.epochs.back().time.dayCounter, 0);
}

TEST(RinexLoad, BlankColumnNeverOverwritesAValueOfTheSameSignal) {
    // C4Z and C9Z map to no slot: both go to the slot-0 signal, after 1C.
    std::string text = header3();
    const std::string gpsList = "G    4 C1C L1C S1C C2W";
    // The new list is padded to the length of the old one, which keeps the label in its column.
    text.replace(text.find(gpsList), gpsList.size(), "G    3 C1C C4Z C9Z    ");
    // One RINEX 3 observation field is 16 characters wide: 14 for the value and one each for the
    // loss-of-lock and strength digits.
    const std::string blank(16, ' ');
    struct Case {
        std::string columns;  // C4Z, C9Z
        double code;
        u8 flags;
    };
    // The single value comes first, then last, then not at all. In the first two cases it has to
    // survive whichever side the blank is on; in the third the signal stays at 0 with no flags.
    const Case cases[] = {
        {"  21000000.125  " + blank, 21000000.125, SignalFlags::kCode},
        {blank + "  21000000.500  ", 21000000.5, SignalFlags::kCode},
        {blank + blank, 0.0, 0},
    };
    char epochLine[64];
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The case number becomes the seconds, so the epochs are one second apart and epoch i
        // belongs to case i.
        std::snprintf(epochLine, sizeof epochLine, "> 2024 03 01 10 00 %02zu.0000000  0  1\n", i);
        // The parentheses make the right side a std::string first; without them two character
        // pointers would be added, which does not compile.
        text += epochLine + ("G05  20000000.000  " + cases[i].columns + "\n");
    }
    // RINEX 2: a code listed twice fills one signal the same way.
    const std::string text2 =
        "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
        "TEST                                                        MARKER NAME\n"
        "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
        "456                 ANTTYPE                                 ANT # / TYPE\n"
        "     3    C1    L1    C1                                    # / TYPES OF OBSERV\n"
        "                                                            END OF HEADER\n"
        " 24  3  1 10  0  0.0000000  0  1G05\n"
        "  21000000.125    99000000.250\n";
    testsupport::TempDir dir;
    auto ws = load(dir.write("t.rnx", text));
    const ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(ch.epochs.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const SatEntry& g5 = ch.epochs[i].satellites()[0];
        // Three codes give two signals, because C4Z and C9Z share one entry.
        ASSERT_EQ(g5.signalCount, 2);
        EXPECT_EQ(g5.signalSpan()[0].slot, 1);
        EXPECT_DOUBLE_EQ(g5.signalSpan()[0].code, 20000000.0);
        const SignalEntry* none = findSig(&g5, 0);
        ASSERT_NE(none, nullptr);
        EXPECT_DOUBLE_EQ(none->code, cases[i].code);
        EXPECT_EQ(none->flags, cases[i].flags);
    }
    auto ws2 = load(dir.write("t.24o", text2));
    ASSERT_EQ(ws2->channels[0].epochs.size(), 1u);
    const SatEntry& r2 = ws2->channels[0].epochs[0].satellites()[0];
    ASSERT_EQ(r2.signalCount, 1);
    // The line ends after L1, so the second C1 column is blank and must not clear the value from
    // the first.
    EXPECT_DOUBLE_EQ(r2.signalSpan()[0].code, 21000000.125);
    EXPECT_DOUBLE_EQ(r2.signalSpan()[0].phase, 99000000.25);
    EXPECT_EQ(r2.signalSpan()[0].flags, SignalFlags::kCode | SignalFlags::kPhase);
}

// Runs one small file per status. The texts are cut from one valid header, so each differs from a
// loadable file in one respect, apart from those that are all blanks.
TEST(RinexLoad, StatusCodes) {
    testsupport::TempDir dir;
    IssueFolder issues;
    const std::string okBody = "> 2024 03 01 10 00 00.0000000  0  1\nG05  20000000.000\n";
    // The version must be four characters long, as in 3.04, to keep the file type and the label in
    // their columns.
    auto versionOf = [](const char* v) {
        return std::string("     ") + v + "           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n";
    };
    const std::string full = header3();
    // The header without its first line, so that a case can put another version line in front.
    // Cutting one more line from it removes MARKER NAME, the label missing in one of the cases.
    const std::string body = full.substr(full.find('\n') + 1);
    struct Case {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"RINEX 3", full + okBody, Status::kOk},
        {"49 bytes", std::string(48, ' ') + "\n", Status::kFileTooShort},
        {"50 bytes reach the RINEX branch", std::string(49, ' ') + "\n", Status::kCannotOpenFile},
        {"version 1", versionOf("1.00") + body + okBody, Status::kCannotOpenFile},
        {"version 5", versionOf("5.00") + body + okBody, Status::kCannotOpenFile},
        {"no version line", std::string(200, ' ') + "\n", Status::kCannotOpenFile},
        {"header cut off", full.substr(0, full.find("END OF HEADER") - 60), Status::kBadRinexHeader},
        {"RINEX 2 header cut off",
         "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
         "     1    C1                                                # / TYPES OF OBSERV\n",
         Status::kBadRinexHeader},
        {"header without a required label", versionOf("3.04") + body.substr(body.find('\n') + 1) + okBody,
         Status::kBadRinexHeader},
        {"scale factor",
         header3("G    1 C1C                                                  SYS / SCALE FACTOR\n") + okBody,
         Status::kBadRinexHeader},
        {"not an observation file",
         "     3.04           NAVIGATION DATA     M                   RINEX VERSION / TYPE\n" + body + okBody,
         Status::kBadRinexHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file and loads it into a new workspace; only the issue
        // folder is shared.
        auto ws = load(dir.write("s.rnx", c.text), c.status, issues.path());
        // A failed load must not leave epochs in the channel; only the case expecting kOk may have
        // some.
        EXPECT_TRUE(ws->channels[0].epochs.empty() || c.status == Status::kOk);
    }
    // The log has gathered the messages of the cases so far, so this asks only that a header
    // failure wrote the alarm followed directly by a line number.
    EXPECT_NE(issues.log().find("FATAL ALARM! Can't parse RINEX header\nLn:"), std::string::npos) << issues.log();

    // Built without load because the source type has to be switched off between making the
    // workspace and loading. The file itself is valid, so the status can only come from the
    // switch.
    auto ws = workspaceWith({dir.write("d.rnx", full + okBody).string()});
    ws->job.sourceTypeEnabled[SourceType::kRinex] = 0;
    EXPECT_EQ(loadInputFile(*ws, 0, SourceType::kRinex), Status::kSourceTypeDisabled);
    // The refusal comes before the channel is touched, so its source type is still 0.
    EXPECT_EQ(ws->channels[0].sourceType, 0);
    ws = workspaceWith({(dir.path() / "none.rnx").string()});
    EXPECT_EQ(loadInputFile(*ws, 0, SourceType::kRinex), Status::kCannotOpenFile);
}

// Only the observation file is passed to load; the navigation file is found through its name. The
// copies are needed because the data files lie in different folders under unrelated names, while a
// companion shares folder and stem: ACOR3550.21o and ACOR3550.nav.
TEST(RinexLoad, CompanionNavigationFileFillsTheChannelManager) {
    SKARVELIN_DATA_FILE(rnx, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/BRDC00IGS_R_20201360000_01D_MN.rnx");
    testsupport::TempDir dir;
    const fs::path obs = dir.write("ACOR3550.21o", testsupport::readAll(rnx));
    dir.write("ACOR3550.nav", testsupport::readAll(nav));
    auto ws = load(obs);
    const orbits::SvEphManager* m = ws->channels[0].ephManager.get<orbits::SvEphManager>();
    // Asserted because the checks below use the pointer; it would be null if no navigation data
    // had been attached to the channel.
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->lenient());
    EXPECT_FALSE(m->satellites(orbits::EphSystem::kGalileo).empty());  // the file holds E24
    int channel = 0;
    EXPECT_FALSE(m->glnChannelOfSlot(1, channel));  // the map is emptied after reading
    // The companion adds orbits only; the observations are the same 25 epochs as in the test that
    // loads this file alone.
    EXPECT_EQ(ws->channels[0].epochs.size(), 25u);
}

// Builds the index twice from the same channels, first by time and then by position, to show how
// the two pairings differ.
TEST(RinexLoad, TwoChannelsOnTheCommonEpochIndex) {
    // Channel 0 at 1 s, channel 1 at 5 s, over the same 20 seconds.
    std::string fast = header3(), slow = header3();
    char line[64];
    for (int s = 0; s < 20; ++s) {
        std::snprintf(line, sizeof line, "> 2024 03 01 10 00 %02d.0000000  0  1\n", s);
        fast += std::string(line) + "G05  20000000.000\n";
        // The slow file gets the seconds 0, 5, 10 and 15, so it has four epochs against twenty,
        // each at a time the fast file has too.
        if (s % 5 == 0) slow += std::string(line) + "G05  20000000.000\n";
    }
    testsupport::TempDir dir;
    auto ws = workspaceWith({dir.write("fast.rnx", fast).string(), dir.write("slow.rnx", slow).string()});
    ASSERT_EQ(loadInputFile(*ws, 0, SourceType::kRinex), Status::kOk);
    ASSERT_EQ(loadInputFile(*ws, 1, SourceType::kRinex), Status::kOk);
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByTime(), 0);
    const auto& rows = ws->epochIndex.rows();
    ASSERT_EQ(rows.size(), 20u);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // A row holds each channel's epoch number, or -1 where the channel has no epoch at that
        // time. Row 10 pairs epoch 10 with epoch 2, since 10 / 5 = 2, while row 7 has -1 for the
        // slow channel.
        EXPECT_EQ(rows[r].epoch[0], static_cast<i32>(r));
        EXPECT_EQ(rows[r].epoch[1], r % 5 == 0 ? static_cast<i32>(r / 5) : -1);
    }
    // Clears the rows of the first build before the channels are attached again.
    ws->epochIndex.reset();
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    ASSERT_EQ(ws->epochIndex.rows().size(), 20u);
    // By position, epoch n is paired with epoch n whatever their times: row 3 joins the fast epoch
    // at 3 s to the slow one at 15 s. The slow channel ends there, so row 4 has -1, and the longer
    // channel sets the number of rows.
    EXPECT_EQ(ws->epochIndex.rows()[3].epoch[1], 3);
    EXPECT_EQ(ws->epochIndex.rows()[4].epoch[1], -1);
}
