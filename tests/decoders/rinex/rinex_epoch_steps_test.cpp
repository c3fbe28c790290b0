/*
 * Checks the small steps between the text of a RINEX observation file and the model: building an
 * epoch time, turning system letters and RINEX 2 observation codes into systems and signal slots,
 * and finding the navigation file beside an observation file. The expected values are written out
 * by hand. The time and code tests work on plain arguments, while the companion file tests create
 * real files in a temporary folder, because the search depends on which files exist.
 */
#include "decoders/rinex/rinex_epoch_steps.h"

#include <gtest/gtest.h>

#include "support/test_data.h"

using namespace decoders;
using namespace model;

namespace {

// A refused date fails the calling test but does not stop it, so the checks after it then run on a
// default time.
EpochTime timeOf(int y, int mo, int d, int h, int mi, double s) {
    EpochTime t;
    EXPECT_TRUE(rinexEpochTime(y, mo, d, h, mi, s, t));
    return t;
}

}  // namespace

TEST(RinexEpochTime, RoundsToNearestMillisecondAndKeepsSubSecondEpochsApart) {
    const EpochTime a = timeOf(2023, 3, 12, 10, 20, 30.1234);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.msOfDay, (10 * 3600 + 20 * 60 + 30) * 1000 + 123);
    EXPECT_EQ(a.hour, 10);
    EXPECT_EQ(a.minute, 20);
    // The seconds come from the rounded milliseconds, 30.123, and not from the 30.1234 passed in.
    EXPECT_FLOAT_EQ(a.second, 30.123f);
    EXPECT_EQ(a.year, 2023);
    EXPECT_EQ(a.month, 3);
    EXPECT_EQ(a.day, 12);
    // 20 Hz and 100 Hz epochs stay distinct.
    EXPECT_EQ(timeOf(2023, 3, 12, 0, 0, 0.05).msOfDay, 50);
    EXPECT_EQ(timeOf(2023, 3, 12, 0, 0, 0.06).msOfDay, 60);
    EXPECT_EQ(timeOf(2023, 3, 12, 0, 0, 0.97).msOfDay, 970);
    // 999.9996 ms rounds up to 1000, so the carry has to reach the next whole second.
    EXPECT_EQ(timeOf(2023, 3, 12, 0, 0, 0.9999996).msOfDay, 1000);
    // Receiver clock-steered stamps a hair below the second.
    EXPECT_EQ(timeOf(2005, 4, 2, 0, 0, 29.9999999).msOfDay, 30000);
}

// 59.9996 s is 59999.6 ms and rounds to 60000, which would make 86400000 ms of day, one past the
// last valid value. The time must wrap to 0 and the date move on, also over a leap day, a month
// end and a year end.
TEST(RinexEpochTime, RoundingUpToMidnightGoesToTheNextDay) {
    struct Case {
        int y, mo, d;
        int ny, nmo, nd;
    } cases[] = {
        {2023, 3, 12, 2023, 3, 13}, {2024, 2, 28, 2024, 2, 29}, {2023, 2, 28, 2023, 3, 1}, {2023, 12, 31, 2024, 1, 1}};
    for (const Case& c : cases) {
        const EpochTime t = timeOf(c.y, c.mo, c.d, 23, 59, 59.9996);
        EXPECT_EQ(t.msOfDay, 0);
        EXPECT_EQ(t.hour, 0);
        EXPECT_EQ(t.minute, 0);
        EXPECT_EQ(t.second, 0.0f);
        EXPECT_EQ(t.year, c.ny);
        EXPECT_EQ(t.month, c.nmo);
        EXPECT_EQ(t.day, c.nd);
    }
    // 59999.4 ms rounds down, so this stays on the last millisecond of the same day.
    EXPECT_EQ(timeOf(2023, 12, 31, 23, 59, 59.9994).msOfDay, 86399999);
}

TEST(RinexEpochTime, RefusesWhatIsNotADate) {
    EpochTime t;
    // A marker value: a refused date must leave the caller's time as it was.
    t.msOfDay = 77;
    EXPECT_FALSE(rinexEpochTime(0, 0, 0, 0, 0, 0.0, t));  // a record that was never read
    EXPECT_FALSE(rinexEpochTime(2023, 2, 29, 0, 0, 0.0, t));
    // Hour 24 is refused, not read as midnight of the next day.
    EXPECT_FALSE(rinexEpochTime(2023, 1, 1, 24, 0, 0.0, t));
    EXPECT_FALSE(rinexEpochTime(2023, 1, 1, 0, 0, -1.0, t));
    EXPECT_EQ(t.msOfDay, 77);
}

TEST(RinexSystems, LettersOfEachVersion) {
    EXPECT_EQ(rinex3System('G'), kSysGps);
    EXPECT_EQ(rinex3System('J'), kSysQzss);
    EXPECT_EQ(rinex3System('I'), kSysIrnss);
    EXPECT_EQ(rinex3System(' '), kSysNone);
    // M marks a mixed file in the header and is no satellite system.
    EXPECT_EQ(rinex3System('M'), kSysNone);
    EXPECT_EQ(rinex2System(' '), kSysGps);  // RINEX 2: blank means GPS
    EXPECT_EQ(rinex2System('E'), kSysGalileo);
    EXPECT_EQ(rinex2System('C'), kSysNone);
    EXPECT_EQ(rinex2System('J'), kSysNone);
}

// A code gives a group, and the group together with the system gives the slot. L2 shares group 3
// with P2, not group 4 with C2, so on GPS it lands in slot 23 and C2 in slot 27.
TEST(Rinex2Codes, GroupsAndSlotsFollowTheFrequencyTable) {
    struct Case {
        const char* code;
        int group;
        u8 flag;
    } cases[] = {
        {"C1", 1, SignalFlags::kCode},
        {"P1", 2, SignalFlags::kCode},
        {"L1", 1, SignalFlags::kPhase},
        {"D1", 1, SignalFlags::kDoppler},
        {"S1", 1, SignalFlags::kSnr},
        {"C2", 4, SignalFlags::kCode},
        {"P2", 3, SignalFlags::kCode},
        {"L2", 3, SignalFlags::kPhase},
        {"S2", 3, SignalFlags::kSnr},
        {"C5", 5, SignalFlags::kCode},
        {"L7", 6, SignalFlags::kPhase},
        {"D8", 7, SignalFlags::kDoppler},
        {"S6", 8, SignalFlags::kSnr},
        {"P5", 0, 0},
        {"P7", 0, 0},
        {"T1", 0, 0},
        {"L9", 0, 0},
        {"C", 0, 0},
    };
    for (const Case& c : cases) {
        const Rinex2Code r = rinex2Code(c.code);
        EXPECT_EQ(r.group, c.group) << c.code;
        // Group 0 means the code is not used, and its flag is then left unchecked.
        if (c.group) {
            EXPECT_EQ(r.flag, c.flag) << c.code;
        }
    }
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 1), 1);
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 2), 6);
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 3), 23);
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 4), 27);
    // Slot 0 means the system has no signal in that group.
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 6), 0);
    EXPECT_EQ(rinex2GroupSlot(kSysGlonass, 2), 5);
    EXPECT_EQ(rinex2GroupSlot(kSysGlonass, 4), 18);
    EXPECT_EQ(rinex2GroupSlot(kSysSbas, 5), 39);
    EXPECT_EQ(rinex2GroupSlot(kSysGalileo, 1), 4);
    EXPECT_EQ(rinex2GroupSlot(kSysGalileo, 8), 50);
    EXPECT_EQ(rinex2GroupSlot(kSysBeidou, 1), 0);
    EXPECT_EQ(rinex2GroupSlot(kSysGps, 9), 0);
}

// The files are added one by one, so each search also sees the earlier ones: the .nav file must
// win while the .21p file is still there.
TEST(CompanionNavFile, PrefersNavStemThenPEnding) {
    testsupport::TempDir dir;
    const std::string obs = dir.write("site0010.21o", "x").string();
    EXPECT_EQ(findCompanionNavFile(obs), "");
    const std::string p = dir.write("site0010.21p", "x").string();
    EXPECT_EQ(findCompanionNavFile(obs), p);
    const std::string nav = dir.write("site0010.nav", "x").string();
    EXPECT_EQ(findCompanionNavFile(obs), nav);

    // With an upper-case ending the search must try upper-case endings too, which matters where
    // file names are case-sensitive.
    const std::string upper = dir.write("SITE0010.21O", "x").string();
    const std::string upperP = dir.write("SITE0010.21P", "x").string();
    EXPECT_EQ(findCompanionNavFile(upper), upperP);
    const std::string upperNav = dir.write("SITE0010.NAV", "x").string();
    EXPECT_EQ(findCompanionNavFile(upper), upperNav);

    // A long name ending in .rnx finds only the ".nav" twin.
    const std::string rnx = dir.write("ABCD00XYZ_R_20210010000_01D_30S_MO.rnx", "x").string();
    EXPECT_EQ(findCompanionNavFile(rnx), "");
    const std::string rnxNav = dir.write("ABCD00XYZ_R_20210010000_01D_30S_MO.nav", "x").string();
    EXPECT_EQ(findCompanionNavFile(rnx), rnxNav);

    // A dot before the file name, or leading it, is no extension.
    dir.write("..nav", "x");
    EXPECT_EQ(findCompanionNavFile((dir.path() / ".hidden").string()), "");
    EXPECT_EQ(findCompanionNavFile(""), "");
}

TEST(CompanionNavFile, LongPathsAreSearchedWhole) {
    testsupport::TempDir dir;
    // Used for both folder and file, the name takes the path past 400 characters while each part
    // stays below the usual 255 limit for one name.
    const std::string longName(200, 'a');
    std::filesystem::create_directories(dir.path() / longName);
    const std::string obs = dir.write(longName + "/" + longName + ".21o", "x").string();
    const std::string nav = dir.write(longName + "/" + longName + ".nav", "x").string();
    // Guards the test itself: the path must exceed 260 characters, the classic Windows limit, or a
    // shortened buffer would go unnoticed.
    ASSERT_GT(obs.size(), 260u);
    EXPECT_EQ(findCompanionNavFile(obs), nav);
}
