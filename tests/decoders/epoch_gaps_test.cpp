// Data interval, gap epochs and the index on the time grid of whole files
// loaded as the program loads them: real observation files against their
// epoch lines read here from the text, and logs whose first epochs come in
// a burst.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "grid_oracle.h"
#include "model/workspace.h"
#include "support/made_rinex.h"
#include "support/odd_start_logs.h"
#include "support/test_data.h"

using model::ChannelRecord;
using model::EpochIndexRow;
using model::i64;
namespace Src = model::SourceType;

namespace {

constexpr i64 kDayMs = 86'400'000;

using testsupport::made::daysFromCivil;

using gridoracle::epochLineTimes;

// What the index of a file of steady epochs with outages holds, from the
// epoch times alone: the interval is the most frequent step, first known
// after three equal steps in a row; the gaps after that are filled with the
// whole intervals missed (none for a step under one and a half intervals).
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
    x.clockStepMs = std::min<i64>(25, x.intervalMs / 20);
    std::size_t known = 3;
    while (known < t.size() && !(t[known] - t[known - 1] == t[known - 1] - t[known - 2] &&
                                 t[known - 1] - t[known - 2] == t[known - 2] - t[known - 3]))
        ++known;
    for (std::size_t i = known + 1; i < t.size(); ++i) {
        const i64 d = t[i] - t[i - 1];
        if (2 * d < 3 * x.intervalMs || t[i] / kDayMs != t[i - 1] / kDayMs) continue;
        const i64 missed = std::llround(static_cast<double>(d) / static_cast<double>(x.intervalMs)) - 1;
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

namespace {

using Line = testsupport::MadeEpoch;

std::vector<Line> steady(i64 firstMs, i64 lastMs, i64 stepMs, int y = 2024, int mo = 5, int d = 3) {
    return testsupport::steadyEpochs(firstMs, lastMs, stepMs, y, mo, d);
}

// A made shape: its files (the first few inputs of a project) and what its
// index must hold, worked out by hand from the lines.
struct Shape {
    const char* name;
    std::vector<std::vector<Line>> files;
    std::size_t rows;
    std::vector<i64> missed;  // per file: whole intervals missing from its steady series
    std::size_t breaks = 0;
    i64 intervalMs = 1000;  // of the first file
    bool alone = false;     // jitter past a clock step shares no row with a steady file
};

std::vector<Line> with(std::vector<Line> lines, std::size_t at, Line l) {
    lines.at(at) = l;
    return lines;
}

std::vector<Line> movedLater(std::vector<Line> lines, std::size_t from, std::size_t to) {
    const Line l = lines.at(from);
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(to), l);
    return lines;
}

std::vector<Line> shifted(std::vector<Line> lines, std::size_t from, i64 byMs) {
    for (std::size_t i = from; i < lines.size(); ++i) lines[i].ms += byMs;
    return lines;
}

// Each epoch twice in a row: the later of each pair holds the row.
std::vector<Line> doubled(const std::vector<Line>& lines) {
    std::vector<Line> out;
    for (Line l : lines) {
        l.stray = true;
        out.push_back(l);
        l.stray = false;
        out.push_back(l);
    }
    return out;
}

std::vector<Line> everyPairSwapped(std::vector<Line> lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) std::swap(lines[i], lines[i + 1]);
    return lines;
}

std::vector<Line> swappedFirstMiddleLast(std::vector<Line> lines) {
    const std::size_t n = lines.size();
    for (const std::size_t at : {std::size_t{0}, n / 2, n - 2}) std::swap(lines[at], lines[at + 1]);
    return lines;
}

std::vector<Line> concat(std::vector<Line> a, const std::vector<Line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr i64 kMin = 60'000;

}  // namespace

// Files with one thing wrong, alone and beside a steady file: every epoch line
// in its place holds a row at its own time, a stray costs only itself, no gap
// epoch stands where a real epoch is, and missed epochs are whole intervals.
TEST(EpochGaps, AStrayOrJitteredEpochHidesNoRealEpoch) {
    const std::vector<Line> hour = steady(0, 20 * kMin - 1000, 1000);  // 1,200 epochs at 1 Hz
    const std::size_t mid = 600;                                       // 00:10:00
    const Shape shapes[] = {
        {"steady", {hour}, 1200, {0}},
        {"a stray ahead on the grid", {with(hour, mid, {2024, 5, 3, 15 * kMin, true})}, 1200, {1}},
        {"a stray ahead off the grid", {with(hour, mid, {2024, 5, 3, 15 * kMin + 400, true})}, 1200, {1}},
        {"a stray first epoch ahead", {with(hour, 0, {2024, 5, 3, 15 * kMin + 400, true})}, 1199, {0}},
        {"a step back of 50 s", {with(hour, mid, {2024, 5, 3, 10 * kMin - 50'000, true})}, 1200, {1}},
        {"an epoch 50 s late in the file", {movedLater(hour, mid, mid + 50)}, 1200, {0}},
        {"a swapped pair", {movedLater(hour, mid, mid + 1)}, 1200, {0}},
        {"a stray last epoch", {with(hour, hour.size() - 1, {2024, 5, 3, 10 * kMin + 500, true})}, 1199, {0}},
        {"a wrong-year first and last epoch",
         {with(with(hour, 0, {2025, 5, 3, 0, true}), hour.size() - 1, {2023, 5, 3, 20 * kMin - 1000, true})},
         1198,
         {0}},
        {"+-3 ms jitter at 1 Hz", {testsupport::jitteredEpochs(hour, 3)}, 1200, {0}},
        {"+-10 ms jitter at 1 Hz", {testsupport::jitteredEpochs(hour, 10)}, 1200, {0}},
        {"+-3 ms jitter at 30 s", {testsupport::jitteredEpochs(steady(0, 120 * kMin, 30'000), 3)}, 241, {0}, 0, 30'000},
        {"+-10 ms jitter at 30 s",
         {testsupport::jitteredEpochs(steady(0, 120 * kMin, 30'000), 10)},
         241,
         {0},
         0,
         30'000},
        {"every epoch written twice", {doubled(hour)}, 1200, {0}},
        {"a 6 ms clock jump", {shifted(hour, mid, 6)}, 1200, {0}},
        {"a 10 ms clock jump", {shifted(hour, mid, 10)}, 1200, {0}},
        {"a 20 Hz minute beside a 1 Hz file", {hour, steady(5 * kMin, 6 * kMin - 50, 50)}, 1200 + 1200 - 60, {0, 0}},
        {"a 1 Hz file beside a 20 Hz minute",
         {steady(5 * kMin, 6 * kMin - 50, 50), hour},
         1200 + 1200 - 60,
         {0, 0},
         0,
         50},
        {"a swapped first pair", {movedLater(hour, 0, 1)}, 1200, {0}},
        {"a swapped last pair", {movedLater(hour, 1198, 1199)}, 1200, {0}},
        {"two swapped pairs side by side", {movedLater(movedLater(hour, mid, mid + 1), mid + 2, mid + 3)}, 1200, {0}},
        {"every pair swapped", {everyPairSwapped(hour)}, 1200, {0}},
        {"a rotation of three", {movedLater(hour, mid, mid + 2)}, 1200, {0}},
        {"a rotation of three last", {movedLater(hour, 1197, 1199)}, 1200, {0}},
        {"every pair of a 30 s day swapped",
         {everyPairSwapped(steady(0, kDayMs - 30'000, 30'000))},
         2880,
         {0},
         0,
         30'000},
        {"+-3 ms jitter at 1 Hz, pairs swapped first, middle and last",
         {swappedFirstMiddleLast(testsupport::jitteredEpochs(hour, 3))},
         1200,
         {0}},
        {"+-3 ms jitter at 20 Hz, pairs swapped first, middle and last",
         {swappedFirstMiddleLast(testsupport::jitteredEpochs(steady(0, kMin - 50, 50), 3))},
         1200,
         {0},
         0,
         50,
         true},
        {"+-3 ms jitter at 50 Hz, pairs swapped first, middle and last",
         {swappedFirstMiddleLast(testsupport::jitteredEpochs(steady(0, kMin - 20, 20), 3))},
         3000,
         {0},
         0,
         20,
         true},
        // 49 epochs missed at 50 Hz: the interval read as 21 ms gave 47.
        {"+-3 ms jitter at 50 Hz with a 1 s hole",
         {testsupport::jitteredEpochs(concat(steady(0, 10'000, 20), steady(11'000, 20'000, 20)), 3)},
         1001,
         {49},
         0,
         20,
         true},
        {"eight epochs at 1 Hz with a 10 ms clock step", {shifted(steady(0, 7000, 1000), 4, 10)}, 8, {0}},
        {"30 s across 2100-02-28/03-01",
         {concat(steady(kDayMs - 10 * kMin, kDayMs - 30'000, 30'000, 2100, 2, 28),
                 steady(0, 10 * kMin, 30'000, 2100, 3, 1))},
         41,
         {0},
         0,
         30'000},
    };
    testsupport::TempDir dir;
    for (const Shape& shape : shapes)
        for (const bool beside : {false, true}) {
            if (beside && (shape.files.size() > 1 || shape.alone)) continue;
            SCOPED_TRACE(std::string(shape.name) + (beside ? ", beside a steady file" : ""));
            std::vector<std::vector<Line>> files = shape.files;
            std::vector<i64> missed = shape.missed;
            if (beside && shape.name == std::string("30 s across 2100-02-28/03-01")) continue;
            std::size_t expectedRows = shape.rows;
            if (beside) {  // a steady file over the span of the first input's epochs in their places
                std::vector<Line> kept;
                for (const Line& l : files[0])
                    if (!l.stray) kept.push_back(l);
                const auto [first, last] = std::minmax_element(
                    kept.begin(), kept.end(), [](const Line& a, const Line& b) { return a.ms < b.ms; });
                const i64 step = shape.intervalMs;
                files.insert(files.begin(),
                             steady((first->ms + step / 2) / step * step, (last->ms + step / 2) / step * step, step));
                missed.insert(missed.begin(), 0);
                expectedRows = files[0].size();
            }
            Project p;
            const int count = static_cast<int>(files.size());
            std::vector<std::vector<i64>> lineTimes;
            for (int f = 0; f < count; ++f) {
                const std::string text = testsupport::madeRinex3(files[static_cast<std::size_t>(f)]);
                const std::string path = dir.write("shape" + std::to_string(f) + ".rnx", text).string();
                lineTimes.push_back(epochLineTimes(text));  // the file's own count, read from its text
                ASSERT_EQ(lineTimes.back().size(), files[static_cast<std::size_t>(f)].size());
                model::setFixedTextTruncated(p.ws->job.inputs[static_cast<std::size_t>(f)].path, path);
            }
            p.ws->job.inputCount = static_cast<model::u8>(count);
            for (int f = 0; f < count; ++f) ASSERT_EQ(decoders::loadInputFile(*p.ws, f, Src::kRinex), 0);
            p.ws->epochIndex.attachChannels(p.ws->channels, count);
            ASSERT_EQ(p.ws->epochIndex.buildEpochIndexByTime(), 0);
            const auto& rows = p.rows();
            EXPECT_EQ(rows.size(), expectedRows);
            EXPECT_EQ(p.ws->epochIndex.breakRows().size(), shape.breaks);

            for (int f = 0; f < count; ++f) {
                const auto fc = static_cast<std::size_t>(f);
                const ChannelRecord& ch = p.ws->channels[fc];
                const std::vector<Line>& lines = files[fc];
                const std::vector<i64>& t = lineTimes[fc];
                std::size_t strays = 0;
                for (const Line& l : lines) strays += l.stray;
                EXPECT_EQ(ch.missedEpochs, missed[fc]) << "file " << f;
                EXPECT_EQ(p.ws->epochIndex.leftOutEpochs(fc), static_cast<i64>(strays)) << "file " << f;
                EXPECT_EQ(ch.epochs.size(), t.size() + static_cast<std::size_t>(missed[fc])) << "file " << f;
                if (f == (beside ? 1 : 0)) {
                    EXPECT_EQ(ch.intervalMs, shape.intervalMs) << "file " << f;
                }

                // Where each epoch of the channel sits, by its place in the file.
                std::vector<const EpochIndexRow*> rowOf(ch.epochs.size(), nullptr);
                for (const EpochIndexRow& r : rows)
                    if (r.epoch[fc] != model::kNoEpoch) rowOf[static_cast<std::size_t>(r.epoch[fc])] = &r;
                std::set<i64> realTimes(t.begin(), t.end());
                std::size_t line = 0;
                for (std::size_t e = 0; e < ch.epochs.size(); ++e) {
                    const model::EpochRecord& rec = ch.epochs[e];
                    if (rec.positionType == model::PositionType::kGap) {
                        // No gap epoch where a real epoch is.
                        const i64 at =
                            daysFromCivil(rec.time.year, rec.time.month, rec.time.day) * kDayMs + rec.time.msOfDay;
                        const i64 within = std::min<i64>(25, ch.intervalMs / 4);
                        const auto near = realTimes.lower_bound(at - within);
                        EXPECT_TRUE(near == realTimes.end() || *near > at + within) << "gap epoch " << e;
                        ASSERT_NE(rowOf[e], nullptr) << "gap epoch " << e;
                        continue;
                    }
                    const bool stray = lines.at(line).stray;
                    const i64 lineMs = t.at(line++);
                    if (stray) {
                        EXPECT_EQ(rowOf[e], nullptr) << "stray epoch " << e;
                        continue;
                    }
                    // A real epoch in its place holds a row at its own time.
                    ASSERT_NE(rowOf[e], nullptr) << "file " << f << " epoch " << e;
                    const EpochIndexRow& r = *rowOf[e];
                    const i64 rowMs = daysFromCivil(r.year, r.month, r.day) * kDayMs + r.msOfDay;
                    EXPECT_LE(std::llabs(rowMs - lineMs), 25) << "file " << f << " epoch " << e;
                }
                EXPECT_EQ(line, t.size());
            }
        }
}
