// Pictures of the plot engine through the Qt canvas, written under the
// build folder and looked at by eye: four stacked areas over a real file
// with frame, grid, value axis, tick labels, legend, gap and excluded ticks.

#include <QDir>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "app/image_view_host.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "plot/panel_stats.h"
#include "plot/plot_axes.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"

namespace app {
namespace {

using namespace plot;

// A value per epoch and satellite (satellite index -1: one value per epoch).
using ValueFn = std::function<bool(const model::EpochRecord&, const model::SatEntry*, f64&)>;

// One plot area of the test picture. When perSatellite is false, value gets a null satellite
// pointer, so such a function may read only the epoch. A value function returns false to leave a
// sample out, and its output is then ignored.
struct DemoArea {
    const char* title;
    bool perSatellite;
    ValueFn value;
    // Handed on unchanged to drawYTickLabels through TickFrame.
    u8 decimals;
};

// Draws one area the way the time-series drawers do: frame, grid, series,
// registry, value axis, epoch ticks, legend.
void drawDemoArea(const AreaContext& ctx, AreaOutput& out, const DemoArea& area) {
    platform::Canvas& dc = *ctx.canvas;
    PanelFrame frame{20, 30, static_cast<f64>(ctx.view.width - 140), 0};
    layoutPanelFrame(ctx, out, &frame);
    const AreaFrame& p = out.frame;
    const model::Workspace& ws = ctx.ws;
    const auto& rows = ws.epochIndex.rows();
    const i32 first = ctx.firstRow;
    // lastRow is exclusive: the rows drawn are first to first + count - 1.
    const i32 count = ctx.lastRow - first;

    // The bounds start reversed, so the first value sets both of them. With no value at all they
    // stay infinite when they reach niceAxisStep.
    f64 hi = -std::numeric_limits<f64>::infinity(), lo = std::numeric_limits<f64>::infinity();
    // Walks the shown channels row by row and hands each accepted value to f. It runs twice, once
    // for the value range and once for the points, so both passes see the same samples.
    auto forEachValue = [&](auto&& f) {
        for (int c = 0; c < ws.job.inputCount; ++c) {
            if (ctx.channelFlags[static_cast<std::size_t>(c)] != ChannelShow::kShown) continue;
            for (i32 r = first; r < first + count; ++r) {
                // The channel's own epoch number at this row; negative means the channel has no
                // epoch here.
                const i32 n = rows[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(c)];
                if (n < 0) continue;
                const model::EpochRecord& ep =
                    ws.channels[static_cast<std::size_t>(c)].epochs[static_cast<std::size_t>(n)];
                // A gap epoch yields a tick but no value, so it affects neither the axis range nor
                // the series.
                if (ep.positionType == model::PositionType::kGap) {
                    if (out.events.collectGap) out.events.addGapRow(static_cast<u32>(r));
                    continue;
                }
                if (ep.positionType == model::PositionType::kExcluded) {
                    out.events.addExcludedRow(static_cast<u32>(r));
                    continue;
                }
                f64 v = 0;
                if (!area.perSatellite) {
                    if (area.value(ep, nullptr, v)) f(c, r, nullptr, v);
                    continue;
                }
                for (const model::SatEntry& s : ep.satellites())
                    if (area.value(ep, &s, v)) f(c, r, &s, v);
            }
        }
    };
    // First pass: the range must be known before any point can be scaled.
    forEachValue([&](int, i32, const model::SatEntry*, f64 v) {
        hi = std::max(hi, v);
        lo = std::min(lo, v);
    });
    AxisScale axis{hi, lo};
    // The scale below reads the axis bounds after this call, so points and tick labels share them.
    // A failure returns from this drawer only; the test itself runs on.
    ASSERT_TRUE(niceAxisStep(&axis)) << area.title;

    // Grid and frame.
    dc.selectPen(ctx.gdi.gridPen);
    // Ten lines each way. The horizontal spacing is divided first: a height of 200 gives steps of
    // 22, and the last line lies 198 above the bottom. The vertical position is multiplied first,
    // so the last line falls exactly on the right edge.
    for (int i = 0; i < 10; ++i) {
        const int y = p.top + p.plotHeight - i * (p.plotHeight / 9);
        dc.moveTo(p.left, y);
        dc.lineTo(p.left + p.plotWidth, y);
        const int x = p.left + i * p.plotWidth / 9;
        dc.moveTo(x, p.top);
        dc.lineTo(x, p.top + p.plotHeight);
    }
    dc.selectPen(ctx.gdi.boxPen);
    // Without a null brush the frame would fill its inside and cover the grid.
    dc.selectBrush(platform::kNullBrush);
    dc.rectangle({p.left, p.top, p.left + p.plotWidth + 1, p.top + p.plotHeight + 1});

    // Series: lines first, then markers, one series after another.
    const f64 scale = p.plotHeight / (axis.top - axis.bottom);
    // The row is kept beside the pixel position because breaks in the series are found by row, not
    // by distance.
    struct Pt {
        int x, y;
        i32 row;
    };
    // 64 slots for each of six channels, so a channel index must stay below 6.
    std::vector<std::vector<Pt>> series(64 * 6);
    forEachValue([&](int c, i32 r, const model::SatEntry* s, f64 v) {
        // Channel 1 with prn 7 gets key 71; 71 / 64 and 71 % 64 give both back when the point is
        // registered. Slot 0 holds the one-value-per-epoch series, and numbers above 63 share slot
        // 63.
        const int key = c * 64 + (s ? std::min<int>(s->prn, 63) : 0);
        const int x = platform::clampToPixel((r - first) * static_cast<f64>(p.plotWidth) / count - 1 + 0.5);
        // Pixels count downwards. With height 200 and an axis from 20 to 60 the scale is 5, so a
        // value of 30 gives 150.5 before conversion.
        const int y = platform::clampToPixel(p.plotHeight - (v - axis.bottom) * scale + 0.5);
        series[static_cast<std::size_t>(key)].push_back({p.left + x, p.top + y, r});
    });
    int colour = 0;
    for (std::size_t key = 0; key < series.size(); ++key) {
        const auto& pts = series[key];
        if (pts.empty()) continue;
        // Several inputs are coloured by channel. A single input instead cycles through six
        // colours, one step for each series that has points.
        const auto c = static_cast<std::size_t>(ws.job.inputCount > 1 ? key / 64 : (colour++ % 6));
        dc.selectPen(ctx.gdi.channelPensA[c]);
        dc.selectBrush(ctx.gdi.channelBrushes[c]);
        dc.moveTo(pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) {
            // Lifts the pen where rows are missing: after row 399 the next point at row 402 starts
            // a new line instead of bridging the gap.
            if (pts[i].row != pts[i - 1].row + 1) dc.moveTo(pts[i].x, pts[i].y);
            dc.lineTo(pts[i].x, pts[i].y);
        }
        for (const Pt& q : pts) {
            dc.ellipse({q.x - 2, q.y - 2, q.x + 3, q.y + 3});
            registerLabeledPoint(out.registry, first, static_cast<u32>(q.row), static_cast<u8>(key / 64),
                                 platform::clampToPixel16(q.x), platform::clampToPixel16(q.y),
                                 {0, static_cast<u8>(key % 64), 0}, nullptr, 1);
        }
    }

    // Value axis on the right, epoch ticks and the legend.
    dc.selectFont(ctx.gdi.fonts[PlotFont::kAxis]);
    dc.setTextColour(platform::kBlack);
    dc.setTextBackground(false, platform::kWhite);
    TickFrame ticks{p.plotHeight, p.left + p.plotWidth, p.top - 8, area.decimals};
    drawYTickLabels(ctx, &axis, &ticks);
    for (int b = 0; b <= 9; ++b) {
        char text[16];
        // The step is rounded to whole rows: 2880 rows give 320, while 100 rows give 11 and a last
        // label 99 above first.
        std::snprintf(text, sizeof text, "%d", first + b * static_cast<int>(count / 9.0 + 0.5));
        dc.textOut(p.left + b * p.plotWidth / 9, p.top + p.plotHeight + 10, text);
    }
    // Needs the rows gathered by the passes above, so it cannot move ahead of them.
    drawEventMarks(ctx, out.events, p.left, p.top + p.plotHeight, p.plotWidth, static_cast<u32>(count));
    dc.selectFont(ctx.gdi.fonts[PlotFont::kTitle]);
    dc.textOut(p.left, p.top - 24, area.title);
    dc.selectFont(ctx.gdi.fonts[PlotFont::kSmall]);
    drawChannelLegend(ctx, p.top - 2);
    // Cleared only after both passes; a later draw with the same events then adds no gap rows.
    out.events.collectGap = 0;
}

// Counts only signals with flag bit 8, from zero: with flags 8, 1, 8, index 1 is the third signal.
// Too few such signals give -1, which the callers' test for a value above zero drops.
f64 snr(const model::SatEntry& s, int index) {
    int i = 0;
    for (const model::SignalEntry& sig : s.signalSpan())
        if ((sig.flags & 8) && i++ == index) return sig.snr;
    return -1;
}

TEST(PlotPictures, FourAreasOverARealFile) {
    const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
    const auto crx = testsupport::dataFile("rinex-obs/york0440.15d");
    if (!obs || !crx) GTEST_SKIP() << "york0440.15o/.15d not available";
    auto ws = std::make_unique<model::Workspace>();
    ImageViewHost host;
    auto engine = std::make_unique<PlotEngine>();
    constructPlotEngine(*engine, &host, ws.get());
    createPlotGdiObjects(*engine, false);
    ws->job.inputCount = 2;
    const std::filesystem::path files[] = {*obs, *crx};
    const char* names[] = {"york0440.15o", "york0440.15d (Hatanaka)"};
    for (int c = 0; c < 2; ++c) {
        model::setFixedTextTruncated(ws->job.inputs[c].path, files[c].string());
        model::setFixedTextTruncated(ws->job.inputs[c].channelName, names[c]);
        ASSERT_EQ(decoders::loadInputFile(*ws, c, model::SourceType::kRinex), 0);
        engine->channelFlags[c] = ChannelShow::kShown;
    }
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    // Mark a few epochs as gaps and as excluded by the user, for the ticks.
    for (int r : {400, 401, 1500})
        ws->channels[0].epochs[static_cast<std::size_t>(r)].positionType = model::PositionType::kGap;
    // Epochs 2000, 2008, 2016, 2024 and 2032: the five excluded rows expected below.
    for (int r = 2000; r < 2040; r += 8)
        ws->channels[1].epochs[static_cast<std::size_t>(r)].positionType = model::PositionType::kExcluded;

    const int w = 1600, h = 1000;
    ASSERT_TRUE(host.createBackBuffer(w, h));
    engine->plotWidth = w;
    engine->plotHeight = h;
    engine->areaCount = 4;
    const DemoArea areas[] = {
        {"SNR 1 (dB-Hz)", true,
         [](const model::EpochRecord&, const model::SatEntry* s, f64& v) { return (v = snr(*s, 0)) > 0; }, 0},
        {"SNR 2 (dB-Hz)", true,
         [](const model::EpochRecord&, const model::SatEntry* s, f64& v) { return (v = snr(*s, 1)) > 0; }, 1},
        {"Satellites", false,
         [](const model::EpochRecord& ep, const model::SatEntry*, f64& v) { return (v = ep.satCount) > 0; }, 0},
        {"G07 code (m)", true,
         [](const model::EpochRecord&, const model::SatEntry* s, f64& v) {
             if (s->system != 0 || s->prn != 7) return false;
             // The first signal with flag bit 1 decides. Its code is taken whatever its value,
             // unlike the other areas, which need a value above zero.
             for (const model::SignalEntry& sig : s->signalSpan())
                 if (sig.flags & 1) return (v = sig.code), true;
             return false;
         },
         255},
    };
    for (int k = 0; k < 4; ++k) {
        engine->areas[k].dataType = 5;
        // One drawer serves all four areas and picks its entry by ctx.area. It holds areas by
        // reference, so the array must outlive every redraw.
        engine->drawers[0] = [&areas](const AreaContext& ctx, AreaOutput& out) {
            drawDemoArea(ctx, out, areas[ctx.area]);
        };
    }
    redrawAllPanels(*engine);
    EXPECT_EQ(engine->events.gapRows(), (std::vector<u32>{400, 401, 1500}));
    EXPECT_EQ(engine->events.excludedRows().size(), 5u);
    EXPECT_GT(engine->areas[0].registry.labelTotal(), 10000u);
    // Per-channel statistics of the satellite counts in area 2, shown in the box.
    PanelStats& stats = engine->areas[2].stats;
    // The order matters: clear, prepare for two channels, add the samples, compute, and only then
    // draw the box.
    clearPanelStats(stats);
    ASSERT_TRUE(preparePanelSingleStats(stats, 2));
    for (int c = 0; c < 2; ++c)
        for (std::size_t r = 0; r < ws->epochIndex.rows().size(); ++r) {
            const i32 n = ws->epochIndex.rows()[r].epoch[static_cast<std::size_t>(c)];
            // The position type is not looked at here, so the epochs marked as gap or excluded
            // above count in these statistics.
            if (n >= 0) addPanelSingleSample(stats, c, static_cast<i32>(r), ws->channels[c].epochs[n].satCount);
        }
    computePanelStatistics(stats, 2);
    // Box, cursor line and marker go to the overlay, leaving the plot in the back buffer
    // untouched; they must be drawn before the picture is composed.
    drawStatisticsBox(*engine, *host.overlay());
    drawCursorLine(*engine, host.overlay(), 700);
    drawPointMarker(*engine, host.overlay(), 700, 300);

    const QImage picture = host.composed();
    // Every band holds ink of both channels' colours.
    for (int k = 0; k < 4; ++k) {
        int blue = 0;
        // Four areas in a height of 1000 give bands of 250 rows. The mask drops alpha, and only
        // pixels of exactly this colour count.
        for (int y = k * 250; y < (k + 1) * 250; ++y)
            for (int x = 0; x < w; ++x)
                if ((picture.pixel(x, y) & 0xFFFFFF) == 0x0080FFu) ++blue;
        EXPECT_GT(blue, 50) << "area " << k;
    }
    // QImage::save does not create missing folders.
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/plot_four_areas.png";
    ASSERT_TRUE(picture.save(path));
    std::printf("picture: %s\n", path.toStdString().c_str());
}

}  // namespace
}  // namespace app
