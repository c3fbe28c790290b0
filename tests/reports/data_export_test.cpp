// The Data Export command's two files on small hand-built projects: the
// plain export of the active area's samples, and the VHD PP export of two
// receivers' differences with its refusals, row choice, the three clock
// steerings and every reason a signal gives no line.

#include "reports/data_export.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/epoch.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "plot/panel_stats.h"
#include "plot/plot_engine.h"
#include "support/comma_locale.h"
#include "support/file_size_limit.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace {

using model::f32;
using model::f64;
using model::u8;
using platform::MessageIcon;

constexpr u8 kL1C = 1;   // slot "1C"
constexpr u8 kL2P = 22;  // slot "2P"

struct Sig {
    u8 slot;
    f64 code;
    f64 phase;
    f32 snr = 0;
    bool doppler = false;
    f64 dopplerHz = 0;
};

struct Sat {
    u8 system;
    u8 prn;
    std::vector<Sig> signals;
    bool orbit = true;
    model::i8 gloFreq = 0;
};

struct Epoch {
    int msOfDay;
    std::vector<Sat> sats;
    u8 positionType = model::PositionType::kSingle;
    bool clock = false;
    f32 clockMs = 0;
};

// Azimuth and elevation of a satellite's orbit record, by its number.
f32 azimuthOf(u8 prn) { return 10.25f * prn; }
f32 elevationOf(u8 prn) { return 5.5f + prn; }

model::EpochRecord makeEpoch(const Epoch& in) {
    model::EpochRecord e;
    e.time.valid = 1;
    e.time.msOfDay = in.msOfDay;
    e.positionType = in.positionType;
    if (in.clock) {
        e.flags |= model::EpochFlags::kClockOffset;
        e.clockOffsetMs = in.clockMs;
    }
    std::vector<model::SatEntry> sats;
    std::vector<model::SignalEntry> signals;
    for (const Sat& s : in.sats) {
        model::SatEntry sat;
        sat.system = s.system;
        sat.prn = s.prn;
        sat.gloFreq = s.gloFreq;
        sat.signalCount = static_cast<u8>(s.signals.size());
        sats.push_back(sat);
        for (const Sig& g : s.signals) {
            model::SignalEntry sig;
            sig.slot = g.slot;
            sig.flags = model::SignalFlags::kCode | model::SignalFlags::kPhase | model::SignalFlags::kSnr;
            if (g.doppler) sig.flags |= model::SignalFlags::kDoppler;
            sig.code = g.code;
            sig.phase = g.phase;
            sig.snr = g.snr;
            sig.doppler = g.dopplerHz;
            signals.push_back(sig);
        }
    }
    EXPECT_TRUE(e.assignSatellites(sats, signals));
    e.attachOrbits();
    for (std::size_t k = 0; k < in.sats.size(); ++k) {
        if (!in.sats[k].orbit) continue;
        model::SatEntry& sat = e.satellites()[k];
        sat.flags |= model::SatFlags::kOrbit;
        sat.orbit->azimuth = azimuthOf(sat.prn);
        sat.orbit->elevation = elevationOf(sat.prn);
    }
    return e;
}

// A project of channels filled by the test, indexed by epoch position, with
// every satellite and signal selected and orbits reckoned.
struct Project : ::testing::Test {
    model::Workspace ws;
    plot::PlotEngine engine;
    testsupport::TempDir dir;
    std::string path = (dir.path() / "out.txt").string();
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope{sink};

    void SetUp() override { plot::constructPlotEngine(engine, nullptr, &ws); }

    void channels(const std::vector<std::vector<Epoch>>& epochs) {
        ws.job.inputCount = static_cast<u8>(epochs.size());
        for (std::size_t c = 0; c < epochs.size(); ++c) {
            for (const Epoch& e : epochs[c]) ASSERT_TRUE(ws.channels[c].epochs.push_back(makeEpoch(e)));
            ws.channels[c].orbitsComputed = 1;
            ws.channels[c].intervalMs = 1000;
            engine.channelFlags[c] = plot::ChannelShow::kShown;
        }
        ASSERT_TRUE(ws.epochIndex.attachChannels(ws.channels, static_cast<int>(epochs.size())));
        ASSERT_EQ(ws.epochIndex.buildEpochIndexByPosition(), 0);
        for (int system = 0; system < model::kSystemRows; ++system) {
            for (int prn = 0; prn < model::kSatNumberRows; ++prn) engine.globalSelection.setSat(system, prn);
            for (int slot = 1; slot < model::kSlotRows; ++slot) engine.globalSelection.setSignal(system, slot);
        }
    }
    std::string exported() const { return testsupport::readAll(path); }
    std::string lastMessage() const { return sink.messages().empty() ? "" : sink.messages().back().text; }
};

// One GPS satellite with L1 in both receivers.
Sat gps(u8 prn, f64 code, f64 phase, f32 snr = 0) { return {model::kSysGps, prn, {{kL1C, code, phase, snr}}}; }

TEST_F(Project, VhdPpLinesOfTwoReceivers) {
    channels({
        {{3600500,
          {{model::kSysGps,
            7,
            {{kL1C, 21000000.25, 110000000.5, 45.25f, true, -1000.5}, {kL2P, 21000003.0, -85000000.75, 38.5f}}},
           gps(9, 22000000.0, 0.25)}}},
        {{3600500,
          {gps(9, 22000001.0, 117000000.0),
           {model::kSysGps,
            7,
            {{kL1C, 21000001.5, 110000002.75, 40.0f, true, -1001.0}, {kL2P, 21000004.5, -85000001.0, 30.0f}}}}}},
    });
    reports::exportVhdPp(engine, path, reports::Steering::kNone);
    // Satellite 9 of A has a phase below half a cycle: no line.
    EXPECT_EQ(exported(),
              "3600.50,1000,2\r\n"
              "0,1575420.0,71.750,12.500,4525,1.250000,2.250000,-0.500000,0\r\n"
              "0,1227600.0,71.750,12.500,3850,1.500000,-0.250000,0,0\r\n");
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "VHD Data export is going to be started.\nPlease be patient - it may take time.\nPress 'OK' to start...");
    EXPECT_EQ(messages[1].text, "VHD Export Completed");
    EXPECT_EQ(messages[1].caption, "Info");
    EXPECT_EQ(messages[1].icon, MessageIcon::Information);
}

TEST_F(Project, VhdPpSignalsThatGiveNoLine) {
    const f64 c = 20000000.0, p = 100000000.0;
    const Sat gloNoNumber{model::kSysGlonass, 3, {{kL1C, c, p}}, true, model::kGloFreqUnknown};
    const Sat gloPlusOne{model::kSysGlonass, 4, {{kL1C, c, p}}, true, 1};
    const Sat qzss{model::kSysQzss, 1, {{kL1C, c, p}}};
    const Sat noOrbit{model::kSysGps, 11, {{kL1C, c, p}}, false};
    const Sat onlyA{model::kSysGps, 12, {{kL1C, c, p}}};
    const Sat codeZero{model::kSysGps, 13, {{kL1C, c, p}}};
    const Sat l2OnlyInA{model::kSysGps, 14, {{kL1C, c, p}, {kL2P, c, p}}};
    const Sat galileo{model::kSysGalileo, 20, {{kL1C, c, p}}};
    channels({
        {{1000, {gloNoNumber, gloPlusOne, qzss, noOrbit, onlyA, codeZero, l2OnlyInA, galileo}}},
        {{1000,
          {gloNoNumber,
           gloPlusOne,
           qzss,
           noOrbit,
           {model::kSysGps, 13, {{kL1C, 0.0, p}}},
           {model::kSysGps, 14, {{kL1C, c, p}}},
           galileo}}},
    });
    engine.globalSelection.setSat(model::kSysGalileo, 20, false);
    reports::exportVhdPp(engine, path, reports::Steering::kNone);
    // GLONASS with its frequency number (1602 + 0.5625 MHz) and GPS 14 on
    // L1 only; the rest: no carrier, not exported, no orbit, not in B, code
    // 0 in B, L2 not in B, not selected.
    EXPECT_EQ(exported(),
              "1.00,1000,2\r\n"
              "1,1602562.5,41.000,9.500,0,0.000000,0.000000,0,0\r\n"
              "0,1575420.0,143.500,19.500,0,0.000000,0.000000,0,0\r\n");
}

TEST_F(Project, VhdPpRowsOfTheZoomAndRowsSkipped) {
    std::vector<Epoch> a, b;
    for (int k = 0; k < 30; ++k) {
        a.push_back({k * 1000, {gps(5, 2e7, 1e8)}});
        b.push_back({k * 1000, {gps(5, 2e7, 1e8)}, k == 12 ? model::PositionType::kGap : model::PositionType::kSingle});
    }
    a[14].positionType = model::PositionType::kExcluded;
    b.resize(18);  // rows 18.. have no epoch of B
    channels({a, b});
    engine.zoom = {1, 10, 20, {}};
    reports::exportVhdPp(engine, path, reports::Steering::kNone);
    std::string expected;
    for (int row : {10, 11, 13, 15, 16, 17})
        expected += std::to_string(row) + ".00,1000,1\r\n0,1575420.0,51.250,10.500,0,0.000000,0.000000,0,0\r\n";
    EXPECT_EQ(exported(), expected);
}

TEST_F(Project, VhdPpHeadersTakeTheFirstReceiversOwnTimeByPosition) {
    // A at 30 s, B at 15 s from 00:00:15, lined up by position: row k pairs
    // A's epoch at 30k s with B's at 15 + 15k s.
    std::vector<Epoch> a, b;
    for (int k = 0; k < 4; ++k) {
        a.push_back({k * 30'000, {gps(5, 2e7, 1e8)}});
        b.push_back({15'000 + k * 15'000, {gps(5, 2e7, 1e8)}});
    }
    b.push_back({75'000, {gps(5, 2e7, 1e8)}});  // the last row: B alone, kept out
    channels({a, b});
    reports::exportVhdPp(engine, path, reports::Steering::kNone);
    std::string expected;
    for (const char* seconds : {"0.00", "30.00", "60.00", "90.00"})
        expected += std::string(seconds) + ",1000,1\r\n0,1575420.0,51.250,10.500,0,0.000000,0.000000,0,0\r\n";
    EXPECT_EQ(exported(), expected);
}

TEST_F(Project, VhdPpClockSteerings) {
    // Clocks from row 2 on: A 0.1 ms, B 0.2 ms; from row 4 B 0.3 ms. Doppler
    // 0 Hz but present, so steering moves code by the clock alone.
    std::vector<Epoch> a, b;
    for (int k = 0; k < 5; ++k) {
        const Sig sa{kL1C, 2e7, 1e8, 0, true, 0}, sb{kL1C, 2e7 + 1, 1e8 + 2, 0, true, 0};
        a.push_back({k * 1000, {{model::kSysGps, 5, {sa}}}, model::PositionType::kSingle, k >= 2, 0.1f});
        b.push_back(
            {k * 1000, {{model::kSysGps, 5, {sb}}}, model::PositionType::kSingle, k >= 2, k >= 4 ? 0.3f : 0.2f});
    }
    channels({a, b});
    const auto codeDiffs = [&](u8 steering) {
        reports::exportVhdPp(engine, path, steering);
        std::vector<double> diffs;
        std::vector<int> counts;
        const std::string text = exported();
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find("\r\n", at);
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            int commas = 0;
            for (char ch : line) commas += ch == ',';
            if (commas == 2) {
                counts.push_back(std::stoi(line.substr(line.rfind(',') + 1)));
            } else {
                std::size_t f = 0;
                for (int k = 0; k < 5; ++k) f = line.find(',', f) + 1;
                diffs.push_back(std::stod(line.substr(f)));
            }
        }
        return std::pair{counts, diffs};
    };
    // The clocks as the epochs hold them (f32 milliseconds), in seconds.
    const double a1 = static_cast<double>(0.1f) / 1000, b2 = static_cast<double>(0.2f) / 1000,
                 b3 = static_cast<double>(0.3f) / 1000;
    // Steering 0: raw differences in every row.
    EXPECT_EQ(codeDiffs(reports::Steering::kNone).second, std::vector<double>(5, 1.0));
    // Steering 1: no line before both clocks are known, then the first clocks held.
    const auto [fixedCounts, fixedDiffs] = codeDiffs(reports::Steering::kFixed);
    EXPECT_EQ(fixedCounts, (std::vector<int>{0, 0, 1, 1, 1}));
    ASSERT_EQ(fixedDiffs.size(), 3u);
    for (double d : fixedDiffs) EXPECT_NEAR(d, 1.0 - (b2 - a1) * 299792458.0, 1e-6);
    // Steering 2: each epoch's own clocks.
    const auto [ownCounts, ownDiffs] = codeDiffs(reports::Steering::kStandard);
    EXPECT_EQ(ownCounts, (std::vector<int>{0, 0, 1, 1, 1}));
    ASSERT_EQ(ownDiffs.size(), 3u);
    EXPECT_NEAR(ownDiffs[0], 1.0 - (b2 - a1) * 299792458.0, 1e-6);
    EXPECT_NEAR(ownDiffs[2], 1.0 - (b3 - a1) * 299792458.0, 1e-6);
}

TEST_F(Project, VhdPpRefusals) {
    const std::vector<Epoch> one = {{0, {gps(5, 2e7, 1e8)}}};
    const std::string pair = "WARNING: Can't run VHD PP data export.\nPair of TPS files are required.";
    for (const auto& project : {std::vector<std::vector<Epoch>>{one}, std::vector<std::vector<Epoch>>{one, one, one}}) {
        ws.resetForNewProject();
        channels(project);
        reports::exportVhdPp(engine, path, 0);
        EXPECT_EQ(lastMessage(), pair);
        EXPECT_EQ(sink.messages().back().caption, "Info");
        EXPECT_EQ(sink.messages().back().icon, MessageIcon::Exclamation);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(Project, VhdPpOrbitsScopeAndFileRefusals) {
    const std::vector<Epoch> one = {{0, {gps(5, 2e7, 1e8)}}};
    channels({one, one});
    ws.channels[1].orbitsComputed = 0;
    reports::exportVhdPp(engine, path, 0);
    EXPECT_EQ(lastMessage(),
              "WARNING: Can't run VHD PP data export.\nPlease consider running SVs orbits calculations first.\n"
              "It is needed for SV elevation / azimuth w/ required accuracy.\n"
              "Go to: Toolbar -> AdvancedReckonings -> SV Orbit.\n");
    EXPECT_EQ(sink.messages().back().caption, "Warning");
    ws.channels[1].orbitsComputed = 1;

    engine.selectionScope = plot::SelectionScope::kPerArea;
    sink.clear();
    reports::exportVhdPp(engine, path, 0);
    ASSERT_EQ(sink.messages().size(), 2u) << "announced first";
    EXPECT_EQ(lastMessage(), "ERROR! 'PLRM_UNLOCK_SSI' is not supported during VHD PP data export");
    EXPECT_EQ(sink.messages().back().icon, MessageIcon::Stop);
    EXPECT_FALSE(std::filesystem::exists(path));

    engine.selectionScope = plot::SelectionScope::kGlobal;
    const std::string missing = (dir.path() / "no folder" / "x.txt").string();
    reports::exportVhdPp(engine, missing, 0);
    EXPECT_EQ(lastMessage(), "ERROR! Can't open/create output file for writing.\n" + missing +
                                 ": can't write beside it in " + (dir.path() / "no folder").string() +
                                 ": No such file or directory");
    EXPECT_EQ(sink.messages().back().caption, "Error");
}

TEST_F(Project, PlainExportOfTheActiveAreasSamples) {
    const std::vector<Epoch> three = {{1000, {}}, {2000, {}}, {3500, {}}};
    channels({three, three, three});
    plot::PanelStats& stats = engine.areas[1].stats;
    engine.activeArea = 1;
    ASSERT_TRUE(plot::preparePanelSingleStats(stats, 3));
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row) ASSERT_TRUE(plot::addPanelSingleSample(stats, c, row, c * 10 + row + 0.125));
    stats.records(0)[0].samples[1].row = plot::kRemovedRow;  // taken out by the series maths
    stats.records(2)[0].samples[2].row = 3;                  // no row of the index
    engine.channelFlags[1] = plot::ChannelShow::kHidden;
    const std::string expected = "1000,0.125000\r\n3500,2.125000\r\n1000,20.125000\r\n2000,21.125000\r\n";
    reports::exportPlotData(engine, path);
    EXPECT_EQ(exported(), expected);
    EXPECT_EQ(lastMessage(), "Data Export Completed");
    const bool ran = testsupport::runUnderCommaLocale([&] {
        reports::exportPlotData(engine, path);
        EXPECT_EQ(exported(), expected);
    });
    EXPECT_TRUE(ran) << "de_DE.UTF-8 missing: run scripts/setup";

    // Every channel hidden: an empty file, still completed.
    engine.channelFlags = {plot::ChannelShow::kHidden, plot::ChannelShow::kHidden, plot::ChannelShow::kHidden};
    sink.clear();
    reports::exportPlotData(engine, path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(exported(), "");
    EXPECT_EQ(lastMessage(), "Data Export Completed");
    EXPECT_EQ(sink.messages().back().icon, MessageIcon::Information);

    reports::exportPlotData(engine, dir.path().string());
    EXPECT_EQ(lastMessage(),
              "ERROR! Can't open/create output file for writing.\n" + dir.path().string() + ": Is a directory");

    // A write that fails part-way, over the older export and under a new
    // name: no completion, the older export whole, no partial file.
    engine.channelFlags[0] = plot::ChannelShow::kShown;
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "over the older export" : "a new name");
        const std::string file = existing ? path : (dir.path() / "new.txt").string();
        sink.clear();
        ASSERT_TRUE(testsupport::runWithFileSizeLimit(8, [&] { reports::exportPlotData(engine, file); }));
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(lastMessage(), "ERROR! Can't open/create output file for writing.\n" + file + ": File too large");
        EXPECT_EQ(std::filesystem::exists(file), existing);
        if (existing) {
            EXPECT_EQ(exported(), "");
        }
        EXPECT_EQ(testsupport::folderNames(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// An export onto a file the user made read-only is refused naming the file,
// with no completion; the older export keeps its bytes and its mode.
TEST_F(Project, AnExportOntoAReadOnlyFileIsRefusedNamingIt) {
    namespace fs = std::filesystem;
    const std::vector<Epoch> one = {{1000, {gps(5, 2e7, 1e8)}}};
    channels({one, one});
    ASSERT_TRUE(plot::preparePanelSingleStats(engine.areas[0].stats, 1));
    ASSERT_TRUE(plot::addPanelSingleSample(engine.areas[0].stats, 0, 0, 1.5));
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const std::string refusal = "ERROR! Can't open/create output file for writing.\n" + path +
                                ": the file is read-only (its write permission is off); it is not replaced";
    const struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"plain export", [&] { reports::exportPlotData(engine, path); }},
        {"VHD PP export", [&] { reports::exportVhdPp(engine, path, 0); }},
    };
    // The owner's write bit off refuses, whoever runs the export: also root
    // (as the tests run in CI) onto another user's file.
    const bool root = ::geteuid() == 0;
    for (const Case& c : cases)
        for (const bool anotherUsers : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (anotherUsers ? ", another user's file" : ", own file"));
            if (anotherUsers && !root) continue;  // only root gives a file away
            dir.write("out.txt", "kept by the user\n");
            if (anotherUsers) {
                ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
            }
            fs::permissions(path, readOnly);
            sink.clear();
            c.run();
            EXPECT_EQ(lastMessage(), refusal);
            EXPECT_EQ(sink.messages().back().icon, MessageIcon::Stop);
            for (const auto& m : sink.messages()) EXPECT_EQ(m.text.find("Completed"), std::string::npos) << m.text;
            EXPECT_EQ(exported(), "kept by the user\n");
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, readOnly);
            EXPECT_EQ(testsupport::folderNames(dir.path()), std::vector<std::string>{"out.txt"});
            // Writable again, the same export replaces it.
            fs::permissions(path, readOnly | fs::perms::owner_write);
            sink.clear();
            c.run();
            EXPECT_TRUE(lastMessage().ends_with("Export Completed")) << lastMessage();
            EXPECT_NE(exported(), "kept by the user\n");
        }
}

// Two processes export into one folder at once, each to its own file, many
// times over: every export completes and each file holds its own process's
// samples whole.
TEST_F(Project, TwoProcessesExportingToDifferentFilesBothSucceed) {
    const std::vector<Epoch> rows = {{1000, {}}, {2000, {}}, {3000, {}}};
    channels({rows});
    constexpr int kRounds = 40;
    const auto exportFile = [&](int process) {
        return (dir.path() / ("export" + std::to_string(process) + ".txt")).string();
    };
    const auto expected = [](int process) {
        std::string text;
        for (int row = 0; row < 3; ++row)
            text += std::to_string(1000 * (row + 1)) + "," + std::to_string(process) + ".500000\r\n";
        return text;
    };
    pid_t pids[2] = {};
    for (int process = 0; process < 2; ++process) {
        pids[process] = ::fork();
        ASSERT_GE(pids[process], 0);
        if (pids[process] != 0) continue;
        // The child: its own samples, its own file; exits 0 when every export completed.
        platform::RecordingMessageSink childSink;
        platform::ScopedMessageSink childScope(childSink);
        plot::PanelStats& stats = engine.areas[0].stats;
        bool ok = plot::preparePanelSingleStats(stats, 1);
        for (int row = 0; row < 3; ++row) ok = ok && plot::addPanelSingleSample(stats, 0, row, process + 0.5);
        for (int round = 0; ok && round < kRounds; ++round) {
            childSink.clear();
            reports::exportPlotData(engine, exportFile(process));
            ok = childSink.messages().size() == 1 && childSink.messages()[0].text == "Data Export Completed" &&
                 testsupport::readAll(exportFile(process)) == expected(process);
        }
        ::_exit(ok ? 0 : 1);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a process's export failed";
    }
    for (int process = 0; process < 2; ++process)
        EXPECT_EQ(testsupport::readAll(exportFile(process)), expected(process));
    EXPECT_EQ(testsupport::folderNames(dir.path()), (std::vector<std::string>{"export0.txt", "export1.txt"}))
        << "a temporary file was left";
}

// Inputs lined up by position, drawn from a seed: up to six channels of
// their own lengths, start times and rates, samples at some of each
// channel's epochs. Every line holds its sample's own epoch time of day,
// whichever channels share its row.
TEST_F(Project, PlainExportByPositionStampsEachSampleWithItsOwnEpochTime) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        ws.resetForNewProject();
        std::vector<std::vector<Epoch>> inputs(static_cast<std::size_t>(draw(1, 6)));
        for (std::vector<Epoch>& input : inputs) {
            const int start = draw(0, 86'399) * 1000 + draw(0, 999), step = draw(1, 30) * 500;
            input.resize(static_cast<std::size_t>(draw(&input == inputs.data() ? 1 : 0, 30)));
            for (std::size_t k = 0; k < input.size(); ++k)
                input[k].msOfDay = (start + static_cast<int>(k) * step) % 86'400'000;
        }
        channels(inputs);
        plot::PanelStats& stats = engine.areas[0].stats;
        engine.activeArea = 0;
        plot::clearPanelStats(stats);
        ASSERT_TRUE(plot::preparePanelSingleStats(stats, static_cast<int>(inputs.size())));
        std::string expected;
        for (std::size_t c = 0; c < inputs.size(); ++c) {
            for (std::size_t k = 0; k < inputs[c].size(); ++k) {
                if (draw(0, 3) == 0) continue;
                const double value = draw(-1000, 1000) / 8.0;
                ASSERT_TRUE(plot::addPanelSingleSample(stats, static_cast<int>(c), static_cast<int>(k), value));
                expected += std::to_string(inputs[c][k].msOfDay) + "," + std::to_string(value) + "\r\n";
            }
        }
        reports::exportPlotData(engine, path);
        EXPECT_EQ(exported(), expected);
    }
}

}  // namespace
