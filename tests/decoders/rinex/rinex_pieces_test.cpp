// A RINEX 3/4 observation file read in pieces on several threads gives the
// channel that the one-pass reading gives, field for field.

#include "decoders/rinex/rinex_pieces.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_convert.h"
#include "platform/task_pool.h"
#include "support/test_data.h"

using namespace decoders;
using namespace model;
namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kGeneratedHours = "0.4";     // 1 Hz
constexpr const char* kGeneratedHours10 = "0.04";  // 10 Hz
constexpr const char* kEditedHours = "0.05";
#else
constexpr const char* kGeneratedHours = "2";
constexpr const char* kGeneratedHours10 = "0.25";
constexpr const char* kEditedHours = "0.2";
#endif

RinexPieceOptions onePass() { return {.threads = 1}; }
RinexPieceOptions pieces(std::uint64_t size, int threads = 4) {
    return {.minFileSize = 0, .pieceSize = size, .threads = threads};
}

struct Loaded {
    std::unique_ptr<ChannelRecord> channel = std::make_unique<ChannelRecord>();
    bool ok = false;
};

// The file read as the loader reads it, its gaps in time filled.
Loaded load(const fs::path& path, const RinexPieceOptions& options) {
    Loaded l;
    l.ok = loadRinex3Obs(*l.channel, path.string(), options);
    model::insertGapEpochs(*l.channel);
    return l;
}

void expectSameTime(const EpochTime& a, const EpochTime& b) {
    EXPECT_EQ(std::tie(a.valid, a.msOfDay, a.hour, a.minute, a.second, a.year, a.month, a.day, a.dayCounter),
              std::tie(b.valid, b.msOfDay, b.hour, b.minute, b.second, b.year, b.month, b.day, b.dayCounter));
}

void expectSameSatellites(const EpochRecord& x, const EpochRecord& y) {
    ASSERT_EQ(x.satCount, y.satCount);
    for (std::size_t s = 0; s < x.satCount; ++s) {
        const SatEntry& p = x.satellites()[s];
        const SatEntry& q = y.satellites()[s];
        ASSERT_EQ(std::tie(p.flags, p.system, p.prn, p.gloFreq, p.navStatus, p.elevation, p.azimuth, p.signalCount),
                  std::tie(q.flags, q.system, q.prn, q.gloFreq, q.navStatus, q.elevation, q.azimuth, q.signalCount))
            << "satellite " << s;
        for (std::size_t g = 0; g < p.signalCount; ++g) {
            const SignalEntry& u = p.signalSpan()[g];
            const SignalEntry& v = q.signalSpan()[g];
            ASSERT_EQ(std::tie(u.slot, u.flags, u.snr, u.code, u.phase, u.doppler),
                      std::tie(v.slot, v.flags, v.snr, v.code, v.phase, v.doppler))
                << "satellite " << s << " signal " << g;
        }
    }
}

void expectSameEpoch(const EpochRecord& x, const EpochRecord& y) {
    expectSameTime(x.time, y.time);
    EXPECT_EQ(std::tie(x.flags, x.positionType, x.savedPositionType, x.latitude, x.longitude, x.height, x.utmNorth,
                       x.utmEast, x.ecef[0], x.ecef[1], x.ecef[2], x.clockOffsetMs, x.clockDrift, x.satsUsedTotal),
              std::tie(y.flags, y.positionType, y.savedPositionType, y.latitude, y.longitude, y.height, y.utmNorth,
                       y.utmEast, y.ecef[0], y.ecef[1], y.ecef[2], y.clockOffsetMs, y.clockDrift, y.satsUsedTotal));
    for (int sys = 0; sys < kSystemRows; ++sys)
        EXPECT_EQ(std::tie(x.satsTracked[sys], x.satsUsed[sys]), std::tie(y.satsTracked[sys], y.satsUsed[sys]));
    EXPECT_EQ(std::tie(x.blobLength, x.filePosition), std::tie(y.blobLength, y.filePosition));
    EXPECT_EQ(x.heading == nullptr, y.heading == nullptr);
    expectSameSatellites(x, y);
}

// Every epoch, satellite and signal, every presence flag, the counters,
// interval, span and problem text.
void expectSameChannel(const ChannelRecord& a, const ChannelRecord& b) {
    ASSERT_EQ(a.epochs.size(), b.epochs.size());
    for (std::size_t e = 0; e < a.epochs.size(); ++e) {
        SCOPED_TRACE(e);
        expectSameEpoch(a.epochs[e], b.epochs[e]);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(std::tie(a.jumpBackEpochs, a.missedEpochs, a.rateHz, a.intervalProbe, a.intervalMs, a.dayRollovers),
              std::tie(b.jumpBackEpochs, b.missedEpochs, b.rateHz, b.intervalProbe, b.intervalMs, b.dayRollovers));
    EXPECT_EQ(a.positionTypeHistogram, b.positionTypeHistogram);
    expectSameTime(a.firstEpochTime, b.firstEpochTime);
    expectSameTime(a.lastEpochTime, b.lastEpochTime);
    expectSameTime(a.lastAppendedTime, b.lastAppendedTime);
    EXPECT_EQ(a.issueText, b.issueText);
    EXPECT_EQ(std::tie(a.approxPosition, a.antennaDelta), std::tie(b.approxPosition, b.antennaDelta));
    EXPECT_TRUE(a.binexCounters.empty() && a.rtcmCounters.empty() && a.ubxCounters.empty());
    EXPECT_TRUE(b.binexCounters.empty() && b.rtcmCounters.empty() && b.ubxCounters.empty());
    for (int sys = 0; sys < kSystemRows; ++sys) {
        for (int n = 0; n < kSatNumberRows; ++n) EXPECT_EQ(a.satPresent(sys, n), b.satPresent(sys, n));
        for (int slot = 1; slot < kSlotRows; ++slot) EXPECT_EQ(a.signalPresent(sys, slot), b.signalPresent(sys, slot));
    }
    for (int id = 0; id < kDataTypeCount; ++id) EXPECT_EQ(a.dataTypePresent(id), b.dataTypePresent(id)) << id;
}

// Loads the file in one pass and with each of the piece options; all agree.
void expectPiecesMatch(const fs::path& path, const std::vector<RinexPieceOptions>& variants) {
    const Loaded reference = load(path, onePass());
    for (const RinexPieceOptions& options : variants) {
        SCOPED_TRACE(path.filename().string() + " piece size " + std::to_string(options.pieceSize));
        const Loaded parallel = load(path, options);
        EXPECT_EQ(parallel.ok, reference.ok);
        expectSameChannel(*reference.channel, *parallel.channel);
    }
}

// The header, then each epoch record (its "> " line and the lines up to the next).
struct RinexText {
    std::string header;
    std::vector<std::string> epochs;

    explicit RinexText(const std::string& text) {
        std::size_t pos = text.find("END OF HEADER");
        pos = text.find('\n', pos) + 1;
        header = text.substr(0, pos);
        while (pos < text.size()) {
            std::size_t next = text.find("\n> ", pos);
            next = next == std::string::npos ? text.size() : next + 1;
            epochs.push_back(text.substr(pos, next - pos));
            pos = next;
        }
    }
    std::string join() const {
        std::string out = header;
        for (const std::string& e : epochs) out += e;
        return out;
    }
};

// The generator's command line for a file of `hours` at `rate` Hz.
std::string generateCommand(const fs::path& tool, const fs::path& out, const char* hours, const char* rate) {
    return "python3 '" + tool.string() + "' '" + out.string() + "' --hours " + hours + " --rate " + rate +
           " >/dev/null";
}

}  // namespace

// Every RINEX 3/4 observation file of the data folder (Compact RINEX ones stay
// one pass), with pieces of a few KB so that boundaries fall everywhere.
TEST(RinexPieces, RealFilesMatchTheOnePassReading) {
    const auto dir = testsupport::dataDir();
    if (!dir || !fs::exists(*dir / "rinex-obs")) GTEST_SKIP() << "test data not found";
    int compared = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(*dir / "rinex-obs")) {
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        std::array<u8, 3> version{};
        const bool known = f && readRinexVersion(f, version);
        if (f) std::fclose(f);
        if (!known || version[1] < 3) continue;
        expectPiecesMatch(entry.path(), {pieces(2000), pieces(16 * 1024, 3)});
        ++compared;
    }
    EXPECT_GE(compared, 10);
}

// Files read from inside tasks of a small pool, as the loading worker reads
// its inputs side by side: each file's pieces share the two workers with the
// other files' (a task's own loop runs on it when no worker is free), and
// every file still reads as in one pass.
TEST(RinexPieces, FilesReadSideBySideOnOnePoolMatchTheOnePassReading) {
    const auto dir = testsupport::dataDir();
    if (!dir || !fs::exists(*dir / "rinex-obs")) GTEST_SKIP() << "test data not found";
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(*dir / "rinex-obs")) {
        std::FILE* f = std::fopen(entry.path().c_str(), "rb");
        std::array<u8, 3> version{};
        const bool known = f && readRinexVersion(f, version);
        if (f) std::fclose(f);
        if (known && version[1] >= 3) files.push_back(entry.path());
    }
    ASSERT_GE(files.size(), 4u);
    files.resize(4);
    platform::TaskPool pool(2);
    RinexPieceOptions options = pieces(4000, 0);
    options.pool = &pool;
    std::vector<Loaded> loaded(files.size());
    std::vector<platform::TaskHandle> tasks;
    for (std::size_t i = 0; i < files.size(); ++i)
        tasks.push_back(pool.submit([&, i] { loaded[i] = load(files[i], options); }));
    for (platform::TaskHandle& task : tasks) task.wait();
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const Loaded reference = load(files[i], onePass());
        EXPECT_EQ(loaded[i].ok, reference.ok);
        expectSameChannel(*reference.channel, *loaded[i].channel);
    }
}

// Generated multi-GNSS files above the default size threshold, at 1 Hz and
// 10 Hz: the default options on four threads, and pieces of a few KB.
TEST(RinexPieces, GeneratedFilesMatchTheOnePassReading) {
    const auto data = testsupport::dataDir();
    if (!data) GTEST_SKIP() << "test data not found";
    const fs::path tool = data->parent_path() / "tools" / "make-rinex3-obs";
    if (!fs::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    testsupport::TempDir dir;
    const fs::path hz1 = dir.path() / "hz1.rnx", hz10 = dir.path() / "hz10.rnx";
    const std::string command = "(" + generateCommand(tool, hz1, kGeneratedHours, "1") + ") & (" +
                                generateCommand(tool, hz10, kGeneratedHours10, "10") + "); wait";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ASSERT_TRUE(fs::exists(hz1) && fs::exists(hz10));

    RinexPieceOptions byDefault;
    byDefault.threads = 4;
#if !defined(__SANITIZE_ADDRESS__)
    ASSERT_GT(fs::file_size(hz1), byDefault.minFileSize);
#endif
    for (const fs::path& path : {hz1, hz10}) expectPiecesMatch(path, {byDefault, pieces(5000, 3)});
}

// A RINEX header line: text padded to column 60, then the label.
std::string headerLine(std::string text, const char* label) {
    text.resize(60, ' ');
    return text + label + "\n";
}

// Edited copies of a generated multi-GNSS file: gaps and time jumps back
// across piece boundaries, a cut last epoch, an event epoch whose header
// lines move the antenna (one of them looks like an epoch line), a
// satellite count larger than the records, a bad epoch line. Each reads as
// in one pass (the last four fall back to it).
TEST(RinexPieces, EditedFilesMatchTheOnePassReading) {
    const auto data = testsupport::dataDir();
    if (!data) GTEST_SKIP() << "test data not found";
    const fs::path tool = data->parent_path() / "tools" / "make-rinex3-obs";
    if (!fs::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    testsupport::TempDir dir;
    const fs::path source = dir.path() / "source.rnx";
    const std::string command = generateCommand(tool, source, kEditedHours, "1");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const RinexText original(testsupport::readAll(source));
    ASSERT_GE(original.epochs.size(), 180u);
    const std::size_t n = original.epochs.size() / 6;

    const std::string event = "> 2023 03 12 00 05 00.0000000  3  2\n" +
                              headerLine("  4027900.0000   307050.0000  4919480.0000", "APPROX POSITION XYZ") +
                              headerLine("> 2023 03 12 00 05 00.0000000  0  1", "COMMENT");
    const std::vector<std::pair<std::string, std::function<void(RinexText&)>>> edits = {
        {"gaps and jumps back",
         [n](RinexText& t) {
             t.epochs.erase(t.epochs.begin() + static_cast<std::ptrdiff_t>(n),
                            t.epochs.begin() + static_cast<std::ptrdiff_t>(n + 10));
             std::swap(t.epochs[2 * n], t.epochs[2 * n + 1]);
             t.epochs.insert(t.epochs.begin() + static_cast<std::ptrdiff_t>(3 * n), t.epochs[3 * n - 5]);
         }},
        {"cut last epoch", [](RinexText& t) { t.epochs.back().resize(t.epochs.back().size() / 2); }},
        {"event with header lines",
         [&](RinexText& t) { t.epochs.insert(t.epochs.begin() + static_cast<std::ptrdiff_t>(4 * n), event); }},
        {"satellite count too large",
         [n](RinexText& t) {
             std::string& e = t.epochs[n + 3];
             e.replace(e.find('\n') - 2, 2, "60");
         }},
        {"bad epoch line", [n](RinexText& t) { t.epochs[5 * n].replace(7, 2, "13"); }},
    };
    for (const auto& [name, apply] : edits) {
        RinexText text = original;
        apply(text);
        const fs::path path = dir.write(name + ".rnx", text.join());
        expectPiecesMatch(path, {pieces(3000), pieces(40 * 1024, 2)});
    }
    const Loaded gaps = load(dir.path() / "gaps and jumps back.rnx", onePass());
    EXPECT_GT(gaps.channel->missedEpochs, 0);
    EXPECT_GT(gaps.channel->jumpBackEpochs, 0);
    const Loaded bad = load(dir.path() / "bad epoch line.rnx", onePass());
    EXPECT_NE(bad.channel->issueText.find("Inocrrect Date"), std::string::npos) << bad.channel->issueText;
    const Loaded moved = load(dir.path() / "event with header lines.rnx", onePass());
    EXPECT_EQ(moved.channel->epochs.back().ecef[0], 4027900.0);
}

// A file that shrinks after its header was read: the pieces past its new end
// meet the read error, and the rest is handed back at the first of them.
TEST(RinexPieces, AReadErrorHandsTheRestBack) {
    SKARVELIN_DATA_FILE(source, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    testsupport::TempDir dir;
    const std::string text = testsupport::readAll(source);
    const fs::path path = dir.write("shrinks.rnx", text);

    rinex::TextFile file;
    ASSERT_TRUE(file.open(path));
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    ASSERT_TRUE(rinex::readObsHeader(parser, file, header));
    rinex::RinexObsTypeMap map;
    map.header = &header;
    ASSERT_TRUE(rinex::mapObsTypes(map, false));
    const std::uint64_t cut = text.size() / 2;
    fs::resize_file(path, cut);

    ChannelRecord channel;
    channel.noGapFilling = 1;  // the epochs of the file, no more
    ASSERT_EQ(readObsPieces(channel, file, header, map, pieces(50 * 1024)), PiecesRead::kRest);
    const std::uint64_t rest = file.consumed();
    EXPECT_LE(rest, cut);
    ASSERT_EQ(text.compare(rest, 2, "> "), 0);
    // Every epoch before the hand-back is in, in order, and nothing after it.
    std::size_t epochLines = 0;
    for (std::size_t p = text.find("\n> "); p != std::string::npos && p + 1 < rest; p = text.find("\n> ", p + 1))
        ++epochLines;
    EXPECT_EQ(channel.epochs.size(), epochLines);
    const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + rest, '\n'));
    EXPECT_EQ(file.lineCount(), line);
    rinex::ObsData data;
    while (!file.isEof()) rinex::readObsEpoch(parser, file, data, header);
    EXPECT_TRUE(file.endedEarly());
}
