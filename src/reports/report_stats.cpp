#include "reports/report_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/geodesy.h"
#include "plot/longitude_mean.h"
#include "reports/report_stats_walk.h"

namespace reports {

namespace {

using model::EpochRecord;

// ---- Position types --------------------------------------------------------------

void countPositionTypes(const model::EpochIndex& index, reportwalk::Rows rows, std::size_t channel,
                        const PlotFilterSettings* filter, PosTypeStats::Channel& block) {
    reportwalk::walkEpochs(index, rows, channel, [&](const EpochRecord& epoch) {
        if (filter && epochRejected(&epoch, *filter)) return;
        if (epoch.positionType < kPosTypeRows) ++block.count[epoch.positionType];
        ++block.total;
    });
    if (block.total == 0) return;
    for (std::size_t t = 0; t < block.count.size(); ++t)
        if (block.count[t] > 0) block.percent[t] = block.count[t] * 100.0 / block.total;
}

// ---- Accuracy --------------------------------------------------------------------

// A position worth judging: a fix, the position bit, not filtered out and not
// at the Earth's centre.
bool takenForAccuracy(const EpochRecord& epoch, const PlotFilterSettings* filter) {
    if (epoch.positionType == model::PositionType::kNoFix || epoch.positionType == model::PositionType::kNone)
        return false;
    if (!(epoch.flags & model::EpochFlags::kPosition)) return false;
    if (filter && epochRejected(&epoch, *filter)) return false;
    return std::abs(epoch.ecef[0]) >= 0.01 || std::abs(epoch.ecef[1]) >= 0.01 || std::abs(epoch.ecef[2]) >= 0.01;
}

struct AccuracySums {
    std::vector<f64> horizontal;  // m
    std::vector<f64> vertical;    // m
    f64 latitude = 0;
    plot::LongitudeMean longitude;
    f64 height = 0;
};

void collectErrors(const model::EpochIndex& index, reportwalk::Rows rows, std::size_t channel,
                   const PlotFilterSettings* filter, AccuracySums& sums) {
    sums.horizontal.reserve(rows.last - rows.first);
    sums.vertical.reserve(rows.last - rows.first);
    reportwalk::walkEpochs(index, rows, channel, [&](const EpochRecord& epoch) {
        if (!takenForAccuracy(epoch, filter)) return;
        sums.horizontal.push_back(
            std::sqrt(epoch.offsetNorth * epoch.offsetNorth + epoch.offsetEast * epoch.offsetEast));
        sums.vertical.push_back(std::abs(static_cast<f64>(epoch.offsetUp)));
        sums.latitude += epoch.latitude;
        sums.longitude.add(epoch.longitude);
        sums.height += static_cast<f64>(epoch.height);
    });
}

// RMS and the percentiles of a list of errors (sorted here).
void summariseErrors(std::vector<f64>& errors, f64& rms, std::array<f64, kAccuracyPercentiles>& percentiles) {
    const u64 n = errors.size();
    std::sort(errors.begin(), errors.end());
    f64 squares = 0;
    for (f64 e : errors) squares += e * e;
    rms = n > 0 ? std::sqrt(squares / static_cast<f64>(n)) : 0.0;
    for (int k = 0; k < kAccuracyPercentiles; ++k)
        percentiles[static_cast<std::size_t>(k)] = n >= 2 ? errors[accuracyPercentileIndex(n, k)] : 0.0;
}

void writeMeanPosition(const AccuracySums& sums, PosAccuracyStats::Channel& block) {
    const u64 n = sums.longitude.count();
    const f64 count = static_cast<f64>(n);
    block.meanLatitude = n > 0 ? sums.latitude / count : 0.0;
    block.meanLongitude = sums.longitude.mean();
    block.meanHeight = n > 0 ? sums.height / count : 0.0;
    model::GeoVector ecef;
    model::geodeticToEcef(model::GeoVector(block.meanLatitude, block.meanLongitude, block.meanHeight), ecef);
    block.meanX = ecef.x;
    block.meanY = ecef.y;
    block.meanZ = ecef.z;
}

}  // namespace

u64 accuracyPercentileIndex(u64 n, int level) {
    switch (level) {
        case 0: return n / 2;
        case 1: return n * 68 / 100;
        case 2: return n * 9 / 10;
        case 3: return n * 19 / 20;
        case 4: return n * 99 / 100;
        case 5: return n * 999 / 1000;
        default: return 0;
    }
}

int computePosTypeStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, PosTypeStats* out) {
    if (!index || !out) return 0;
    *out = {};
    const reportwalk::Rows rows = reportwalk::rowsOf(firstRow, lastRow, index->rows().size());
    for (std::size_t c = 0; c < reportwalk::channelCount(*index); ++c)
        if (reportwalk::channelShown(channelFlags, c)) countPositionTypes(*index, rows, c, filter, out->channels[c]);
    return 1;
}

int computePosAccuracy(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                       const PlotFilterSettings* filter, PosAccuracyStats* out) {
    if (!index || !out) return 0;
    const reportwalk::Rows rows = reportwalk::rowsOf(firstRow, lastRow, index->rows().size());
    std::array<AccuracySums, kChannelCount> sums;
    for (std::size_t c = 0; c < reportwalk::channelCount(*index); ++c) {
        if (!reportwalk::channelShown(channelFlags, c)) continue;
        AccuracySums& s = sums[c];
        collectErrors(*index, rows, c, filter, s);
        PosAccuracyStats::Channel& block = out->channels[c];
        block.epochCount = static_cast<u32>(s.horizontal.size());
        summariseErrors(s.horizontal, block.horizontalRms, block.horizontal);
        summariseErrors(s.vertical, block.verticalRms, block.vertical);
    }
    for (std::size_t c = 0; c < kChannelCount; ++c) writeMeanPosition(sums[c], out->channels[c]);
    return 1;
}

}  // namespace reports
