// A navigation file with bad records (NaN, 1.0E+309, stars, a record cut at
// the end): its good records are used, and the message says how many were
// skipped and why, line by line; a file that cannot be read says why.

#include "app/shell/nav_file_report.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/loading_worker.h"
#include "orbits/eph_manager.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/message_sink.h"
#include "support/nav_record_text.h"
#include "support/test_data.h"

namespace {

// The file's lines with fields of three records replaced and the last
// record cut short; the 1-based lines of the damage.
struct DamagedNav {
    std::string text;
    std::vector<std::size_t> lines;
};

DamagedNav damage(const std::string& original) {
    std::vector<std::string> lines = testsupport::splitLines(original);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::size_t first = 0;  // index of the first record's epoch line
    while (lines[first].find("END OF HEADER") == std::string::npos) ++first;
    ++first;
    // RINEX 2 GPS: an epoch line and seven orbit lines of 3 + 4 x 19 columns.
    const auto field = [&](std::size_t record, std::size_t line, std::size_t column, const std::string& text) {
        const std::size_t at = first + 8 * record + line;
        lines[at].replace(column, 19, std::string(19 - text.size(), ' ') + text);
        return at + 1;
    };
    DamagedNav d;
    d.lines.push_back(field(1, 2, 22, "NaN"));
    d.lines.push_back(field(4, 3, 3, "1.0E+309"));
    d.lines.push_back(field(8, 0, 22, std::string(19, '*')));
    lines.resize(lines.size() - 3);
    d.lines.push_back(lines.size());
    for (const std::string& l : lines) d.text += l + "\n";
    return d;
}

shell::NavFileReport readInto(const std::string& path) {
    orbits::SvEphManager manager;
    manager.setLenient(true);
    orbits::RtkRinexEphLoader loader(&manager);
    return shell::readNavigationFile(path, loader);
}

TEST(NavigationFile, BadRecordsAreSkippedAndCountedTheGoodOnesUsed) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    const shell::NavFileReport whole = readInto(nav.string());
    ASSERT_TRUE(whole.read);
    ASSERT_EQ(whole.skipped, 0u);
    EXPECT_EQ(shell::navFileMessage(nav.string(), whole), std::nullopt);

    testsupport::TempDir dir;
    const DamagedNav damaged = damage(testsupport::readAll(nav));
    const std::string path = dir.write("damaged.05n", damaged.text).string();
    const shell::NavFileReport report = readInto(path);
    EXPECT_TRUE(report.read);
    EXPECT_EQ(report.skipped, 4u);
    EXPECT_EQ(report.used, whole.used - 4);
    ASSERT_EQ(report.reasons.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(report.reasons[i].rfind("Ln:" + std::to_string(damaged.lines[i]) + " ", 0), 0u) << report.reasons[i];
    const std::optional<std::string> message = shell::navFileMessage(path, report);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->substr(0, message->find('\n')),
              "Ephemeris file " + path + ": 4 records skipped, " + std::to_string(whole.used - 4) + " used.");

    // The worker's loading: one message, the file counted, its records kept.
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    shell::NavigationLoad load;
    load.files = {path};
    shell::loadNavigationFiles(load);
    EXPECT_EQ(load.fileCount, 1u);
    ASSERT_NE(load.manager, nullptr);
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, *message);
    EXPECT_EQ(sink.messages()[0].caption, "Info");
}

TEST(NavigationFile, ManySkippedRecordsListTheFirstAndCountTheRest) {
    shell::NavFileReport report;
    report.read = true;
    report.used = 3;
    report.skipped = 7;
    for (std::size_t i = 0; i < shell::kNavSkipReasonsShown; ++i) report.reasons.push_back("Ln:" + std::to_string(i));
    EXPECT_EQ(shell::navFileMessage("/d/a.nav", report),
              "Ephemeris file /d/a.nav: 7 records skipped, 3 used.\nLn:0\nLn:1\nLn:2\nLn:3\nLn:4\n... and 2 more");
}

}  // namespace
