// Observation files cut inside their last epoch, as a file still being
// written or a broken download leaves them: the epochs that load, the line
// for the progress log, the issue log, and the values that stay. The cut
// copies are made from small real files; what each should give is read from
// the plain twin's text, not through the readers.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_issue_log.h"
#include "model/processing_status.h"
#include "model/workspace.h"
#include "support/test_data.h"

using namespace model;
namespace fs = std::filesystem;

namespace {

struct TextLines {
    std::vector<std::size_t> starts;  // byte offset of every line
    std::vector<std::string> lines;   // without their line ends
};

TextLines splitLines(const std::string& text) {
    TextLines out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.starts.push_back(at);
        out.lines.push_back(line);
        at = end + 1;
    }
    return out;
}

std::size_t lineCount(const std::string& text) {
    std::size_t n = 0;
    for (char c : text) n += c == '\n';
    return n + (!text.empty() && text.back() != '\n');
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The time columns of an epoch line: RINEX 3 columns 3-29, RINEX 2 columns 2-26.
std::string timeColumns(const std::string& epochLine, bool v3) {
    const std::size_t from = v3 ? 2 : 1;
    return epochLine.size() <= from ? std::string() : trimmed(std::string_view(epochLine).substr(from, v3 ? 27 : 25));
}

std::string timeOfEpochLine(const std::string& epochLine, bool v3) {
    const std::size_t o = v3 ? 2 : 0;  // RINEX 3 has "> " and a four-digit year
    int year = std::stoi(epochLine.substr(o, v3 ? 4 : 3));
    if (!v3) year += year < 80 ? 2000 : 1900;
    const std::size_t m = v3 ? 7 : 4;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%010.7f", year, std::stoi(epochLine.substr(m, 2)),
                  std::stoi(epochLine.substr(m + 3, 2)), std::stoi(epochLine.substr(m + 6, 2)),
                  std::stoi(epochLine.substr(m + 9, 2)), std::stod(epochLine.substr(m + 11, 11)));
    return text;
}

// The last epoch of a file, found from its plain twin: the epoch line and the
// satellites it lists, one record line each, which close the file (a
// compact file has its clock line between them).
struct LastEpoch {
    std::string plainEpochLine;
    std::vector<std::string> plainRecords;  // of the plain twin
    std::size_t epochLine = 0;              // line index in the file that is cut
    std::size_t firstRecord = 0;
    std::size_t count = 0;
};

LastEpoch lastEpoch(const TextLines& file, const TextLines& twin, bool v3, bool compact) {
    LastEpoch e;
    std::size_t at = twin.lines.size();
    while (at > 0) {
        const std::string& l = twin.lines[--at];
        const bool epochLine = v3 ? l.starts_with("> ") : (l.size() >= 32 && l.find('.') == 18 && l[28] == '0');
        if (epochLine) break;
    }
    e.plainEpochLine = twin.lines[at];
    e.count = static_cast<std::size_t>(std::stoi(e.plainEpochLine.substr(v3 ? 32 : 29, 3)));
    e.plainRecords.assign(twin.lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, twin.lines.end());
    e.firstRecord = file.lines.size() - e.count;
    e.epochLine = e.firstRecord - (compact ? 2 : 1);
    return e;
}

// Where the number of field 1 of a record line starts, and how long it is:
// fixed columns in plain RINEX, blank-separated fields in Compact RINEX.
std::pair<std::size_t, std::size_t> secondField(const std::string& line, bool v3, bool compact) {
    if (compact) {
        const std::size_t start = line.find(' ') + 1;
        return {start, line.find(' ', start) - start};
    }
    const std::size_t field = (v3 ? 3 : 0) + 16;
    const std::size_t digits = std::min(line.find_first_not_of(' ', field), field + 14);
    return {digits, field + 14 - digits};
}

enum class Cut {
    kInEpochLine,          // inside the time of the epoch line
    kMidFieldOfSecondSat,  // inside a number of the second satellite's line
    kMidFieldOfLastSat,    // inside a number of the last satellite's line
    kAfterSecondSat,       // after the second satellite's line end
    kLastLineWithoutEnd,   // the whole file but its final line feed
    kWhole,
};

struct CutFile {
    std::string text;
    std::string expectedTime;  // empty: no report
    bool kept = false;
};

CutFile cutFile(const std::string& text, const TextLines& lines, const LastEpoch& last, Cut cut, bool v3,
                bool compact) {
    const std::string time = timeOfEpochLine(last.plainEpochLine, v3);
    const auto inNumber = [&](std::size_t record) {
        const std::string& line = lines.lines[last.firstRecord + record];
        const auto [start, length] = secondField(line, v3, compact);
        EXPECT_GE(length, 6u) << line;  // a number to cut in the middle of
        return CutFile{text.substr(0, lines.starts[last.firstRecord + record] + start + length / 2), time, false};
    };
    switch (cut) {
        case Cut::kInEpochLine: {
            const std::size_t written = 18;
            // What the file gives of the epoch line is the epoch's own text
            // up to there, also where a compact line takes the rest from the
            // epoch before.
            return {text.substr(0, lines.starts[last.epochLine] + written),
                    timeColumns(last.plainEpochLine.substr(0, written), v3), false};
        }
        case Cut::kMidFieldOfSecondSat: return inNumber(1);
        case Cut::kMidFieldOfLastSat: {
            CutFile f = inNumber(last.count - 1);
            f.kept = true;
            return f;
        }
        case Cut::kAfterSecondSat: return {text.substr(0, lines.starts[last.firstRecord + 2]), time, false};
        case Cut::kLastLineWithoutEnd: return {text.substr(0, text.size() - 1), {}, false};
        case Cut::kWhole: return {text, {}, false};
    }
    return {};
}

std::unique_ptr<Workspace> loadRinex(const fs::path& path, const std::string& issueFolder) {
    auto ws = std::make_unique<Workspace>();
    ws->job.issueFolder = issueFolder;
    ws->job.inputCount = 1;
    setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    ws->job.inputs[0].sourceType = SourceType::kRinex;
    EXPECT_EQ(decoders::loadInputFile(*ws, 0, SourceType::kRinex), ProcessingStatus::kOk) << path;
    return ws;
}

std::vector<const EpochRecord*> fileEpochs(const ChannelRecord& ch) {
    std::vector<const EpochRecord*> out;
    for (const EpochRecord& e : ch.epochs)
        if (e.positionType != PositionType::kGap) out.push_back(&e);
    return out;
}

struct Measurement {
    int slot;
    u8 kind;
    double value;
    bool operator==(const Measurement&) const = default;
};

std::vector<Measurement> measurements(const SatEntry& sat) {
    std::vector<Measurement> out;
    for (const SignalEntry& g : sat.signalSpan()) {
        if (g.flags & SignalFlags::kCode) out.push_back({g.slot, SignalFlags::kCode, g.code});
        if (g.flags & SignalFlags::kPhase) out.push_back({g.slot, SignalFlags::kPhase, g.phase});
        if (g.flags & SignalFlags::kDoppler) out.push_back({g.slot, SignalFlags::kDoppler, g.doppler});
        if (g.flags & SignalFlags::kSnr) out.push_back({g.slot, SignalFlags::kSnr, g.snr});
    }
    return out;
}

// The last epoch of `cut` against the whole file's: the same satellites,
// every one whole but the last, whose values stop before field 1 (field 0
// stays when the twin gives it).
void expectValuesBeforeTheCut(const EpochRecord& whole, const EpochRecord& cut, const std::string& lastPlainRecord,
                              bool v3) {
    ASSERT_EQ(whole.satCount, cut.satCount);
    for (std::size_t s = 0; s + 1 < whole.satCount; ++s)
        EXPECT_EQ(measurements(whole.satellites()[s]), measurements(cut.satellites()[s])) << "satellite " << s;
    const std::vector<Measurement> all = measurements(whole.satellites()[whole.satCount - 1]);
    const std::vector<Measurement> kept = measurements(cut.satellites()[cut.satCount - 1]);
    const std::string field0 = trimmed(lastPlainRecord.substr(v3 ? 3 : 0, 14));
    ASSERT_EQ(kept.size(), !field0.empty() && std::stod(field0) != 0 ? 1u : 0u);
    for (const Measurement& m : kept) EXPECT_NE(std::find(all.begin(), all.end(), m), all.end()) << m.value;
}

struct Source {
    const char* file;
    const char* plainTwin;
    bool v3;
    bool compact;
};

}  // namespace

TEST(RinexCutFile, TheLastEpochCutInsideIsNamedAndItsWholeValuesStay) {
    const Source sources[] = {
        {"rinex-obs/KOSG0010.95O", "rinex-obs/KOSG0010.95O", false, false},
        {"rinex-obs/DUTH0630.22O", "rinex-obs/DUTH0630.22O", true, false},
        {"rinex-obs/KOSG0010.95D", "rinex-obs/KOSG0010.95O", false, true},
        {"rinex-obs/DUTH0630.22D", "rinex-obs/DUTH0630.22O", true, true},
    };
    const Cut cuts[] = {Cut::kInEpochLine,    Cut::kMidFieldOfSecondSat, Cut::kMidFieldOfLastSat,
                        Cut::kAfterSecondSat, Cut::kLastLineWithoutEnd,  Cut::kWhole};
    for (const Source& source : sources) {
        SKARVELIN_DATA_FILE(path, source.file);
        SKARVELIN_DATA_FILE(twinPath, source.plainTwin);
        const std::string text = testsupport::readAll(path);
        ASSERT_TRUE(text.ends_with("\n"));
        const TextLines lines = splitLines(text);
        const LastEpoch last = lastEpoch(lines, splitLines(testsupport::readAll(twinPath)), source.v3, source.compact);
        if (!source.compact) {
            ASSERT_EQ(lines.lines[last.epochLine], last.plainEpochLine);
        }
        ASSERT_GE(last.count, 3u);

        testsupport::TempDir wholeDir;
        const auto whole = loadRinex(path, wholeDir.path().string());
        const std::vector<const EpochRecord*> wholeEpochs = fileEpochs(whole->channels[0]);
        for (const Cut cut : cuts) {
            SCOPED_TRACE(std::string(source.file) + " cut " + std::to_string(static_cast<int>(cut)));
            const CutFile f = cutFile(text, lines, last, cut, source.v3, source.compact);
            testsupport::TempDir dir;
            const fs::path cutPath = dir.write(path.filename().string(), f.text);
            const auto ws = loadRinex(cutPath, dir.path().string());
            const ChannelRecord& ch = ws->channels[0];
            const std::vector<const EpochRecord*> epochs = fileEpochs(ch);
            const bool lastLoads = f.expectedTime.empty() || f.kept;
            ASSERT_EQ(epochs.size(), wholeEpochs.size() - (lastLoads ? 0 : 1));

            const fs::path log = dir.path() / decoders::kRinexIssueFileName;
            if (f.expectedTime.empty()) {
                EXPECT_EQ(ch.loadNote, "");
                EXPECT_EQ(ch.issueText, "");
                EXPECT_FALSE(fs::exists(log));
                if (cut == Cut::kLastLineWithoutEnd) {
                    ASSERT_EQ(wholeEpochs.back()->satCount, epochs.back()->satCount);
                    for (std::size_t s = 0; s < epochs.back()->satCount; ++s)
                        EXPECT_EQ(measurements(wholeEpochs.back()->satellites()[s]),
                                  measurements(epochs.back()->satellites()[s]));
                }
                continue;
            }
            const std::string what = ": the last epoch (" + f.expectedTime +
                                     ") is incomplete, the file ends inside it; " +
                                     (f.kept ? "what was read is kept" : "it is left out");
            const std::string line = std::to_string(lineCount(f.text));
            EXPECT_EQ(ch.loadNote, path.filename().string() + ", line " + line + what);
            const std::string issue = "Ln:" + line + " " + cutPath.string() + what + "\n";
            EXPECT_TRUE(ch.issueText.ends_with(issue)) << ch.issueText;
            // The log file is written for RINEX 3 and 4 only.
            if (source.v3) {
                EXPECT_TRUE(testsupport::readAll(log).ends_with(issue)) << testsupport::readAll(log);
            } else {
                EXPECT_FALSE(fs::exists(log));
            }
            if (f.kept)
                expectValuesBeforeTheCut(*wholeEpochs.back(), *epochs.back(), last.plainRecords.back(), source.v3);
        }
    }
}

namespace {

// Every whole observation file of the data folder loads without a word of a
// cut last epoch.
TEST(RinexCutFile, WholeRealFilesSayNothing) {
    const std::optional<fs::path> data = testsupport::dataDir();
    if (!data) GTEST_SKIP() << "test data not found (set SKARVELIN_TEST_DATA)";
    const fs::path folder = *data / "rinex-obs";
    testsupport::TempDir issues;
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == "README.md") continue;
        const auto ws = loadRinex(entry.path(), issues.path().string());
        EXPECT_EQ(ws->channels[0].loadNote, "") << name;
        ++files;
    }
    EXPECT_GT(files, 10);
}

// RINEX 2 cut at a line end, the last satellite's continuation lines gone:
// the values read stay and the note says the file may have been cut.
TEST(RinexCutFile, Rinex2WithoutItsLastContinuationLinesSaysSo) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    std::string text = testsupport::readAll(path);
    for (int k = 0; k < 2; ++k) text.erase(text.rfind('\n', text.size() - 2) + 1);
    testsupport::TempDir dir;
    const auto ws = loadRinex(dir.write("york0440.15o", text), dir.path().string());
    EXPECT_NE(ws->channels[0].loadNote.find("york0440.15o, line "), std::string::npos) << ws->channels[0].loadNote;
    EXPECT_NE(ws->channels[0].loadNote.find("is incomplete"), std::string::npos);
}

}  // namespace
