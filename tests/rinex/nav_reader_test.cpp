/*
 * Reads RINEX 2, 3 and 4 navigation files through readNavFile and checks what reaches the loader:
 * header, records, error reports and opening failures. Expectations come from counting record
 * start lines in the text, from converting chosen records with the support helpers, or from
 * reading an undamaged file and comparing it with an altered copy. CollectingLoader keeps what the
 * callbacks deliver, and readOnce lets the two tests over the large file tables share one reading
 * per file. Altered and hand-written inputs go to a temporary directory first, so they take the
 * same path through readNavFile.
 */
#include "rinex/nav_reader.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rinex/text_file.h"
#include "support/nav_record_text.h"
#include "support/test_data.h"

using namespace rinex;

namespace {

// Copies what the reader reports, so that a test can inspect it after readNavFile has returned.
// Records stay in order of delivery, which the broken-record test relies on when it compares by
// index. A later header would overwrite an earlier one; the counter is what reveals a second call.
struct CollectingLoader : EphLoader {
    int headers = 0;
    NavHeader header;
    std::vector<NavData> records;
    std::vector<std::string> errors;  // error reports ("Ln:n text")
    std::vector<std::string> openFailed;

    void onHeader(const NavHeader& h) override {
        ++headers;
        header = h;
    }
    void onRecord(const NavData& r) override { records.push_back(r); }
    void onOpenFailed(const std::string& path) override { openFailed.push_back(path); }
    // The report is turned into text during the callback; no reference to the file is kept beyond
    // it.
    void onError(const TextFile& file) override { errors.push_back(file.errorReport()); }

    // Systems without records have no entry, so comparing two such maps also exposes a system that
    // should not be there at all.
    std::map<char, int> countBySystem() const {
        std::map<char, int> n;
        for (const auto& r : records) ++n[r.system];
        return n;
    }
    // Finds the first record with the same satellite, day and time of day. Year and month are not
    // part of the match; expectSameRecord compares them afterwards. The pointer leads into
    // `records` and is valid only as long as that vector is not changed.
    const NavData* find(const NavData& like) const {
        for (const auto& r : records) {
            if (r.system == like.system && r.prn == like.prn && r.day == like.day && r.hour == like.hour &&
                r.minute == like.minute && r.second == like.second)
                return &r;
        }
        return nullptr;
    }
};

// A data file read once per test run: its text and what the reader gives.
struct ReadFile {
    std::string text;
    bool ok = false;
    CollectingLoader loader;
};
// An empty slot marks a file not read yet. The cache is static, so the returned reference, and
// pointers that find() gives into its records, remain usable in later tests. A reading that
// returned false is cached like any other, with its errors and the records that did arrive.
const ReadFile& readOnce(const std::filesystem::path& path) {
    static std::map<std::string, std::unique_ptr<ReadFile>> cache;
    auto& slot = cache[path.string()];
    if (!slot) {
        slot = std::make_unique<ReadFile>();
        slot->text = testsupport::readAll(path);
        slot->ok = readNavFile(path, slot->loader);
    }
    return *slot;
}

// Record start lines counted from the text alone, per system letter.
// RINEX 4: "> EPH" lines of the record kinds that are read.
std::map<char, int> grepRecordStarts(const std::string& text, int major, char rinex2System) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto digitOrBlank = [&](char c) { return c == ' ' || digit(c); };
    std::map<char, int> n;
    bool header = true;
    for (const auto& line : testsupport::splitLines(text)) {
        if (header) {
            // The line with the label clears the flag but is itself still skipped, so counting
            // starts on the line after it.
            header = line.find("END OF HEADER") == std::string::npos;
            continue;
        }
        // The satellite number sits in the first two columns, whereas orbit lines begin with
        // blanks and fail the digit test at index 1. Indexes 4, 7 and 10 are the last digits of
        // year, month and day: " 1 05  4  2" has 5, 4 and 2 there. The length test comes first and
        // keeps these indexes inside the line.
        if (major == 2) {
            // PRN (I2), year (I2), month (I3), day (I3)
            if (line.size() > 22 && digitOrBlank(line[0]) && digit(line[1]) && line[2] == ' ' &&
                digitOrBlank(line[3]) && digit(line[4]) && digit(line[7]) && digit(line[10])) {
                // The epoch line of RINEX 2 carries no system letter here, so the caller's table
                // supplies it.
                ++n[rinex2System];
            }
        } else if (major == 3) {
            // Snn yyyy mm dd
            if (line.size() > 23 && std::string_view("GRECJIS").find(line[0]) != std::string_view::npos &&
                digitOrBlank(line[1]) && digit(line[2]) && line[3] == ' ' && digit(line[4]) && digit(line[7]) &&
                line[8] == ' ' && digit(line[10]) && digit(line[13])) {
                // The line names its own system. A blank tens digit is accepted in the satellite
                // number, as in "J 1 2014 05 13".
                ++n[line[0]];
            }
        } else if (line.rfind("> EPH ", 0) == 0 && line.size() >= 12) {
            // In "> EPH G01 LNAV" the system letter is at index 6 and the message name starts at
            // index 10. At least 12 characters are required so that a two-letter name such as D1
            // fits; trailing blanks are then cut, making "D1  " equal to "D1".
            const char sys = line[6];
            std::string msg = line.substr(10, 4);
            while (!msg.empty() && msg.back() == ' ') msg.pop_back();
            // Message kinds outside this list are left out of the count. Since the counts are
            // later compared for equality, a GPS CNAV record, for instance, must not be delivered
            // by the reader either. When the reader learns a further kind, this list has to grow
            // with it.
            const bool read = (msg == "LNAV" && (sys == 'G' || sys == 'J' || sys == 'I')) ||
                              (sys == 'E' && (msg == "INAV" || msg == "FNAV")) || (sys == 'R' && msg == "FDMA") ||
                              (sys == 'C' && (msg == "D1" || msg == "D2")) || (sys == 'S' && msg == "SBAS");
            if (read) ++n[sys];
        }
    }
    return n;
}

// Changes the first occurrence only. A missing `from` is recorded as a failure, because the
// unchanged text would otherwise be taken for a damaged variant. The caller gets the text back in
// either case and goes on.
std::string replaceOnce(std::string text, const std::string& from, const std::string& to) {
    const auto pos = text.find(from);
    EXPECT_NE(pos, std::string::npos) << from;
    if (pos != std::string::npos) text.replace(pos, from.size(), to);
    return text;
}

// 1-based number of the line of `text` that starts with `prefix`.
int lineNumberOf(const std::string& text, const std::string& prefix) {
    const auto lines = testsupport::splitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // rfind with position 0 can match only at the start of the line, so it works as a prefix
        // test without searching the rest.
        if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i + 1);
    }
    // Line numbers start at 1, so -1 cannot be mistaken for a hit; the caller asserts a value
    // above 0.
    return -1;
}

// `orbitValues` is how many orbit values the record's layout defines, counted across its lines at
// four per line. Those are compared with `want`; the remaining places up to 28 (seven lines of
// four) must be zero, so values left over from another record or read from spare columns are
// noticed.
void expectSameRecord(const NavData& got, const NavData& want, int orbitValues) {
    EXPECT_EQ(got.system, want.system);
    EXPECT_EQ(got.prn, want.prn);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.month, want.month);
    EXPECT_EQ(got.day, want.day);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(got.clock[k], want.clock[k]) << "clock " << k + 1;
    for (int i = 0; i < orbitValues; ++i) {
        EXPECT_DOUBLE_EQ(got.orbit[i], want.orbit[i]) << "line " << i / 4 + 1 << " field " << i % 4 + 1;
    }
    for (int i = orbitValues; i < 28; ++i) EXPECT_EQ(got.orbit[i], 0.0) << i;
    // Division rounded up gives the number of orbit lines: 12 values need 3, 16 need 4, and 25 or
    // 26 need 7.
    EXPECT_EQ(got.orbitLine, (orbitValues + 3) / 4);
}

}  // namespace

// The start lines found in the text serve as the expected number of records per system. A broken
// record still has a start line, so it is part of that total and has to be subtracted from what
// the loader should have received.
TEST(NavReader, RecordCountsPerSystemMatchTheFileText) {
    const struct {
        const char* file;
        int major;
        char rinex2System;
        int brokenRecords;  // records of the file that do not parse
    } files[] = {
        {"rinex-nav/07590920.05n", 2, 'G', 0},
        {"rinex-nav/brdc1820.10n", 2, 'G', 0},
        {"rinex-nav/brdc0910.09g", 2, 'R', 0},
        {"rinex-nav/amel0010.21g", 2, 'R', 0},
        {"rinex-nav/ceda2100.18e", 2, 'E', 0},
        {"rinex-nav/galileo3.15n", 3, ' ', 1},  // ". 000000000000D+00" in its third record
        {"rinex-nav/qzss_nav3.14n", 3, ' ', 0},
        {"rinex-nav/BRDC00IGS_R_20201360000_01D_MN.rnx", 3, ' ', 0},
        {"rinex-nav/AMEL00NLD_R_20210010000_01D_MN.rnx", 3, ' ', 0},
        {"rinex-nav/CBW100NLD_R_20210010000_01D_MN.rnx", 3, ' ', 0},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx", 3, ' ', 0},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx", 3, ' ', 0},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx", 3, ' ', 0},
        {"rinex-nav/KMS300DNK_R_20221591000_01H_MN.rnx", 4, ' ', 0},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", 4, ' ', 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        SKARVELIN_DATA_FILE(path, f.file);
        const ReadFile& read = readOnce(path);
        auto expected = grepRecordStarts(read.text, f.major, f.rinex2System);
        int total = 0;
        for (const auto& [sys, n] : expected) total += n;
        // Without this, a counting rule that matches nothing would agree with a reader that
        // delivers nothing.
        ASSERT_GT(total, 0);
        const CollectingLoader& loader = read.loader;
        // One broken record is enough to make the result false, but reading continues: the header
        // arrives once, and each broken record adds one error.
        EXPECT_EQ(read.ok, f.brokenRecords == 0);
        EXPECT_EQ(loader.headers, 1);
        EXPECT_EQ(static_cast<int>(loader.errors.size()), f.brokenRecords);
        if (f.brokenRecords == 0) {
            EXPECT_EQ(loader.countBySystem(), expected);
        } else {
            // The table does not say which system a broken record belongs to, so only the sum can
            // be compared here.
            EXPECT_EQ(static_cast<int>(loader.records.size()), total - f.brokenRecords);
        }
    }
}

TEST(NavReader, RecordsMatchTheFileTextFieldByField) {
    // `lines` and `values` must fit together. Eight lines are an epoch line and seven orbit lines,
    // the last of them with one or two values: 6 * 4 + 1 = 25 or 6 * 4 + 2 = 26. Four lines hold
    // 12 values. The RINEX 4 GLONASS record has one orbit line more, hence 5 lines and 16 values.
    const struct {
        const char* file;
        const char* startLine;
        int lines;  // epoch line and orbit lines
        bool rinex2;
        char rinex2System;
        int values;
    } cases[] = {
        {"rinex-nav/brdc1820.10n", " 1 10  7  1  0  0  0.0", 8, true, 'G', 26},
        {"rinex-nav/07590920.05n", " 1 05  4  2  2  0  0.0", 8, true, 'G', 26},
        {"rinex-nav/brdc0910.09g", " 2 09  4  1 21 15  0.0", 4, true, 'R', 12},
        {"rinex-nav/ceda2100.18e", " 5 18  7 29  2 50  0.0", 8, true, 'E', 25},
        {"rinex-nav/qzss_nav3.14n", "J 1 2014 05 13 08 15 12", 8, false, ' ', 26},
        {"rinex-nav/galileo3.15n", "E12 2015 06 19 02 10 10", 8, false, ' ', 25},
        {"rinex-nav/AMEL00NLD_R_20210010000_01D_MN.rnx", "R", 4, false, ' ', 12},
        {"rinex-nav/AMEL00NLD_R_20210010000_01D_MN.rnx", "C", 8, false, ' ', 26},
        {"rinex-nav/CBW100NLD_R_20210010000_01D_MN.rnx", "G", 8, false, ' ', 26},
        {"rinex-nav/BRDC00IGS_R_20201360000_01D_MN.rnx", "E", 8, false, ' ', 25},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx", "G", 8, false, ' ', 26},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx", "C", 8, false, ' ', 26},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", "R01 2023 03 12", 5, false, ' ', 16},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", "C01 2023 03 12 00 00 00", 8, false, ' ', 26},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", "S22 2023 03 12 00 00 16", 4, false, ' ', 12},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", "I02 2023 03 12 00 00 00", 8, false, ' ', 25},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", "J02", 8, false, ' ', 26},
        {"rinex-nav/KMS300DNK_R_20221591000_01H_MN.rnx", "E", 8, false, ' ', 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.startLine);
        SKARVELIN_DATA_FILE(path, c.file);
        const ReadFile& read = readOnce(path);
        const auto lines = testsupport::recordLines(read.text, c.startLine, c.lines);
        // Too few lines would mean that the start text no longer fits the data file; the case
        // stops before converting them.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
        const NavData want = testsupport::navFromLines(lines, c.rinex2, c.rinex2System);
        // The record built from the text acts as the search key, and the one found is then
        // compared in full. If the reader got satellite or time wrong, the lookup gives null and
        // the assertion stops the case before the pointer is used.
        const NavData* got = read.loader.find(want);
        ASSERT_NE(got, nullptr);
        expectSameRecord(*got, want, c.values);
    }
}

TEST(NavReader, HeaderCorrectionsAndLeapSeconds) {
    {
        SKARVELIN_DATA_FILE(path, "rinex-nav/07590920.05n");
        CollectingLoader loader;
        ASSERT_TRUE(readNavFile(path, loader));
        const auto& h = loader.header;
        ASSERT_EQ(h.ionoCorrections.size(), 2u);
        // The RINEX 2 lines are labelled ION ALPHA and ION BETA and carry no name of their own.
        // The header reports them under the names that RINEX 3 writes in the line, so users of the
        // loader see one naming for both versions.
        EXPECT_EQ(h.ionoCorrections[0].nameView(), "GPSA");
        EXPECT_DOUBLE_EQ(h.ionoCorrections[0].coefficients[3], -5.9600e-08);
        EXPECT_EQ(h.ionoCorrections[1].nameView(), "GPSB");
        EXPECT_DOUBLE_EQ(h.ionoCorrections[1].coefficients[0], 8.8060e+04);
        ASSERT_EQ(h.timeSystemCorrections.size(), 1u);
        EXPECT_EQ(h.timeSystemCorrections[0].nameView(), "GPUT");
        EXPECT_DOUBLE_EQ(h.timeSystemCorrections[0].a0, -2.793967723850e-09);
        EXPECT_DOUBLE_EQ(h.timeSystemCorrections[0].a1, -5.329070518200e-15);
        EXPECT_EQ(h.timeSystemCorrections[0].refTime, 61440);
        EXPECT_EQ(h.timeSystemCorrections[0].refWeek, 1061);
        EXPECT_EQ(h.leapSeconds.leapSeconds, 13);
        EXPECT_EQ(h.leapSeconds.futureLeapSeconds, -1);
    }
    {
        SKARVELIN_DATA_FILE(path, "rinex-nav/galileo3.15n");
        CollectingLoader loader;
        // The result is not asserted: this file has a broken record, so it is false, yet the
        // header must have been delivered complete.
        readNavFile(path, loader);
        const auto& h = loader.header;
        ASSERT_EQ(h.ionoCorrections.size(), 1u);
        EXPECT_EQ(h.ionoCorrections[0].nameView(), "GAL");
        EXPECT_DOUBLE_EQ(h.ionoCorrections[0].coefficients[0], .1248e+03);
        // Galileo defines three ionospheric coefficients; the fourth place has to stay zero.
        EXPECT_EQ(h.ionoCorrections[0].coefficients[3], 0.0);
        ASSERT_EQ(h.timeSystemCorrections.size(), 1u);
        EXPECT_EQ(h.timeSystemCorrections[0].nameView(), "GAUT");
        EXPECT_DOUBLE_EQ(h.timeSystemCorrections[0].a0, .3725290298e-08);
        EXPECT_DOUBLE_EQ(h.timeSystemCorrections[0].a1, .532907052e-14);
        EXPECT_EQ(h.timeSystemCorrections[0].refTime, 345600);
        EXPECT_EQ(h.timeSystemCorrections[0].refWeek, 1849);
        EXPECT_EQ(h.leapSeconds.leapSeconds, 16);
        EXPECT_EQ(h.leapSeconds.futureLeapSeconds, 17);
        EXPECT_EQ(h.leapSeconds.week, 1851);
        EXPECT_EQ(h.leapSeconds.day, 3);
    }
    {
        SKARVELIN_DATA_FILE(path, "rinex-nav/brdc0910.09g");
        CollectingLoader loader;
        ASSERT_TRUE(readNavFile(path, loader));
        ASSERT_EQ(loader.header.timeSystemCorrections.size(), 1u);
        EXPECT_EQ(loader.header.timeSystemCorrections[0].nameView(), "GLUT");
        EXPECT_DOUBLE_EQ(loader.header.timeSystemCorrections[0].a0, 0.158790498972E-06);
        EXPECT_EQ(loader.header.leapSeconds.leapSeconds, 15);
    }
    {
        // Galileo RINEX 2.12: ION ALPHA carries three coefficients.
        SKARVELIN_DATA_FILE(path, "rinex-nav/ceda2100.18e");
        CollectingLoader loader;
        ASSERT_TRUE(readNavFile(path, loader));
        ASSERT_EQ(loader.header.ionoCorrections.size(), 1u);
        EXPECT_DOUBLE_EQ(loader.header.ionoCorrections[0].coefficients[2], 4.0283e-03);
        EXPECT_EQ(loader.header.ionoCorrections[0].coefficients[3], 0.0);
    }
}

// Damages a single record in several ways. Each variant must cost exactly that record and one
// error with the right line number, while the records before and after it arrive unchanged. The
// reading of the untouched file is the standard of comparison.
TEST(NavReader, BrokenRecordInTheMiddleIsReportedAndSkipped) {
    SKARVELIN_DATA_FILE(path, "rinex-nav/brdc1820.10n");
    const std::string original = testsupport::readAll(path);
    CollectingLoader reference;
    ASSERT_TRUE(readNavFile(path, reference));
    const auto all = reference.records;
    ASSERT_GT(all.size(), 100u);

    testsupport::TempDir dir;
    // Record of PRN 9 at 02:00: the first one whose epoch line is found.
    const std::string start = " 9 10  7  1  2  0  0.0";
    const int brokenLine = lineNumberOf(original, start);
    ASSERT_GT(brokenLine, 0);
    // Gives the record's place in delivery order, or all.size() when there is none, which the
    // assertion below catches. PRN 9 at hour 2 is the record that `start` names in the text, so
    // `broken` and `brokenLine` describe the same record in two ways.
    auto indexOf = [&](int prn, int hour) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].prn == prn && all[i].hour == hour && all[i].minute == 0) return i;
        }
        return all.size();
    };
    const std::size_t broken = indexOf(9, 2);
    ASSERT_LT(broken, all.size());

    const struct {
        const char* what;
        std::string text;
        int reportedLine;
    } variants[] = {
        // A field that does not convert on the epoch line.
        {"bad clock", replaceOnce(original, start + " 0.", start + " x."), brokenLine},
        // An invalid date.
        {"bad month", replaceOnce(original, start, " 9 10 13  1  2  0  0.0"), brokenLine},
        // Satellite number 0.
        {"prn 0", replaceOnce(original, start, " 0 10  7  1  2  0  0.0"), brokenLine},
        // The record loses its last two orbit lines: the next record's epoch
        // line is met early.
        {"short record", [&] {
             auto lines = testsupport::splitLines(original);
             std::string out;
             for (std::size_t i = 0; i < lines.size(); ++i) {
                 const int n = static_cast<int>(i + 1);
                 if (n == brokenLine + 6 || n == brokenLine + 7) continue;
                 out += lines[i] + "\n";
             }
             return out;
         }(),
         brokenLine + 6},
    };
    for (const auto& v : variants) {
        SCOPED_TRACE(v.what);
        const auto file = dir.write("broken.10n", v.text);
        CollectingLoader loader;
        EXPECT_FALSE(readNavFile(file, loader));
        ASSERT_EQ(loader.errors.size(), 1u);
        EXPECT_EQ(loader.errors[0].rfind("Ln:" + std::to_string(v.reportedLine) + " ", 0), 0u)
            << loader.errors[0];
        ASSERT_EQ(loader.records.size(), all.size() - 1);
        for (std::size_t i = 0; i < loader.records.size(); ++i) {
            // From the lost record onwards the delivered list is one behind: with broken = 5, the
            // delivered records 0 to 4 match the same indexes, and number 5 must equal all[6].
            const NavData& want = all[i < broken ? i : i + 1];
            EXPECT_EQ(loader.records[i].prn, want.prn) << i;
            EXPECT_EQ(loader.records[i].hour, want.hour) << i;
            EXPECT_EQ(loader.records[i].orbit, want.orbit) << i;
        }
    }

    // The file ends inside a record (three of its orbit lines left): that
    // record is reported, every record before it arrives.
    const auto lines = testsupport::splitLines(original);
    std::string cut;
    // Keeps the lines up to brokenLine + 3, that is the epoch line and three orbit lines.
    for (int n = 1; n < brokenLine + 4; ++n) cut += lines[static_cast<std::size_t>(n - 1)] + "\n";
    CollectingLoader loader;
    EXPECT_FALSE(readNavFile(dir.write("cut.10n", cut), loader));
    ASSERT_EQ(loader.errors.size(), 1u);
    EXPECT_NE(loader.errors[0].find("Incomplete record"), std::string::npos) << loader.errors[0];
    // `broken` is also the number of records in front of the damaged one, all of which must have
    // been delivered before the end of the file was met.
    ASSERT_EQ(loader.records.size(), broken);
    EXPECT_EQ(loader.records.back().orbit, all[broken - 1].orbit);
}

TEST(NavReader, BlankLinesBetweenRinex2Records) {
    // RINEX 2 records have a fixed number of lines: a blank line (empty or
    // spaces only) after every record is passed over.
    const struct {
        const char* file;
        int linesPerRecord;
    } files[] = {{"rinex-nav/brdc1820.10n", 8}, {"rinex-nav/brdc0910.09g", 4}};
    testsupport::TempDir dir;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        SKARVELIN_DATA_FILE(path, f.file);
        CollectingLoader reference;
        ASSERT_TRUE(readNavFile(path, reference));
        std::string spaced;
        int body = -1;  // lines after END OF HEADER
        for (const auto& line : testsupport::splitLines(testsupport::readAll(path))) {
            spaced += line + "\n";
            if (body >= 0 && ++body % f.linesPerRecord == 0) spaced += body % 3 == 0 ? "\n" : "      \n";
            // Set after the counting step, so the label line itself is not counted as a line of
            // the first record.
            if (line.find("END OF HEADER") != std::string::npos) body = 0;
        }
        CollectingLoader loader;
        EXPECT_TRUE(readNavFile(dir.write("spaced.nav", spaced), loader));
        EXPECT_TRUE(loader.errors.empty()) << (loader.errors.empty() ? "" : loader.errors[0]);
        ASSERT_EQ(loader.records.size(), reference.records.size());
        // Equal counts alone could hide a shift in the lines, so satellite and orbit values are
        // compared record by record.
        for (std::size_t i = 0; i < loader.records.size(); ++i) {
            EXPECT_EQ(loader.records[i].prn, reference.records[i].prn) << i;
            EXPECT_EQ(loader.records[i].orbit, reference.records[i].orbit) << i;
        }
    }
}

TEST(NavReader, BlankLinesBetweenRecordsAndBrokenRinex4Record) {
    SKARVELIN_DATA_FILE(path, "rinex-nav/KMS300DNK_R_20221591000_01H_MN.rnx");
    const std::string original = testsupport::readAll(path);
    CollectingLoader reference;
    ASSERT_TRUE(readNavFile(path, reference));
    testsupport::TempDir dir;

    // Empty lines before every record header are passed over.
    std::string spaced;
    for (const auto& line : testsupport::splitLines(original)) {
        // Two lines go in front of each record header, one empty and one of three spaces.
        if (!line.empty() && line[0] == '>') spaced += "\n   \n";
        // Copied lines end in CR LF and the inserted ones in LF alone, so the reader meets both
        // line ends within one file.
        spaced += line + "\r\n";
    }
    CollectingLoader blank;
    EXPECT_TRUE(readNavFile(dir.write("spaced.rnx", spaced), blank));
    EXPECT_TRUE(blank.errors.empty());
    EXPECT_EQ(blank.records.size(), reference.records.size());

    // A broken orbit line inside the first GPS record.
    const auto lines = testsupport::recordLines(original, "> EPH G", 3);
    ASSERT_EQ(lines.size(), 3u);
    // lines[2] follows the "> EPH" line and the epoch line, so it is the first orbit line. Its
    // replacement fails in the first field already: after four blanks, the 19 columns are "
    // 1.0e+00 garbage an". A number at the start of a field is not enough, because the whole field
    // has to convert.
    const std::string broken = replaceOnce(original, lines[2], "     1.0e+00 garbage and more text");
    CollectingLoader loader;
    EXPECT_FALSE(readNavFile(dir.write("broken.rnx", broken), loader));
    ASSERT_EQ(loader.errors.size(), 1u);
    EXPECT_NE(loader.errors[0].find("Failed convert"), std::string::npos) << loader.errors[0];
    EXPECT_EQ(loader.records.size(), reference.records.size() - 1);
    // The loss must fall on GPS; together with the total above, this shows that no other system
    // lost a record.
    EXPECT_EQ(loader.countBySystem()['G'], reference.countBySystem()['G'] - 1);
}

namespace {

// Both ionospheric lines are present because a RINEX 2 header with ION ALPHA alone is refused, as
// one of the cases below checks.
const char* const kGpsHeader2 =
    "     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
    "    1.1180D-08  1.4900D-08 -5.9600D-08 -5.9600D-08          ION ALPHA\n"
    "    8.8060D+04  1.6380D+04 -1.9660D+05 -1.3110D+05          ION BETA\n"
    "                                                            END OF HEADER\n";

// A complete record of 25 orbit values, with a single one on its last line. Neighbouring numbers
// can touch, as in "02-5.218750000000D+01", so the fields can be told apart only by their column
// width, not by blanks.
const char* const kRecord2 =
    " 1 05  4  2  2  0  0.0 3.966595977540D-04 1.705302565820D-12 0.000000000000D+00\n"
    "    1.400000000000D+02-5.218750000000D+01 4.026596389650D-09 2.871534990340D+00\n"
    "   -2.676621079440D-06 5.957618006510D-03 4.174187779430D-06 5.153636478420D+03\n"
    "    5.256000000000D+05 1.061707735060D-07-2.493184817740D+00-9.313225746150D-08\n"
    "    9.833919144490D-01 3.093750000000D+02-1.650496813270D+00-7.889971342930D-09\n"
    "   -8.571785642400D-12 1.000000000000D+00 1.316000000000D+03 0.000000000000D+00\n"
    "    1.000000000000D+00 0.000000000000D+00-3.259629011150D-09 3.960000000000D+02\n"
    "    5.195760000000D+05\n";

// GPSA without GPSB is accepted in RINEX 3, unlike its counterpart in RINEX 2.
const char* const kHeader3 =
    "     3.04           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n"
    "GPSA   0.1118D-07 -0.7451D-08 -0.5960D-07  0.1192D-06       IONOSPHERIC CORR\n"
    "                                                            END OF HEADER\n";

}  // namespace

TEST(NavReader, FailuresOfOpeningAndHeader) {
    testsupport::TempDir dir;
    // A fault in the header ends the reading: one error, no onHeader call and no records. The
    // "header cut off" text is made by finding the last newline that is followed by blanks, which
    // is the one before the END OF HEADER line, and keeping everything up to and including it. The
    // last two cases are accepted, to show where the limits lie.
    const struct {
        const char* what;
        std::string text;
        const char* message;  // expected in the error report; null: none
        std::size_t records;
    } cases[] = {
        {"unknown first line", std::string(70, 'x') + "\n", "Unknown file type", 0},
        {"observation file",
         "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
         "                                                            END OF HEADER\n",
         "Unsupported file type O", 0},
        {"version 4.02",
         "     4.02           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n"
         "                                                            END OF HEADER\n",
         "Unsupported version 4.02", 0},
        {"ION ALPHA alone",
         "     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
         "    1.1180D-08  1.4900D-08 -5.9600D-08 -5.9600D-08          ION ALPHA\n"
         "                                                            END OF HEADER\n",
         "Incomplete Iono Corrections", 0},
        {"header cut off", std::string(kGpsHeader2).substr(0, std::string(kGpsHeader2).rfind("\n    ") + 1),
         "Not found label END OF HEADER", 0},
        {"bad correction date",
         "     2.01           GLONASS NAV DATA                        RINEX VERSION / TYPE\n"
         "  2009    13     1    0.158790498972E-06                    CORR TO SYSTEM TIME\n"
         "                                                            END OF HEADER\n",
         "Incorrect Date", 0},
        {"RINEX 3 with only GPSA", std::string(kHeader3), nullptr, 0},
        {"ends with an empty line", std::string(kGpsHeader2) + kRecord2 + "\n", nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectingLoader loader;
        const bool ok = readNavFile(dir.write("case.nav", c.text), loader);
        // A null message marks a case that has to succeed.
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message != nullptr) {
            ASSERT_EQ(loader.errors.size(), 1u);
            EXPECT_NE(loader.errors[0].find(c.message), std::string::npos) << loader.errors[0];
            EXPECT_EQ(loader.headers, 0);
        } else {
            EXPECT_TRUE(loader.errors.empty());
            EXPECT_EQ(loader.headers, 1);
        }
        EXPECT_EQ(loader.records.size(), c.records);
    }

    CollectingLoader missing;
    const auto nowhere = dir.path() / "missing.nav";
    EXPECT_FALSE(readNavFile(nowhere, missing));
    // A file that cannot be opened is reported by its path through onOpenFailed; onError stays
    // silent, since there is no line to report.
    ASSERT_EQ(missing.openFailed.size(), 1u);
    EXPECT_EQ(missing.openFailed[0], nowhere.string());
    EXPECT_TRUE(missing.errors.empty());
}

TEST(NavReader, SatelliteNumbersShortLinesAndUnknownSystems) {
    // Builds a record from an epoch line and the given number of full orbit lines, all holding the
    // values 1 to 4. The caller has to choose the count that the system's layout needs.
    auto record3 = [](const std::string& epoch, int orbitLines) {
        std::string r = epoch;
        for (int i = 0; i < orbitLines; ++i) {
            r += "     1.000000000000D+00 2.000000000000D+00 3.000000000000D+00 4.000000000000D+00\n";
        }
        return r;
    };
    const std::string epochG = "G05 2021 01 01 02 00 00 1.000000000000D-04 2.000000000000D-12 0.000000000000D+00\n";
    const std::string epochJ70 = "J70 2021 01 01 02 00 00 1.000000000000D-04 2.000000000000D-12 0.000000000000D+00\n";
    const std::string epochX = "X07 2021 01 01 02 00 00 1.000000000000D-04 2.000000000000D-12 0.000000000000D+00\n";
    const std::string epochS = "S27 2021 01 01 02 00 00 1.000000000000D-04 2.000000000000D-12 0.000000000000D+00\n";
    const std::string epochJ = "J02 2021 01 01 02 00 00 1.000000000000D-04 2.000000000000D-12 0.000000000000D+00\n";
    // Orbit line 7 ends after its first value.
    const std::string shortLast = record3(epochG, 6) + "     5.000000000000D+05\n";
    // The order matters: a good record follows the refused J70, and another follows the unknown
    // X07. Both arrive intact only if the reader finds the next epoch line after each kind of
    // interruption.
    const std::string text = std::string(kHeader3) + shortLast + record3(epochJ70, 7) + record3(epochX, 2) +
                             record3(epochS, 3) + record3(epochJ, 7);
    testsupport::TempDir dir;
    CollectingLoader loader;
    EXPECT_FALSE(readNavFile(dir.write("mixed.rnx", text), loader));
    ASSERT_EQ(loader.errors.size(), 1u);  // J70 is number 262: refused
    // The message quotes the number as written in the file, not the one it is converted to.
    EXPECT_NE(loader.errors[0].find("Invalid satellite number 70"), std::string::npos);
    // Five records go in and J70 is dropped. The unknown system still counts as a record.
    ASSERT_EQ(loader.records.size(), 4u);
    const NavData& g = loader.records[0];
    EXPECT_EQ(g.orbitLine, 7);
    EXPECT_EQ(g.orbit[24], 5e5);
    EXPECT_EQ(g.orbit[25], 0.0);  // missing at the end of the line
    EXPECT_EQ(loader.records[1].system, 'X');  // passed over with its lines
    EXPECT_EQ(loader.records[1].orbitLine, 0);
    EXPECT_EQ(loader.records[2].system, 'S');
    // SBAS numbers are raised by 100: S27 becomes 127.
    EXPECT_EQ(loader.records[2].prn, 127);
    EXPECT_EQ(loader.records[2].orbitLine, 3);
    // QZSS numbers are raised by 192: J02 becomes 194, and the refused J70 would have been 262.
    EXPECT_EQ(loader.records[3].prn, 194);
}

TEST(NavReader, Rinex2SbasAndRinex212LetterLayouts) {
    auto orbitLines = [](int indent, int lines, int lastValues) {
        std::string out;
        for (int l = 1; l <= lines; ++l) {
            out += std::string(static_cast<std::size_t>(indent), ' ');
            const int n = l == lines ? lastValues : 4;
            for (int f = 1; f <= n; ++f) {
                char field[32];
                // The number takes 18 characters and is padded to the 19 columns of a field, so
                // fields can be joined without a separator.
                std::snprintf(field, sizeof field, "%19.12E", l * 10.0 + f);
                out += field;
            }
            out += "\n";
        }
        return out;
    };
    const std::string clock = " 1.000000000000D-04 2.000000000000D-12 4.017600000000D+05\n";
    // The layout depends on more than the main version. RINEX 2.11 has no system letter and a
    // two-digit year, so 20 and 04 become satellite 120 and year 2004. The 2.12 case has a letter
    // and a four-digit year like RINEX 3. GLONASS in 3.05 has four orbit lines, against three in
    // the older files.
    const struct {
        const char* what;
        std::string text;
        char system;
        int prn;
        int year;
        int orbitLines;
    } cases[] = {
        {"RINEX 2.11 SBAS",
         "     2.11           H: GEO NAV MSG DATA                     RINEX VERSION / TYPE\n"
         "                                                            END OF HEADER\n"
         "20 04  1 16  0 48  0.0" + clock + orbitLines(3, 3, 4),
         'S', 120, 2004, 3},
        {"RINEX 2.12 with system E",
         "     2.12           N: GNSS NAV DATA    E: GALILEO          RINEX VERSION / TYPE\n"
         "                                                            END OF HEADER\n"
         "E05 2018 07 29 02 50 00" + clock + orbitLines(4, 7, 1),
         'E', 5, 2018, 7},
        {"RINEX 3.05 GLONASS",
         "     3.05           N: GNSS NAV DATA    R: GLONASS          RINEX VERSION / TYPE\n"
         "                                                            END OF HEADER\n"
         "R07 2024 05 03 00 15 00" + clock + orbitLines(4, 4, 4),
         'R', 7, 2024, 4},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Two copies of the record: the second must start where the first ended.
        const std::string text = c.text + c.text.substr(c.text.find("END OF HEADER\n") + 14);
        CollectingLoader loader;
        EXPECT_TRUE(readNavFile(dir.write("v.nav", text), loader));
        EXPECT_TRUE(loader.errors.empty()) << (loader.errors.empty() ? "" : loader.errors[0]);
        ASSERT_EQ(loader.records.size(), 2u);
        // The second copy is the one examined: had the reader taken a line too few or too many for
        // the first, this one would be missing or shifted.
        const NavData& r = loader.records[1];
        EXPECT_EQ(r.system, c.system);
        EXPECT_EQ(r.prn, c.prn);
        EXPECT_EQ(r.year, c.year);
        EXPECT_EQ(r.orbitLine, c.orbitLines);
        EXPECT_DOUBLE_EQ(r.clock[2], 4.0176e5);
        EXPECT_DOUBLE_EQ(r.orbitValue(1, 1), 11.0);
        // Field 1 is used because the Galileo case has no other on its last line; there the
        // expected value is 7 * 10 + 1 = 71.
        EXPECT_DOUBLE_EQ(r.orbitValue(c.orbitLines, 1), c.orbitLines * 10.0 + 1);
    }
}
