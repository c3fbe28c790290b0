#pragma once
// What the two position maps share (the horizontal offsets around the
// reference and the UTM scatter): the square frame sized from the view's
// plot height, the epochs that count, the marks of each channel (one point
// per pixel, a line across a jump) and their painting, and the grid of
// tenths with its centre cross. Steps of a map drawer: start, collect,
// scale, mark, paint.

#include <array>
#include <unordered_set>
#include <vector>

#include "plot/area_pass.h"
#include "plot/drawn_epochs.h"

namespace plot {

inline constexpr i32 kMapLeft = 20;
inline constexpr i32 kMapTop = 30;
inline constexpr i32 kMapMargin = 50;       // the square's side is the plot height less this
inline constexpr int kMapJoinDistance = 5;  // pixels; points further apart in x or y are joined
inline constexpr int kMapDotRadius = 4;

// A point or a line of a channel, pixels from the square's corner.
struct MapMark {
    enum Kind : u8 { kPoint = 0, kLine = 1 };
    i16 x1 = 0;
    i16 y1 = 0;
    i16 x2 = 0;
    i16 y2 = 0;
    u8 kind = kPoint;
};

// Half-widths of the horizontal view, metres, increasing.
inline constexpr std::array<f64, 32> kHorizontalViewRadii = {
    0.000125, 0.00025, 0.0005, 0.001, 0.00125, 0.0025, 0.005, 0.01,  0.025,  0.05,    0.125,
    0.25,     0.5,     0.75,   1.25,  1.75,    2.5,    3.75,  5,     10,     20,      30,
    40,       50,      100,    150,   200,     500,    1000,  10000, 100000, 10000000};

// Each channel's marks in order, with the points already marked found by a
// set lookup. The previous point starts at the corner and carries over from
// one channel to the next.
class MapMarkLists {
public:
    // Marks the epoch of `row` at (x, y) for channel c.
    void add(int c, i32 row, i16 x, i16 y);
    const std::vector<MapMark>& marks(int c) const { return lists_[static_cast<std::size_t>(c)]; }

private:
    std::array<std::vector<MapMark>, kChannelCount> lists_;
    std::array<std::unordered_set<u32>, kChannelCount> points_;
    i16 prevX_ = 0;
    i16 prevY_ = 0;
};

// What the steps of one map drawing share.
struct MapPass : AreaPass {
    DrawnRows rows;
    f64 side = 0;
    bool any = false;  // an epoch counted
    MapMarkLists marks;

    using AreaPass::AreaPass;
};

// Cleared statistics with one empty record per channel, the square written
// into the area's frame, and the drawn rows.
void startMapPass(MapPass& pass);

// Whether an epoch of a shown channel counts: a position of a known type,
// not a gap or excluded epoch, and accepted by the context's epoch filter.
bool mapEpochCounts(const AreaContext& ctx, const model::EpochRecord& epoch);

// f(channel, row, epoch) for each counted epoch of each shown channel, in
// channel order and row order.
template <class F>
void forEachMapEpoch(const MapPass& pass, F&& f) {
    const auto& index = pass.ws.epochIndex.rows();
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        const model::ChannelRecord& ch = pass.ws.channels[static_cast<std::size_t>(c)];
        const std::size_t epochCount = model::channelEpochCount(ch);
        for (i32 r = pass.rows.first; r < pass.rows.last; ++r) {
            const i32 e = index[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(c)];
            if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
            const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
            if (mapEpochCounts(pass.ctx, epoch)) f(c, r, epoch);
        }
    }
}

// Paint step of the marks: per shown channel its brush and pen A, the lines
// (the channel's first one left out) and the dots.
void paintMapMarks(const MapPass& pass, platform::Canvas& dc);

// Grid of tenths without the middle ones, then the centre cross, with the grid pen.
void paintMapGrid(const MapPass& pass, platform::Canvas& dc);

}  // namespace plot
