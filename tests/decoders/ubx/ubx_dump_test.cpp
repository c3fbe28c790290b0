/*
 * Checks the readable text that loading a UBX log produces when a channel's dump mode is on, and
 * that this text takes the place of epochs. Logs come from recorded files or are built in memory,
 * and pass through loadUbxFile with a sink on the channel that collects one text per frame.
 * Recorded messages are compared whole with golden texts, while zero-filled NAV messages are
 * checked by line count and by their first and last lines. The last test covers damaged and
 * unknown frames, and where the text goes with the dump off or with no sink set.
 */
#include "decoders/ubx/ubx_dump.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/ubx/ubx_conversion.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "ubx_test_util.h"

using namespace decoders;
using model::ChannelRecord;
using ubxtest::Bytes;

namespace {

// The dump texts of a log, one per frame, with the dump on.
std::vector<std::string> dumpTexts(const std::string& bytes, std::size_t* epochs = nullptr) {
    // The directory has to outlive the load below, since the log is read back from it by path.
    testsupport::TempDir dir;
    const auto path = dir.write("log.ubx", bytes);
    auto channel = std::make_unique<ChannelRecord>();
    channel->ubxDumpMode = 1;
    std::vector<std::string> texts;
    // The sink gets a view, so each text is copied into a string of its own. The lambda holds a
    // reference to the local vector, which is sound because the load finishes before this function
    // returns.
    channel->ubxDumpSink = [&texts](std::string_view t) { texts.emplace_back(t); };
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed load the caller still gets the texts collected so
    // far.
    EXPECT_TRUE(loadUbxFile(*channel, path.string()));
    if (epochs) *epochs = channel->epochs.size();
    return texts;
}

// The first text whose header names the message.
std::string firstText(const std::vector<std::string>& texts, const std::string& head) {
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test and a name further inside a text does not count.
    for (const std::string& t : texts)
        if (t.rfind(head, 0) == 0) return t;
    // With no match the result is empty, so the comparison with a golden text fails and prints the
    // whole expected text.
    return {};
}

}  // namespace

// Golden texts written from the payloads by the protocol description's
// layouts and scalings (prStdev 0.01 x 2^n m, cpStdev 0.004 x n cycles,
// doStdev 0.002 x 2^n Hz).
TEST(UbxDump, MessagesOfRealLogs) {
    // The head picks the frame and the golden is its complete text. Both begin with a newline,
    // because every dump text opens with one.
    struct Case {
        const char* file;
        const char* head;
        const char* golden;
    };
    // The newline right after each opening R"txt( belongs to the golden and stands for that
    // leading newline. Spaces inside the raw strings are compared too, so these blocks cannot be
    // re-indented.
    const Case cases[] = {
        {"ubx/pygpsdata-MIXED.log", "\n[UBX] [NAV-PVT] ",
         R"txt(
[UBX] [NAV-PVT] 01-07 [0x01-0x07] CRC: OK
iTOW      : 473613000 [ms]
year      : 2020
month     : 10
day       : 23
hour      : 11
min       : 33
sec       : 15
valid     : 0x37
 validDate: 1
 validTime: 1
 fullRsvld: 1
 validMag : 0
tAcc      : 17
nano      : 52792
fixType   : 3
flags     : 0x01
 gnssFixOK: 1
 diffSoln : 0
 psmState : 0
 headVehVld: 0
 carrSoln : 0
flags2    : 0x0A
 confAvai : 0
 confDate : 0
 confTime : 0
numSV     : 15
lon       : -2.24029640000 [deg]
lat       : 53.45066910000 [deg]
height    : 75699 [mm]
hMSL      : 27215 [mm]
hAcc      : 6298 [mm]
vAcc      : 8101 [mm]
velN      : 27 [mm/s]
velE      : -4 [mm/s]
velD      : 11 [mm/s]
gSpeed    : 27 [mm/s]
headMot   : 7.70506 [deg]
sAcc      : 715 [mm/s]
headAcc   : 39.0545 [deg]
pDOP      : 1.3500
flags3    : 0x00
 invalidLlh: 0
 lastCorAge: 0
headVeh   : 0.0000
magDec    : 0.0000
magAcc    : 0.0000
)txt"},
        {"ubx/pygpsdata-NAV.log", "\n[UBX] [NAV-CLOCK] ",
         R"txt(
[UBX] [NAV-CLOCK] 01-34 [0x01-0x22] CRC: OK
iTOW      : 560117000 [ms]
clkB      : -638345 [ns]
clkD      : -48 [ns]/s
tAcc      : 4 [ns]
fAcc      : 599 [ps]/s
)txt"},
        // Rows without a valid pseudorange or phase print "Invalid"; G06's
        // prStdev 6 is 0.64 m.
        {"ubx/pygpsdata-RXMRAWX.log", "\n[UBX] [RXM-RAWX] ",
         R"txt(
[UBX] [RXM-RAWX] 02-21 [0x02-0x15] CRC: OK
rcvTow    :  223793.000000000 [s]
week      :  2327
leapS     :  18
numMeas   :  23
recStat   :  0x01
 leapSec  :  1
 clkReset :  0
version   :  1
gnss   sv  sig freq  cno range              pahse              dopp            lockt prStd   cpStd   doStd    prV  cpV  1/2 -1/2
   0   11    0    0   43    21431659.961168   112624126.092170       366.01074 64500    0.16   0.004   0.128    1    1    1    0
   3   11    0    0   45    23388266.420824   121788836.881642     -1343.67700 64500    0.08   0.004   0.128    1    1    1    0
   3   21    0    0   43    21944027.967587   114268322.287703        -6.21704 64500    0.08   0.004   0.128    1    1    1    1
   3   42    0    0   48    24290964.672471   126489440.826255      2302.08618 64500    0.08   0.004   0.064    1    1    1    0
   3   50    0    0   41    22660122.874940   117997202.832629      1363.71875 64500    0.16   0.008   0.256    1    1    1    1
   3   34    0    0   45    24132893.363859   125666285.332647     -2736.27588 64500    0.08   0.004   0.128    1    1    1    1
   6    3    0   12   42    20505357.148790   109766763.532506      2015.00757 64500    0.32   0.008   0.128    1    1    1    0
   6   18    0    4   46    20222732.420179   107950329.939275     -1145.32336 64500    0.32   0.004   0.064    1    1    1    0
   6   17    0   11   25    21889633.295238            Invalid     -4390.41846     0    5.12   0.060   2.048    1    0    0    0
   6   19    0   10   26    21686508.780912            Invalid      2402.61279     0    5.12   0.060   2.048    1    0    0    0
   6   11    0    7   28    22018183.361060   117658468.233115     -1140.97180 64500    1.28   0.028   0.512    1    1    1    1
   6    1    0    8   18    22743120.940194            Invalid     -3792.70654     0   10.24   0.060   8.192    1    0    0    0
   2    8    0    0   28    23858352.861107   125376443.516582     -1376.62341 14000    2.56   0.024   0.512    1    1    1    0
   2    7    0    0   48    24214677.327190   127248980.046569      1358.44055 64500    0.08   0.004   0.064    1    1    1    0
   0    6    0    0   33    21565176.164687   113325769.798893     -2675.57251 64500    0.64   0.020   0.512    1    1    1    1
   0   29    0    0   28    24731761.429656   129966287.523427       884.78168 43240    1.28   0.028   0.512    1    1    1    0
   3   16    0    0   24    40842571.425259            Invalid     -1434.88708     0    2.56   0.060   2.048    1    0    0    0
   6    2    0    3   19    19675402.925461            Invalid     -1496.81824     0   10.24   0.060   8.192    1    0    0    0
   6   12    0    6   18    22155358.561108            Invalid      2893.86279     0   10.24   0.060   8.192    1    0    0    0
   0    7    0    0   28    22314327.690779   117262596.469160      1962.57275 41440    0.64   0.024   0.512    1    1    1    1
   2   13    0    0   27    24994747.513504   131348310.085431     -2783.71045 64500    1.28   0.028   0.512    1    1    1    0
   2   26    0    0   35    23955077.369383   125884769.584346        94.67871 64500    0.32   0.016   0.256    1    1    1    0
   2    3    0    0   22    27440101.139800            Invalid     -3019.35889     0    5.12   0.060   8.192    1    0    0    0
)txt"},
        {"ubx/pygpsdata-MON.log", "\n[UBX] [MON-VER] ",
         R"txt(
[UBX] [MON-VER] 10-04 [0x0A-0x04] CRC: OK
sw        : EXT CORE 1.00 (f17067)
hw        : 00190000
ext_num   : 6
ROM BASE 0x118B2060:
FWVER=HPG 1.50:
PROTVER=27.50:
MOD=ZED-F9P:
GPS;GLO;GAL;BDS:
SBAS;QZSS:
)txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = testsupport::dataFile(c.file);
        // The skip leaves the whole test, not just this case: one absent file also drops the cases
        // after it.
        if (!path) GTEST_SKIP() << "test data not found: " << c.file;
        // Starts at a value other than the expected 0, so the check below passes only if dumpTexts
        // really stored the count.
        std::size_t epochs = 99;
        const auto texts = dumpTexts(testsupport::readAll(*path), &epochs);
        // Only the first frame of the named message is compared; later ones in the same log are
        // not looked at.
        EXPECT_EQ(firstText(texts, c.head), c.golden);
        EXPECT_EQ(epochs, 0u);  // the dump closes no epochs
    }
}

// NAV messages whose records are never filled list their fields as zeros,
// in the order of the u-blox protocol description's payload layouts; the
// first and last field and the count tell each message's list apart.
TEST(UbxDump, UnfilledNavMessagesListTheirFieldsInProtocolOrder) {
    // The payload is a size in bytes and lines counts what follows the header line. The first line
    // must match in full, the last only by its beginning.
    struct Case {
        std::uint8_t id;
        std::size_t payload;
        const char* first;
        const char* last;
        std::size_t lines;
    };
    // NAV-SAT is sent as its 8-byte head alone, so its last line is the heading of the satellite
    // table with no row below it.
    const Case cases[] = {
        {0x01, 20, "iTOW      : 0 [ms]", "pAcc      : 0 [cm]", 5},           // NAV-POSECEF
        {0x02, 28, "iTOW      : 0 [ms]", "vAcc      : 0 [mm]", 7},           // NAV-POSLLH
        {0x03, 16, "iTOW      : 0 [ms]", "msss      : 0 [ms]", 20},          // NAV-STATUS
        {0x04, 18, "iTOW      : 0 [ms]", "eDOP      : 0.00", 8},             // NAV-DOP
        {0x11, 20, "iTOW      : 0 [ms]", "sAcc      : 0 [cm/s]", 5},         // NAV-VELECEF
        {0x12, 36, "iTOW      : 0 [ms]", "cAcc      : 0.0000000 [deg]", 9},  // NAV-VELNED
        {0x14, 36, "version   : 0", "vAcc      : 0", 14},                    // NAV-HPPOSLLH
        {0x35, 8, "iTOW      : 0 [ms]", "gnss svId  cno elev azim prR", 4},  // NAV-SAT
        {0x3B, 40, "version   : 0", "active    : 0", 13},                    // NAV-SVIN
        {0x3C, 64, "version   : 0", " relPosNorm: 0", 27},                   // NAV-RELPOSNED
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "NAV 0x" << std::hex << int{c.id});
        // An all-zero payload cannot show whether the values were read from it. The NAV-DOP frame
        // filled with 7s in the next test settles that.
        const auto texts = dumpTexts(ubxtest::text(ubxtest::frame(0x01, c.id, Bytes(c.payload, 0))));
        ASSERT_EQ(texts.size(), 1u);
        const std::string& t = texts[0];
        // The searched text is 8 characters long with its newline, hence the at + 8 below, which
        // lands on the first field line.
        const std::size_t at = t.find("CRC: OK\n");
        ASSERT_NE(at, std::string::npos);
        std::vector<std::string> lines;
        for (std::size_t b = at + 8, e; b < t.size(); b = e + 1) {
            e = t.find('\n', b);
            // This must stop the test and not merely report: with e at npos, e + 1 wraps to 0 and
            // the loop would start over from the beginning without end.
            ASSERT_NE(e, std::string::npos);
            lines.push_back(t.substr(b, e - b));
        }
        // Also guards front() and back(), which are undefined on an empty vector.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(lines.back().rfind(c.last, 0), 0u) << lines.back();
    }
}

// Three frames in one log give three texts in log order: a damaged one, one of unknown type and a
// MON-VER with more extensions than are kept. Separate loads then cover a message without a
// record, the dump switched off, and the dump on without a sink.
TEST(UbxDump, HeadersAndSwitch) {
    Bytes badPvt = ubxtest::navPvt(ubxtest::Pvt{});
    // Index 20 is payload byte 14, after the 6 header bytes. Class, id and length stay intact, so
    // the frame is still delimited and named, but its checksum no longer fits.
    badPvt[20] ^= 0x10;
    Bytes log = badPvt;
    ubxtest::append(log, ubxtest::frame(0x7F, 0x7E, Bytes(4, 1)));  // not in the message table
    // A 40-byte head and twelve 30-byte extensions, 400 bytes in all.
    Bytes mon(40 + 12 * 30, 0);
    // Each extension is one letter followed by zeros, A to L. The tenth, J, starts at byte 310 and
    // the eleventh, K, at 340, so J must be the last one printed.
    for (int i = 0; i < 12; ++i) mon[40 + 30 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('A' + i);
    ubxtest::append(log, ubxtest::frame(0x0A, 0x04, mon));
    const auto texts = dumpTexts(ubxtest::text(log));
    ASSERT_EQ(texts.size(), 3u);
    // Equality with the header alone shows that a frame with a bad checksum lists no fields.
    EXPECT_EQ(texts[0], "\n[UBX] [NAV-PVT] 01-07 [0x01-0x07] CRC: ERR\n");
    EXPECT_EQ(texts[1], "\n[UBX] 127-126 [0x7F-0x7E] CRC: OK\n");
    // Ten extensions are kept.
    EXPECT_NE(texts[2].find("ext_num   : 10\n"), std::string::npos);
    EXPECT_NE(texts[2].find("\nJ:\n"), std::string::npos);
    EXPECT_EQ(texts[2].find("\nK:\n"), std::string::npos);

    // Messages without a filled record print zeros.
    const auto dop = dumpTexts(ubxtest::text(ubxtest::frame(0x01, 0x04, Bytes(18, 7))));
    ASSERT_EQ(dop.size(), 1u);
    EXPECT_EQ(dop[0].rfind("\n[UBX] [NAV-DOP] 01-04 [0x01-0x04] CRC: OK\n", 0), 0u);
    // Two bytes of 7 make 0x0707, or 1799, which would print as 17.99 if the payload were read.
    EXPECT_NE(dop[0].find("gDOP      : 0.00\n"), std::string::npos);

    // With the dump off, nothing is written and the epochs are made.
    testsupport::TempDir dir;
    ubxtest::Pvt p;
    p.iTOW = 473613000;
    const auto path = dir.write("pvt.ubx", ubxtest::text(ubxtest::navPvt(p)));
    auto channel = std::make_unique<ChannelRecord>();
    int calls = 0;
    // The sink is set while ubxDumpMode keeps its default, so a count of 0 is due to the mode and
    // not to a lack of somewhere to write.
    channel->ubxDumpSink = [&calls](std::string_view) { ++calls; };
    ASSERT_TRUE(loadUbxFile(*channel, path.string()));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(channel->epochs.size(), 1u);

    // With the dump on and no dump sink, the text goes to standard output
    // (a diagnostic dump, not a message box per frame).
    platform::RecordingMessageSink messages;
    // The recorder is a local object, so the earlier sink is kept and put back before the test can
    // end.
    platform::MessageSink* previous = platform::setMessageSink(&messages);
    auto bare = std::make_unique<ChannelRecord>();
    bare->ubxDumpMode = 1;
    testing::internal::CaptureStdout();
    // The result is only stored here. An ASSERT at this point could return with standard output
    // still captured and the global sink pointing at a destroyed recorder; it comes after both are
    // restored.
    const bool loaded = loadUbxFile(*bare, path.string());
    const std::string out = testing::internal::GetCapturedStdout();
    platform::setMessageSink(previous);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(messages.messages().empty());
    // On failure only the first 80 characters are shown, enough to see the header.
    EXPECT_EQ(out.rfind("\n[UBX] [NAV-PVT]", 0), 0u) << out.substr(0, 80);
}
