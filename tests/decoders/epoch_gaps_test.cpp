// Data interval, gap epochs and the index on the time grid of whole files
// loaded as the program loads them: real observation files against their
// epoch lines read here from the text, and logs whose first epochs come in
// a burst.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "support/odd_start_logs.h"
#include "support/test_data.h"

using model::ChannelRecord;
using model::EpochIndexRow;
using model::i64;
namespace Src = model::SourceType;

namespace {

constexpr i64 kDayMs = 86'400'000;

// Days from 1970-01-01 of a civil date.
i64 daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const i64 era = (y >= 0 ? y : y - 399) / 400;
    const i64 yoe = y - era * 400;
    const i64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146'097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719'468;
}

i64 epochMs(int y, int mo, int d, int h, int mi, double s) {
    return daysFromCivil(y, mo, d) * kDayMs + ((h * 60 + mi) * 60) * i64{1000} + std::llround(s * 1000.0);
}

// The times of the observation epochs (flags 0 and 1) of a RINEX 2 or 3
// file, ms, from their epoch lines alone.
std::vector<i64> epochLineTimes(const std::string& text) {
    std::vector<i64> times;
    std::istringstream in(text);
    std::string line;
    bool body = false;
    while (std::getline(in, line)) {
        if (!body) {
            body = line.find("END OF HEADER") != std::string::npos;
            continue;
        }
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, flag = -1;
        double s = 0;
        if (line.starts_with(">") && line.size() > 31) {  // RINEX 3
            if (std::sscanf(line.c_str() + 1, "%d %d %d %d %d %lf %d", &y, &mo, &d, &h, &mi, &s, &flag) != 7) continue;
        } else if (line.size() >= 32 && line[0] == ' ' && line[3] == ' ' && line[18] == '.' && line[26] == ' ') {
            // RINEX 2: " yy mm dd hh mm ss.sssssss  f"
            if (std::sscanf(line.c_str(), "%2d %2d %2d %2d %2d %11lf %2d", &y, &mo, &d, &h, &mi, &s, &flag) != 7)
                continue;
            y += y < 80 ? 2000 : 1900;
        } else {
            continue;
        }
        if (flag == 0 || flag == 1) times.push_back(epochMs(y, mo, d, h, mi, s));
    }
    return times;
}

// What the index of a file of steady epochs with outages holds, from the
// epoch times alone: the interval is the most frequent step, first known
// after three equal steps in a row; the gaps after that are filled, but for
// steps of one interval and a receiver clock step (a few ms).
struct Expected {
    i64 intervalMs = 0;
    i64 clockStepMs = 0;
    i64 gapEpochs = 0;
    i64 rows = 0;
};

Expected expectedIndex(const std::vector<i64>& t) {
    std::map<i64, int> steps;
    for (std::size_t i = 1; i < t.size(); ++i) ++steps[t[i] - t[i - 1]];
    Expected x;
    int most = 0;
    for (const auto& [step, count] : steps)
        if (step > 0 && count > most) {
            most = count;
            x.intervalMs = step;
        }
    x.clockStepMs = std::min<i64>(5, x.intervalMs / 20);
    std::size_t known = 3;
    while (known < t.size() && !(t[known] - t[known - 1] == t[known - 1] - t[known - 2] &&
                                 t[known - 1] - t[known - 2] == t[known - 2] - t[known - 3]))
        ++known;
    for (std::size_t i = known + 1; i < t.size(); ++i) {
        const i64 d = t[i] - t[i - 1];
        if (d <= x.intervalMs + x.clockStepMs || t[i] / kDayMs != t[i - 1] / kDayMs) continue;
        const i64 n = std::llround(static_cast<double>(d) / static_cast<double>(x.intervalMs));
        const i64 missed = n > 1 ? n - 1 : 1;
        if (missed <= 10'800) x.gapEpochs += missed;
    }
    x.rows = (t.back() - t.front()) / x.intervalMs + 1;
    return x;
}

struct Project {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    int loadStatus = -1;
    int indexStatus = -1;
    const ChannelRecord& channel() const { return ws->channels[0]; }
    const std::vector<EpochIndexRow>& rows() const { return ws->epochIndex.rows(); }
};

// One input loaded with gap filling on, then the index on the time grid.
Project loadAndIndex(const std::string& path, model::SourceTypeCode type) {
    Project p;
    model::setFixedTextTruncated(p.ws->job.inputs[0].path, path);
    p.ws->job.inputCount = 1;
    p.loadStatus = decoders::loadInputFile(*p.ws, 0, type);
    p.ws->epochIndex.attachChannels(p.ws->channels, 1);
    p.indexStatus = p.ws->epochIndex.buildEpochIndexByTime();
    return p;
}

}  // namespace

TEST(EpochGaps, RealFilesIndexAsTheirEpochLinesSay) {
    const char* const files[] = {
        "rinex-obs/york0440.15o",                            // a 30 s day
        "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx",  // 15 s with outages
        "rinex-obs/07590920.05o",                            // 30 s, stamps drifting by 1 ms
        "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx",
        "rinex-obs/flrs0010.12o",
        "rinex-obs/pdel0010.21o",
    };
    for (const char* name : files) {
        SCOPED_TRACE(name);
        SKARVELIN_DATA_FILE(path, name);
        const std::vector<i64> t = epochLineTimes(testsupport::readAll(path));
        ASSERT_GE(t.size(), 5u);
        const Expected x = expectedIndex(t);

        const Project p = loadAndIndex(path.string(), Src::kRinex);
        ASSERT_EQ(p.loadStatus, 0);
        ASSERT_EQ(p.indexStatus, 0);
        const ChannelRecord& ch = p.channel();
        EXPECT_EQ(ch.intervalMs, x.intervalMs);
        EXPECT_EQ(ch.missedEpochs, x.gapEpochs);
        EXPECT_EQ(ch.epochs.size(), t.size() + static_cast<std::size_t>(x.gapEpochs));
        ASSERT_EQ(static_cast<i64>(p.rows().size()), x.rows);

        // Every epoch (all lie on the grid, within a clock step) sits on its
        // row; every other row holds a gap epoch of its time or nothing.
        std::set<i64> onGrid;
        for (i64 ms : t) {
            const i64 k = (ms - t[0] + x.intervalMs / 2) / x.intervalMs;
            if (std::llabs(ms - t[0] - k * x.intervalMs) <= x.clockStepMs) onGrid.insert(k);
        }
        EXPECT_EQ(onGrid.size(), t.size());
        std::size_t realRows = 0;
        for (std::size_t k = 0; k < p.rows().size(); ++k) {
            const EpochIndexRow& row = p.rows()[k];
            EXPECT_LE(std::llabs(row.msOfDay - (t[0] + static_cast<i64>(k) * x.intervalMs) % kDayMs), x.clockStepMs)
                << "row " << k;
            if (row.epoch[0] == model::kNoEpoch) {
                EXPECT_FALSE(onGrid.count(static_cast<i64>(k))) << "row " << k;
                continue;
            }
            const model::EpochRecord& e = ch.epochs[static_cast<std::size_t>(row.epoch[0])];
            EXPECT_EQ(e.time.msOfDay, row.msOfDay) << "row " << k;
            if (e.positionType == model::PositionType::kGap) continue;
            EXPECT_TRUE(onGrid.count(static_cast<i64>(k))) << "row " << k;
            ++realRows;
        }
        EXPECT_EQ(realRows, onGrid.size());
    }
}

// A burst at switch-on (four epochs 1 ms, or 10 ms, apart) used to set the
// data interval: every later step then opened thousands of gap epochs and a
// grid row per millisecond. The burst's epochs get rows of their own.
TEST(EpochGaps, ABurstAtTheStartNeitherSetsTheIntervalNorFloodsTheIndex) {
    struct Case {
        const char* name;
        testsupport::OddStart shape;
        model::SourceTypeCode type;
    };
    const Case cases[] = {
        {"odd_start.rnx",
         {.burstEpochs = 4, .burstStepMs = 1, .laterEpochs = 1000, .laterStepMs = 10'800},
         Src::kRinex},
        {"odd_start.nmea",
         {.burstEpochs = 4, .burstStepMs = 10, .laterEpochs = 1400, .laterStepMs = 60'000},
         Src::kNmea},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            c.type == Src::kRinex ? testsupport::oddStartRinex3(c.shape) : testsupport::oddStartNmea(c.shape);
        const Project p = loadAndIndex(dir.write(c.name, text).string(), c.type);
        ASSERT_EQ(p.loadStatus, 0);
        ASSERT_EQ(p.indexStatus, 0);
        const std::size_t fileEpochs = static_cast<std::size_t>(c.shape.burstEpochs + c.shape.laterEpochs);
        EXPECT_EQ(p.channel().intervalMs, c.shape.laterStepMs);
        EXPECT_LE(p.channel().epochs.size(), 2 * fileEpochs);
        EXPECT_LE(p.rows().size(), 2 * fileEpochs);
        // Every epoch holds a row; the later epochs follow the burst's.
        EXPECT_EQ(p.rows().size(), fileEpochs);
        EXPECT_EQ(p.ws->epochIndex.leftOutEpochs(), 0);
        const std::size_t firstLater = static_cast<std::size_t>(c.shape.burstEpochs);
        EXPECT_EQ(p.rows()[firstLater].epoch[0], c.shape.burstEpochs);
    }
}

// Files of one to four epochs never settle an interval: they open with a row
// per epoch, their step taken from the epochs they have.
TEST(EpochGaps, ShortFilesOpenWithARowPerEpoch) {
    const struct {
        const char* name;
        std::size_t epochs;
    } cases[] = {{"rinex-obs/DUTH0630.22O", 3}, {"rinex-obs/DUTH0630.22D", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SKARVELIN_DATA_FILE(path, c.name);
        const Project p = loadAndIndex(path.string(), Src::kRinex);
        ASSERT_EQ(p.loadStatus, 0);
        ASSERT_EQ(p.indexStatus, 0);
        ASSERT_EQ(p.channel().epochs.size(), c.epochs);
        ASSERT_EQ(p.rows().size(), c.epochs);
        for (std::size_t k = 0; k < c.epochs; ++k) EXPECT_EQ(p.rows()[k].epoch[0], static_cast<int>(k));
        EXPECT_EQ(p.ws->epochIndex.intervalMs(), 1'710'000);  // 28 min 30 s between the epoch lines
    }
}
