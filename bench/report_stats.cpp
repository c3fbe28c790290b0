// The report statistic calculators over a whole project: FILE (RINEX
// observations) is loaded into CHANNELS channels (default 2) and indexed by
// position; every epoch is then given a fix with offsets of a few metres
// (observation files carry no positions), so that the accuracy statistic
// sorts a value per epoch. Each calculator runs once over all rows; the SNR,
// code and phase statistic each once. The last line holds the figures as
// key=value; total is the four calculators with the SNR statistic. Then the
// statistic pages built over the same project: the Messages page and the
// measurement tables, each once, on a line of their own; General, Positions
// & Accuracy, RTCM3, and the plot statistic page of an SNR area (a record
// per satellite and signal of both channels) and of a phase
// double-difference area (every GPS satellite against G01), on the last line.
//
//   report_stats FILE [CHANNELS]   (FILE: make-rinex3-obs FILE --hours 6)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/geodesy.h"
#include "model/workspace.h"
#include "plot/plot_engine.h"
#include "reports/plot_stat_page.h"
#include "reports/report_pages.h"
#include "reports/report_stats.h"
#include "reports/statistic_pages.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fix near the header position with offsets on a few metres' noise.
void giveFixes(model::ChannelRecord& channel, unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> metres(0.0, 2.0);
    model::GeoVector geodetic;
    model::ecefToGeodetic(
        model::GeoVector(channel.approxPosition[0], channel.approxPosition[1], channel.approxPosition[2]), geodetic);
    for (model::EpochRecord& e : channel.epochs) {
        if (e.positionType == model::PositionType::kGap) continue;
        e.positionType = model::PositionType::kSingle;
        e.flags |= model::EpochFlags::kPosition;
        e.latitude = geodetic.x;
        e.longitude = geodetic.y;
        e.height = static_cast<float>(geodetic.z);
        e.ecef[0] = channel.approxPosition[0] + 1.0;
        e.ecef[1] = channel.approxPosition[1];
        e.ecef[2] = channel.approxPosition[2];
        e.offsetNorth = metres(random);
        e.offsetEast = metres(random);
        e.offsetUp = static_cast<float>(metres(random));
    }
}

// Page windows and timers that take what is written and forget it.
struct DiscardElement final : reports::PageElement {
    std::size_t bytes = 0;
    void setInnerHtml(std::string_view html) override { bytes = html.size(); }
};
struct DiscardWindow final : reports::PageWindow {
    DiscardElement ddd, other;
    reports::ElementFetch fetchElement(std::string_view id) override { return {false, id == "DDD" ? &ddd : &other}; }
    void show() override {}
    void hide() override {}
};
struct NoTimers final : reports::ViewTimers {
    void startTimer(int, int) override {}
    void killTimer(int) override {}
};

// The Messages page and the measurement tables of every kind, over all rows.
void timeMessageAndMeasurementPages(model::Workspace& ws) {
    plot::PlotEngine engine;
    plot::constructPlotEngine(engine, nullptr, &ws);
    DiscardWindow report, chart;
    NoTimers timers;
    reports::StatisticPageView view{engine, report, chart, timers};
    const auto pageSeconds = [&](int id) {
        const auto t0 = Clock::now();
        reports::showStatisticPage(view, id);
        return bench::secondsSince(t0);
    };
    std::printf("page_messages=%.3f", pageSeconds(819));
    for (int id : {832, 833, 829, 830, 831}) {
        const double seconds = pageSeconds(id);
        std::printf(" page_meas_%d=%.3f (%zu bytes)", id, seconds, report.ddd.bytes);
    }
    std::printf("\n");
}

template <class Run>
double timed(const Run& run) {
    const auto t0 = Clock::now();
    if (run() != 1) std::fprintf(stderr, "calculator failed\n");
    return bench::secondsSince(t0);
}

// ---- The statistic pages -----------------------------------------------------

struct NullElement final : reports::PageElement {
    std::size_t bytes = 0;
    void setInnerHtml(std::string_view html) override { bytes = html.size(); }
};
struct NullWindow final : reports::PageWindow {
    NullElement element;
    reports::ElementFetch fetchElement(std::string_view) override { return {false, &element}; }
    void show() override {}
    void hide() override {}
};
struct NullTimers final : reports::ViewTimers {
    void startTimer(int, int) override {}
    void killTimer(int) override {}
};

// Area 0 as the SNR drawer leaves it: a record per satellite and signal.
void fillSnrArea(plot::PlotEngine& engine, int channels) {
    plot::PlotPanel& panel = engine.areas[0];
    panel.dataType = model::DataType::kSnr;
    panel.stats.mode = plot::StatsMode::kPerSignal;
    const model::EpochIndex& index = engine.workspace->epochIndex;
    for (int c = 0; c < channels; ++c) {
        const model::ChannelRecord& channel = engine.workspace->channels[static_cast<std::size_t>(c)];
        for (std::size_t r = 0; r < index.rows().size(); ++r) {
            const model::i32 e = index.rows()[r].epoch[static_cast<std::size_t>(c)];
            if (e < 0 || static_cast<std::size_t>(e) >= channel.epochs.size()) continue;
            for (const model::SatEntry& sat : channel.epochs[static_cast<std::size_t>(e)].satellites())
                for (const model::SignalEntry& sig : sat.signalSpan())
                    if (sig.snr > 0)
                        plot::addPanelSample(panel.stats, c, {sat.system, sat.prn, 0}, sig.slot,
                                             static_cast<model::i32>(r), sig.snr);
        }
    }
    plot::computePanelStatistics(panel.stats, channels);
}

// Area 1 as a phase double-difference drawer leaves it: every GPS satellite
// against G01 on L1 C/A, all of them selected.
void fillPhaseDoubleDiffArea(plot::PlotEngine& engine, int channels, std::size_t rows) {
    plot::PlotPanel& panel = engine.areas[1];
    panel.dataType = model::DataType::kPhaseDoubleDiff;
    panel.stats.mode = plot::StatsMode::kPerSignal;
    std::mt19937 random(7);
    std::normal_distribution<double> cycles(0.0, 0.08);
    for (int prn = 1; prn <= 32; ++prn) engine.globalSelection.setSat(model::kSysGps, prn);
    engine.globalSelection.setSignal(model::kSysGps, 1);
    for (int c = 0; c < channels; ++c)
        for (model::u8 prn = 2; prn <= 32; ++prn)
            for (std::size_t r = 0; r < rows; ++r)
                plot::addPanelSampleSatPair(panel.stats, c, {model::kSysGps, 1, 0}, {model::kSysGps, prn, 0}, 1,
                                            static_cast<model::i32>(r), cycles(random));
    plot::computePanelStatistics(panel.stats, channels);
}

// Seconds of each page built over the loaded project, as key=value figures.
std::string benchStatisticPages(model::Workspace& ws, int channels) {
    plot::PlotEngine engine;
    plot::constructPlotEngine(engine, nullptr, &ws);
    for (int c = 0; c < channels; ++c) engine.channelFlags[static_cast<std::size_t>(c)] = plot::ChannelShow::kShown;
    fillSnrArea(engine, channels);
    fillPhaseDoubleDiffArea(engine, channels, ws.epochIndex.rows().size());
    NullWindow window;
    NullTimers timers;
    reports::StatisticPageView view{engine, window, window, timers};
    std::string figures;
    std::size_t bytes = 0;
    const auto page = [&](const char* name, auto&& build) {
        const auto t0 = Clock::now();
        build();
        char text[64];
        std::snprintf(text, sizeof text, "%s%s=%.3f", figures.empty() ? "" : " ", name, bench::secondsSince(t0));
        figures += text;
        bytes += window.element.bytes;
    };
    page("page_general", [&] { reports::buildGeneralPage(view, window.element); });
    page("page_positions", [&] { reports::buildPositionsPage(view, window.element); });
    page("page_rtcm3", [&] { reports::buildRtcm3Page(view, window.element); });
    page("page_plot_stat_snr", [&] { reports::showPlotStatistic(engine, window, 0); });
    page("page_plot_stat_phase_dd", [&] { reports::showPlotStatistic(engine, window, 1); });
    std::printf("statistic pages: %zu bytes of HTML\n", bytes);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: report_stats FILE [CHANNELS]\n");
        return 2;
    }
    const int channels = argc > 2 ? std::atoi(argv[2]) : 2;
    if (channels < 1 || channels > model::kChannelCount) {
        std::fprintf(stderr, "CHANNELS: 1 to 6\n");
        return 2;
    }
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<model::u8>(channels);
    const auto tLoad = Clock::now();
    for (int c = 0; c < channels; ++c) {
        model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(c)].path, argv[1]);
        if (decoders::loadInputFile(*ws, c, model::SourceType::kRinex) != 0) {
            std::fprintf(stderr, "cannot load %s\n", argv[1]);
            return 1;
        }
        giveFixes(ws->channels[static_cast<std::size_t>(c)], static_cast<unsigned>(c + 1));
    }
    ws->epochIndex.attachChannels(ws->channels, channels);
    if (ws->epochIndex.buildEpochIndexByPosition() != 0) {
        std::fprintf(stderr, "epoch index not built\n");
        return 1;
    }
    const model::EpochIndex* index = &ws->epochIndex;
    std::printf("loaded in %.1f s: %d channels, %zu rows\n", bench::secondsSince(tLoad), channels,
                index->rows().size());

    reports::PosTypeStats types;
    reports::PosAccuracyStats accuracy;
    reports::SignalStatTable signals;
    reports::Rtcm1033List records;
    const auto meas = [&](model::i32 type) {
        return timed(
            [&] { return reports::_vidi_STAT_meas(index, -1, -1, nullptr, nullptr, type, &signals, nullptr); });
    };
    const double posTypes =
        timed([&] { return reports::computePosTypeStats(index, -1, -1, nullptr, nullptr, &types); });
    const double posAccuracy =
        timed([&] { return reports::computePosAccuracy(index, -1, -1, nullptr, nullptr, &accuracy); });
    const double snr = meas(model::DataType::kSnr);
    const std::size_t satellites = signals.satellites.size();
    const double code = meas(model::DataType::kCode);
    const double phase = meas(model::DataType::kPhase);
    const double rtcm =
        timed([&] { return reports::collectRtcm1033Entries(index, -1, -1, nullptr, nullptr, &records); });
    std::printf("epochs per channel %u, accuracy epochs %u, satellites %zu\n", types.channels[0].total,
                accuracy.channels[0].epochCount, satellites);
    timeMessageAndMeasurementPages(*ws);
    const std::string pages = benchStatisticPages(*ws, channels);
    std::printf(
        "channels=%d rows=%zu pos_types=%.3f pos_accuracy=%.3f meas_snr=%.3f meas_code=%.3f meas_phase=%.3f "
        "rtcm1033=%.3f total=%.3f %s peak_mb=%.0f\n",
        channels, index->rows().size(), posTypes, posAccuracy, snr, code, phase, rtcm,
        posTypes + posAccuracy + snr + rtcm, pages.c_str(), bench::peakRssMb());
    return 0;
}
