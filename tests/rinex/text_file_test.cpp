/*
 * Checks TextFile, which opens a RINEX file and identifies it from its head, and the small helpers
 * for versions, years, dates, times and header labels. A successful open leaves the version, type
 * and system set and the next line ready for the header readers; for a compact file it goes
 * through the wrapper's own lines first. A failed open leaves its reason in the error text.
 * Successful heads come mostly from real data files, the failing ones from bytes written to a
 * temporary folder.
 */
#include "rinex/text_file.h"

#include <string>

#include <gtest/gtest.h>

#include "support/rinex_header_line.h"
#include "support/test_data.h"

using rinex::TextFile;
using rinex::Version;

namespace {

using testsupport::hl;

}  // namespace

TEST(RinexTextFile, IdentifiesRealFileHeads) {
    struct Case {
        const char* file;
        Version version;
        char type;
        char system;
        bool compact;
        Version compactVersion;
    };
    // The version is that of the RINEX data, even in a compact file: york0440.15d is 2.11 inside a
    // 1.0 wrapper. The minor part counts hundredths, so 2.10 is {2, 10} and 3.02 is {3, 2}. A
    // plain file is expected to keep a default compactVersion.
    const Case cases[] = {
        {"rinex-obs/07590920.05o", {2, 10}, 'O', 'G', false, {}},
        {"rinex-obs/york0440.15o", {2, 11}, 'O', 'G', false, {}},
        {"rinex-obs/KOSG0010.95O", {2, 0}, 'O', 'G', false, {}},
        {"rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx", {3, 3}, 'O', 'M', false, {}},
        {"rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx", {3, 4}, 'O', 'M', false, {}},
        {"rinex-obs/york0440.15d", {2, 11}, 'O', 'G', true, {1, 0}},
        {"rinex-obs/AJAC3550.21D", {2, 11}, 'O', 'M', true, {1, 0}},
        {"rinex-obs/flrs0010.12d", {3, 2}, 'O', 'M', true, {3, 0}},
        {"rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx", {3, 5}, 'O', 'M', true, {3, 0}},
        {"rinex-nav/AMEL00NLD_R_20210010000_01D_MN.rnx", {3, 4}, 'N', 'M', false, {}},
        {"rinex-nav/KMS300DNK_R_20221591000_01H_MN.rnx", {4, 0}, 'N', 'M', false, {}},
    };
    for (const Case& c : cases) {
        SKARVELIN_DATA_FILE(path, c.file);
        TextFile f;
        ASSERT_TRUE(f.open(path)) << c.file << ": " << f.errorText();
        EXPECT_EQ(f.version(), c.version) << c.file;
        EXPECT_EQ(f.fileType(), c.type) << c.file;
        EXPECT_EQ(f.system(), c.system) << c.file;
        EXPECT_EQ(f.isCompact(), c.compact) << c.file;
        EXPECT_EQ(f.compactVersion(), c.compactVersion) << c.file;
        EXPECT_FALSE(f.hasErrors());
        // The header readers start on the line after RINEX VERSION / TYPE.
        const std::string next(f.readLine());
        // A null result shows that open() consumed the version line itself, and for a compact file
        // the wrapper's lines before it.
        EXPECT_EQ(rinex::findHeaderLabel(rinex::versionLabels(), next), nullptr) << c.file;
    }
}

TEST(RinexTextFile, OpeningFailuresLeaveTheirReason) {
    testsupport::TempDir dir;
    const std::string crxFirst = hl("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE");
    struct Case {
        const char* name;
        std::string bytes;
        std::string error;  // exact text, or a prefix when it ends with '*'
    };
    // The "*" alone is an empty prefix, so that case accepts any error text. Labels start at
    // column 61, so the extra blank in front of one moves it out of place and it must not be
    // recognised. The quoted text of the last case is the whole nine-character version field.
    const Case cases[] = {
        {"empty", "", "Empty file"},
        {"short first line", "     2.11           OBSERVATION DATA\n", "*"},
        {"no identification label", hl("     2.11           OBSERVATION DATA    G", "COMMENT"), "Unknown file type"},
        {"label at column 62", hl("     2.11           OBSERVATION DATA    G", " RINEX VERSION / TYPE"),
         "Unknown file type"},
        {"compact without version line", crxFirst + hl("RNX2CRX", "CRINEX PROG / DATE") + "\n\n",
         "Not found label RINEX VERSION / TYPE"},
        {"bad version field", hl("     x.11           OBSERVATION DATA    G", "RINEX VERSION / TYPE"),
         "Col:1 Failed convert a string \"     x.11\" to float"},
    };
    for (const Case& c : cases) {
        TextFile f;
        EXPECT_FALSE(f.open(dir.write("f.rnx", c.bytes))) << c.name;
        // A file that could be opened but not identified stays open with its error, while the
        // missing file and the folder below leave the object closed.
        EXPECT_TRUE(f.isOpen()) << c.name;
        EXPECT_TRUE(f.hasErrors()) << c.name;
        // back() needs a non-empty string, so a new case must always give an error text or "*".
        if (c.error.back() == '*')
            EXPECT_EQ(f.errorText().substr(0, c.error.size() - 1), c.error.substr(0, c.error.size() - 1)) << c.name;
        else
            EXPECT_EQ(f.errorText(), c.error) << c.name;
    }

    TextFile f;
    EXPECT_FALSE(f.open(dir.path() / "missing.rnx"));
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(f.hasErrors()) << "the reason an open failed is reported";
    EXPECT_FALSE(f.open(dir.path()));
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(f.hasErrors());
}

TEST(RinexTextFile, CompactHeadWithProgramLineAndReport) {
    testsupport::TempDir dir;
    std::string bytes = hl("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE");
    bytes += hl("RNX2CRX ver.4.0.7                       28-Dec-21 00:17", "CRINEX PROG / DATE");
    bytes += "\n";
    bytes += hl("     2.11           OBSERVATION DATA    R (GLONASS)", "RINEX VERSION / TYPE");
    bytes += hl("", "END OF HEADER");
    TextFile f;
    ASSERT_TRUE(f.open(dir.write("x.21d", bytes)));
    EXPECT_TRUE(f.isCompact());
    EXPECT_EQ(f.compactVersion(), Version(1, 0));
    EXPECT_EQ(f.version(), Version(2, 11));
    EXPECT_EQ(f.system(), 'R');
    // The two wrapper lines, the blank line and the version line make four; END OF HEADER is still
    // unread. The report below takes its "Ln:4" from this count.
    EXPECT_EQ(f.lineCount(), 4u);
    f.errorStream() << "Some problem";
    EXPECT_EQ(f.errorReport(), "Ln:4 Some problem");
    f.clearErrors();
    EXPECT_FALSE(f.hasErrors());
    // An error is set again first, since otherwise the check after close() would pass without
    // close() clearing anything.
    f.errorStream() << "x";
    f.close();
    EXPECT_FALSE(f.hasErrors()) << "closing empties the error text";
}

TEST(RinexTextFile, VersionsYearsDatesAndLabels) {
    // The fraction is read as hundredths, so 2.1 means 2.10, not 2.01. Numbers such as 4.01 have
    // no exact double, and merely cutting off the product with 100 could lose one from the minor
    // part.
    EXPECT_EQ(Version(3.05), Version(3, 5));
    EXPECT_EQ(Version(2.1), Version(2, 10));
    EXPECT_EQ(Version(4.01), Version(4, 1));
    EXPECT_GT(Version(4.01), Version(4.0));
    EXPECT_LT(Version(4.01), Version(4.02));
    EXPECT_EQ(Version(4, 2).print(), "4.02");
    EXPECT_EQ(Version(1, 0).print(), "1.00");

    // 80 to 99 become 19xx and 0 to 79 become 20xx; a number outside 0 to 99, such as 100 or -1,
    // comes back unchanged.
    for (auto [in, out] : {std::pair{79, 2079}, {80, 1980}, {99, 1999}, {0, 2000}, {100, 100}, {2024, 2024}, {-1, -1}})
        EXPECT_EQ(rinex::rinexFullYear(in), out) << in;
    EXPECT_TRUE(rinex::isValidRinexDate(0, 2, 29));
    EXPECT_FALSE(rinex::isValidRinexDate(19, 2, 29));
    EXPECT_FALSE(rinex::isValidRinexDate(21, 13, 1));
    // Seconds may come as close to 60 as they like but not reach it, so a leap second written as
    // 60 is refused.
    EXPECT_TRUE(rinex::isValidRinexTime(23, 59, 59.9999999));
    EXPECT_FALSE(rinex::isValidRinexTime(23, 59, 60.0));
    EXPECT_FALSE(rinex::isValidRinexTime(24, 0, 0.0));

    // The label is found with its trailing blanks here and without them in the navigation lookup
    // below.
    const auto* found = rinex::findHeaderLabel(rinex::obsHeaderLabels(), hl("", "LEAP SECONDS        "));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->index, rinex::ObsLabel::kLeapSeconds);
    const auto* nav = rinex::findHeaderLabel(rinex::navHeaderLabels(), hl("", "LEAP SECONDS"));
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(nav->index, rinex::NavLabel::kLeapSeconds);
    // Both tables hold this label text, each with an entry of its own. The casts allow a
    // comparison of addresses whatever the two entry types are.
    EXPECT_NE(static_cast<const void*>(found), static_cast<const void*>(nav));
    EXPECT_EQ(rinex::findHeaderLabel(rinex::obsHeaderLabels(), std::string(60, ' ')), nullptr);
    // A line of exactly 60 characters has an empty label and gives null, but a shorter one throws,
    // so a caller must check the length before asking.
    EXPECT_THROW(rinex::findHeaderLabel(rinex::obsHeaderLabels(), std::string(59, ' ')), std::out_of_range);
}
