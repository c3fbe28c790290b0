#include "plot/pos_type_band_drawer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/data_type_ids.h"
#include "model/position_type_names.h"
#include "plot/area_pass.h"
#include "plot/data_type_labels.h"
#include "plot/drawn_epochs.h"
#include "plot/panel_paint.h"
#include "plot/point_registry.h"
#include "plot/series_steps.h"

namespace plot {

namespace {

// Codes from this one up have no row (gap, excluded and unknown qualities).
inline constexpr u8 kFirstUnbandedCode = 20;
inline constexpr i32 kRowLabelGap = 10;  // between the frame's right edge and a row's name

// What the steps of one drawing of the band share.
struct BandPass : AreaPass {
    DrawnRows rows;
    f64 width = 0;          // W
    f64 height = 0;         // H
    std::vector<u8> types;  // present codes, ascending: a code's place is its row on the band

    using AreaPass::AreaPass;

    i32 rowCount() const { return rows.last - rows.first; }
    // The channel's epoch on an index row; null when it has none there.
    const model::EpochRecord* epochAt(int c, i32 row) const {
        const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(c)];
        const i32 e = ws.epochIndex.rows()[static_cast<std::size_t>(row)].epoch[static_cast<std::size_t>(c)];
        if (e < 0 || static_cast<std::size_t>(e) >= model::channelEpochCount(ch)) return nullptr;
        return &ch.epochs[static_cast<std::size_t>(e)];
    }
    // Height above the frame's bottom of the band row at place j (the
    // middle line with fewer than two rows).
    int rowRise(std::size_t j) const {
        if (types.size() < 2) return static_cast<int>(height / 2);
        return static_cast<int>(static_cast<f64>(j) * height / static_cast<f64>(types.size() - 1));
    }
    // Offset from the frame's top of a dot on the band row at place j.
    int dotY(std::size_t j) const {
        if (types.size() < 2) return static_cast<int>(height / 2);
        return static_cast<int>(height - static_cast<f64>(j) * height / static_cast<f64>(types.size() - 1));
    }
};

// A data epoch that the band places: not a gap or excluded epoch, not
// rejected by the epoch filter, of a code that has a row.
bool placed(const AreaContext& ctx, const model::EpochRecord& epoch) {
    return epoch.positionType < kFirstUnbandedCode && !ctx.rejectsEpoch(&epoch);
}

// Empty per-channel records, the frame and the range of rows.
void startBand(BandPass& pass) {
    clearPanelStats(pass.stats());
    preparePanelSingleStats(pass.stats(), pass.inputs);
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(pass.ctx.view.width - kFrameRightMargin), 0};
    layoutPanelFrame(pass.ctx, pass.out, &frame);
    pass.width = frame.width;
    pass.height = frame.height;
    pass.rows = drawnRows(pass.ctx);
}

// Gather step, over every channel (hidden ones included): gap and excluded
// rows into the redraw's lists, the codes of placed epochs into the list of
// present types. Rows without an epoch of the channel are passed over.
void gatherTypes(BandPass& pass) {
    std::array<bool, kFirstUnbandedCode> present{};
    for (int c = 0; c < pass.inputs; ++c) {
        for (i32 r = pass.rows.first; r < pass.rows.last; ++r) {
            const model::EpochRecord* epoch = pass.epochAt(c, r);
            if (!epoch) continue;
            if (epoch->positionType == model::PositionType::kGap) {
                if (pass.out.events.collectGap) pass.out.events.addGapRow(static_cast<u32>(r));
            } else if (epoch->positionType == model::PositionType::kExcluded) {
                pass.out.events.addExcludedRow(static_cast<u32>(r));
            } else if (placed(pass.ctx, *epoch)) {
                present[epoch->positionType] = true;
            }
        }
    }
    for (u8 code = 0; code < kFirstUnbandedCode; ++code)
        if (present[code]) pass.types.push_back(code);
}

// Ten vertical lines, and a horizontal line on every band row (the top,
// middle and bottom lines with fewer than two rows).
void paintBandGrid(const BandPass& pass, platform::Canvas& dc) {
    const i32 left = pass.frame().left;
    const i32 top = pass.frame().top;
    dc.selectPen(pass.ctx.gdi.gridPen);
    for (int k = 0; k <= 9; ++k) {
        const int x = left + static_cast<int>(k * pass.width / 9);
        dc.moveTo(x, top);
        dc.lineTo(x, top + static_cast<int>(pass.height));
    }
    std::vector<int> ys = {0, static_cast<int>(pass.height / 2), static_cast<int>(pass.height)};
    if (pass.types.size() >= 2) {
        ys.clear();
        for (std::size_t l = 0; l < pass.types.size(); ++l) ys.push_back(pass.rowRise(l));
    }
    for (const int y : ys) {
        dc.moveTo(left, top + y);
        dc.lineTo(left + static_cast<int>(pass.width), top + y);
    }
}

// One channel's dots: each placed epoch is sampled and registered, then
// painted by the point-and-line rule (the dot before its line), in pens A
// and B, the walk starting on the frame's corner.
void paintChannelDots(BandPass& pass, platform::Canvas& dc, int c) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    const auto ch = static_cast<std::size_t>(c);
    const i32 left = pass.frame().left;
    const i32 top = pass.frame().top;
    PointLinePainter painter(dc, {.brush = gdi.channelBrushes[ch],
                                  .dotPen = gdi.channelPensA[ch],
                                  .linePen = gdi.channelPensB[ch],
                                  .order = PointLineOrder::kDotThenLine});
    painter.startAtCorner({left, top});
    for (i32 r = pass.rows.first; r < pass.rows.last; ++r) {
        const model::EpochRecord* epoch = pass.epochAt(c, r);
        if (!epoch || !placed(pass.ctx, *epoch)) continue;
        const u8 code = epoch->positionType;
        const int x = static_cast<int>(static_cast<f64>(r - pass.rows.first) * pass.width / pass.rowCount());
        addPanelSingleSample(pass.stats(), c, r, code);
        const auto place = std::lower_bound(pass.types.begin(), pass.types.end(), code) - pass.types.begin();
        const int y = pass.dotY(static_cast<std::size_t>(place));
        registerPoint(pass.out.registry, pass.ctx.firstRow, static_cast<u32>(r), static_cast<u8>(c),
                      platform::clampToPixel16(left + x), platform::clampToPixel16(top + y));
        painter.add({left + x, top + y});
    }
}

// The name of every band row, right of the frame, in black.
void paintRowLabels(const BandPass& pass, platform::Canvas& dc) {
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    dc.setTextColour(platform::kBlack);
    const i32 x = pass.frame().left + static_cast<int>(pass.width) + kRowLabelGap;
    const i32 bottom = pass.frame().top + static_cast<int>(pass.height);
    for (std::size_t i = 0; i < pass.types.size(); ++i) {
        dc.textOut(x, bottom - pass.rowRise(i) - 5, model::positionTypeName(pass.types[i]).value_or(""));
    }
}

}  // namespace

void drawPosTypeBand(const AreaContext& ctx, AreaOutput& out) {
    BandPass pass(ctx, out);
    startBand(pass);
    gatherTypes(pass);
    if (platform::Canvas* dc = ctx.canvas) {
        paintBandGrid(pass, *dc);
        for (int c = 0; c < pass.inputs; ++c)
            if (pass.shown(c)) paintChannelDots(pass, *dc, c);
        dc->selectPen(platform::kWhitePen);
        dc->selectBrush(platform::kWhiteBrush);
        paintRowLabels(pass, *dc);
        paintEpochAxis(ctx, out.frame, out.events, pass.rows.first, pass.rowCount());
        paintEpochCaption(ctx, out.frame);
        // Last: the dots of the top row stay under the title.
        std::string title;
        dataTypeLabel(model::DataType::kPositionType, title, pass.ws.settings);
        paintTitleAndLegend(ctx, out.frame, title);
    }
    out.events.collectGap = false;
}

}  // namespace plot
