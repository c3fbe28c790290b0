// The index on the time grid of made projects against the files' own epoch
// lines: holes of a day or more beside other inputs, and projects drawn from
// a seed with every kind of odd epoch at random places, their General page's
// start, stop and duration too.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "grid_oracle.h"
#include "model/workspace.h"
#include "reports/general_page.h"
#include "reports/report_page_rig.h"
#include "support/made_rinex.h"
#include "support/test_data.h"

namespace {

using gridoracle::i64;
using gridoracle::kDayMs;
using testsupport::MadeEpoch;
using Lines = std::vector<MadeEpoch>;

struct Loaded {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    std::vector<gridoracle::Input> inputs;
    int status = -1;
};

// Writes the files, loads them as the program does and indexes them on the
// time grid; each input keeps the times read back from its text.
Loaded loadProject(testsupport::TempDir& dir, const std::vector<Lines>& files) {
    Loaded p;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const std::string text = testsupport::madeRinex3(files[f]);
        const std::string path = dir.write("in" + std::to_string(f) + ".rnx", text).string();
        p.inputs.push_back({files[f], gridoracle::epochLineTimes(text)});
        model::setFixedTextTruncated(p.ws->job.inputs[f].path, path);
    }
    p.ws->job.inputCount = static_cast<model::u8>(files.size());
    for (std::size_t f = 0; f < files.size(); ++f)
        if (decoders::loadInputFile(*p.ws, static_cast<int>(f), model::SourceType::kRinex) != 0) return p;
    p.ws->epochIndex.attachChannels(p.ws->channels, static_cast<int>(files.size()));
    p.status = p.ws->epochIndex.buildEpochIndexByTime();
    return p;
}

// Epoch lines every `stepMs` from an absolute time (ms from 1970).
Lines every(i64 fromMs, int count, i64 stepMs) {
    Lines out;
    for (int k = 0; k < count; ++k) {
        const i64 t = fromMs + k * stepMs;
        const auto c = testsupport::made::civilFromDays(gridoracle::floorDay(t));
        out.push_back({static_cast<int>(c.y), static_cast<int>(c.m), static_cast<int>(c.d), t % kDayMs, false});
    }
    return out;
}

i64 at(const MadeEpoch& e) { return testsupport::made::daysFromCivil(e.y, e.mo, e.d) * kDayMs + e.ms; }

Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Inputs of one step on one phase, all in place. The rows: a row per
// distinct time; between two, the missed steps when an input's span covers
// them, else a break row past one and a half steps; more than 10,800 missed
// steps are one break row.
struct RowCount {
    i64 rows = 0;
    i64 breaks = 0;
};

RowCount expectedRows(const std::vector<Lines>& files, i64 step) {
    std::set<i64> times;
    std::vector<std::pair<i64, i64>> spans;
    for (const Lines& f : files) {
        for (const MadeEpoch& e : f) times.insert(at(e));
        spans.push_back({at(f.front()), at(f.back())});
    }
    RowCount n{static_cast<i64>(times.size()), 0};
    for (auto it = std::next(times.begin()); it != times.end(); ++it) {
        const i64 a = *std::prev(it), b = *it;
        const bool covered =
            std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return s.first <= a && s.second >= b; });
        const i64 missed = (b - a) / step - 1;
        if (!covered && 2 * (b - a) >= 3 * step) ++n.breaks;
        else if (covered && missed > 10'800) ++n.breaks;
        else if (covered) n.rows += missed;
    }
    return {n.rows + n.breaks, n.breaks};
}

// Gap epochs of one input: the missed steps of each hole within one day, a
// hole of up to 10,800 of them.
i64 expectedGapEpochs(const Lines& f, i64 step) {
    i64 n = 0;
    for (std::size_t i = 1; i < f.size(); ++i) {
        const i64 a = at(f[i - 1]), b = at(f[i]);
        const i64 missed = (b - a) / step - 1;
        if (gridoracle::floorDay(a) == gridoracle::floorDay(b) && missed > 0 && missed <= 10'800) n += missed;
    }
    return n;
}

constexpr i64 kHourMs = 3'600'000;

}  // namespace

// Holes of a day and more at 1 Hz and 30 s, alone and beside an input dated
// inside the hole or after it: every row on its true date in order, gap
// epochs only inside a hole of one day, the rows the lines give.
TEST(EpochGridOracle, HolesOfADayOrMoreKeepEveryRowOnItsDate) {
    const i64 eveningOf0312 = testsupport::made::daysFromCivil(2023, 3, 12) * kDayMs + 20 * kHourMs;
    const i64 morningOf0312 = testsupport::made::daysFromCivil(2023, 3, 12) * kDayMs + kHourMs / 6;
    testsupport::TempDir dir;
    for (const i64 step : {i64{1000}, i64{30'000}}) {
        const int n = step == 1000 ? 600 : 20;
        for (const i64 holeHours : {23, 24, 25, 47, 72})
            for (const i64 start : {eveningOf0312, morningOf0312})
                for (const int beside : {0, 1, 2}) {  // alone, an input inside the hole, one after it
                    const i64 hole = holeHours * kHourMs;
                    const Lines a = concat(every(start, n, step), every(start + (n - 1) * step + hole, n, step));
                    std::vector<Lines> files{a};
                    if (beside == 1) files.push_back(every(start + (n - 1) * step + hole / 2, n, step));
                    if (beside == 2) files.push_back(every(at(a.back()) + 2 * kHourMs, n, step));
                    const std::string what = "step " + std::to_string(step) + " ms, hole " + std::to_string(holeHours) +
                                             " h from " + (start == eveningOf0312 ? "20:00" : "00:10") +
                                             (beside == 1   ? ", beside an input inside the hole"
                                              : beside == 2 ? ", beside an input after it"
                                                            : "");
                    SCOPED_TRACE(what);
                    const Loaded p = loadProject(dir, files);
                    ASSERT_EQ(p.status, 0);
                    gridoracle::checkProject(*p.ws, p.inputs, what);
                    const RowCount rows = expectedRows(files, step);
                    EXPECT_EQ(static_cast<i64>(p.ws->epochIndex.rows().size()), rows.rows);
                    EXPECT_EQ(static_cast<i64>(p.ws->epochIndex.breakRows().size()), rows.breaks);
                    for (std::size_t f = 0; f < files.size(); ++f) {
                        EXPECT_EQ(p.ws->channels[f].missedEpochs, expectedGapEpochs(files[f], step)) << "input " << f;
                        EXPECT_EQ(p.ws->channels[f].intervalMs, step) << "input " << f;
                    }
                }
    }
}

namespace {

// One input drawn from a seed: a steady series at its step, with what can
// go wrong in a receiver's file at random places, first and last included.
class InputDraw {
public:
    InputDraw(std::mt19937_64& rng, i64 startMs) : rng_(rng) {
        static constexpr i64 kSteps[] = {20, 50, 100, 200, 1000, 5000, 15'000, 30'000};
        step_ = kSteps[pick(0, 7)];
        const int n = pick(30, 400);
        // A burst 1 ms apart at switch-on.
        if (chance(10)) {
            for (int k = 0; k < 3; ++k) times_.push_back(startMs - 40 + k);  // clear of jitter
            burst_ = 3;
        }
        for (int k = 0; k < n; ++k) times_.push_back(startMs + k * step_);
        if (chance(20)) changeRate();
        for (int h = chance(50) ? pick(1, 2) : 0; h > 0; --h) openHole();
        if (chance(30)) jitter();
        if (chance(30)) clockStep();
    }

    // The epoch lines in file order, odd ones moved in or marked left out.
    Lines lines() {
        std::vector<std::pair<i64, bool>> file;
        for (const i64 t : times_) file.push_back({t, false});
        for (int s = chance(40) ? pick(1, 3) : 0; s > 0; --s) swapPair(file);
        if (chance(20)) rotateThree(file);
        for (int s = chance(40) ? pick(1, 2) : 0; s > 0; --s) stray(file);
        if (chance(20)) repeatTime(file);
        Lines out;
        for (const auto& [t, leftOut] : file) {
            const auto c = testsupport::made::civilFromDays(gridoracle::floorDay(t));
            out.push_back({static_cast<int>(c.y), static_cast<int>(c.m), static_cast<int>(c.d),
                           t - gridoracle::floorDay(t) * kDayMs, leftOut});
        }
        return out;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // The last quarter at another rate (its steps then take no odd epoch
    // whose place in time only the finer rate could tell).
    void changeRate() {
        const std::size_t from = times_.size() * 3 / 4;
        const i64 other = chance(50) ? step_ * 5 : std::max<i64>(20, step_ / 5);
        for (std::size_t i = from; i < times_.size(); ++i) times_[i] = times_[from - 1] + (i - from + 1) * other;
        steadyEnd_ = from - 1;
        mixedRates_ = true;
    }

    // From one step to three days, whole steps.
    void openHole() {
        static constexpr i64 kSpans[] = {
            0, 0, 60'000, 3'600'000, 23 * 3'600'000, 25 * 3'600'000, 47 * 3'600'000, 72 * 3'600'000};
        const i64 span = kSpans[pick(0, 7)];
        const i64 steps = span == 0 ? pick(1, 5) : std::max<i64>(1, span / step_);
        const std::size_t at = static_cast<std::size_t>(pick(burst_ + 1, static_cast<int>(times_.size()) - 1));
        for (std::size_t i = at; i < times_.size(); ++i) times_[i] += steps * step_;
        holes_.insert(at);
    }

    void jitter() {
        const int amplitude = step_ >= 1000 ? 10 : 3;
        for (std::size_t i = burst_; i < times_.size(); ++i) times_[i] += pick(-amplitude, amplitude);
        jitter_ = amplitude;
    }

    // Up to a clock step, from a random epoch on.
    void clockStep() {
        const i64 by = std::max<i64>(1, std::min<i64>(25, step_ / 20));
        for (std::size_t i = static_cast<std::size_t>(pick(burst_, static_cast<int>(times_.size()) - 1));
             i < times_.size(); ++i)
            times_[i] += by;
    }

    // A place among the epochs of the base rate, not yet moved.
    // (A burst's epochs lie within half a step of the first after them,
    // which then stays in place.)
    std::size_t freePlace(std::size_t width, std::size_t size) {
        const std::size_t last = mixedRates_ ? steadyEnd_ - 1 : size - 1;  // clear of the other rate
        const std::size_t first = burst_ > 0 ? burst_ + 1 : 0;
        for (int tries = 0; tries < 20; ++tries) {
            std::size_t at =
                static_cast<std::size_t>(pick(static_cast<int>(first), static_cast<int>(last + 1 - width)));
            if (chance(25)) at = chance(50) ? first : last + 1 - width;  // first and last
            bool free = true;
            for (std::size_t k = at; k < at + width; ++k) free = free && !touched_.count(k);
            // At an end, an epoch moved across a hole is a stray by the rule
            // (more than one and a half steps past the epochs in place).
            const bool atEnd = at == first || at + width == size;
            for (std::size_t k = at + 1; atEnd && k < at + width; ++k) free = free && !holes_.count(k);
            if (!free) continue;
            for (std::size_t k = at; k < at + width; ++k) touched_.insert(k);
            return at;
        }
        return size;
    }

    void swapPair(std::vector<std::pair<i64, bool>>& file) {
        const std::size_t at = freePlace(2, file.size());
        if (at < file.size()) std::swap(file[at], file[at + 1]);
    }

    void rotateThree(std::vector<std::pair<i64, bool>>& file) {
        const std::size_t at = freePlace(3, file.size());
        if (at < file.size()) std::rotate(file.begin() + at, file.begin() + at + 1, file.begin() + at + 3);
    }

    // Where a steady stretch of the base rate holds an epoch and its
    // neighbours: a stray dated there is out of line with them.
    bool steadyAround(const std::vector<std::pair<i64, bool>>& file, std::size_t j) const {
        if (j < burst_ + 1 || j + 1 >= file.size() || j + 1 > steadyEnd_) return false;
        for (std::size_t k = j - 1; k <= j + 1; ++k)
            if (touched_.count(k) || holes_.count(k) || file[k].second) return false;
        const i64 slack = 2 * jitter_ + 25;
        return std::llabs(file[j].first - file[j - 1].first - step_) <= slack &&
               std::llabs(file[j + 1].first - file[j].first - step_) <= slack;
    }

    // An epoch dated ahead or behind onto the time of an epoch five or more
    // places away, or 0.4 steps after it; first only ahead, last only behind.
    void stray(std::vector<std::pair<i64, bool>>& file) {
        const std::size_t i = freePlace(1, file.size());
        if (i >= file.size()) return;
        for (int tries = 0; tries < 20; ++tries) {
            const std::size_t j = static_cast<std::size_t>(pick(0, static_cast<int>(file.size()) - 1));
            const bool allowed = (i <= burst_ + 1 ? j > i : true) && (i + 1 == file.size() ? j < i : true);
            if (!allowed || (j > i ? j - i : i - j) < 5 || !steadyAround(file, j)) continue;
            const i64 off = mixedRates_ || chance(50) ? 0 : step_ * 2 / 5;
            file[i] = {file[j].first + off, true};
            touched_.insert(j);
            return;
        }
    }

    // An epoch written twice in a row: the later holds the row.
    void repeatTime(std::vector<std::pair<i64, bool>>& file) {
        const std::size_t at = freePlace(1, file.size());
        if (at >= file.size()) return;
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), {file[at].first, true});
        std::set<std::size_t> moved;
        for (const std::size_t k : touched_) moved.insert(k > at ? k + 1 : k);
        touched_ = moved;
    }

    std::mt19937_64& rng_;
    i64 step_ = 1000;
    std::vector<i64> times_;
    std::size_t burst_ = 0;
    std::size_t steadyEnd_ = static_cast<std::size_t>(-1);
    bool mixedRates_ = false;
    int jitter_ = 0;
    std::set<std::size_t> holes_;
    std::set<std::size_t> touched_;
};

// Dates near the ends of a day, a GPS week (Saturday to Sunday), a leap
// February and a year.
i64 drawStart(std::mt19937_64& rng) {
    static constexpr int kDates[][3] = {{2023, 3, 12}, {2024, 5, 4}, {2024, 2, 28}, {2023, 12, 31}, {2100, 2, 28}};
    const auto& d = kDates[std::uniform_int_distribution<int>(0, 4)(rng)];
    const i64 beforeMidnight = std::uniform_int_distribution<i64>(0, 6 * 3'600'000)(rng) / 1000 * 1000;
    return (testsupport::made::daysFromCivil(d[0], d[1], d[2]) + 1) * kDayMs - beforeMidnight;
}

std::vector<Lines> drawProject(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    const i64 start = drawStart(rng);
    std::vector<Lines> files;
    const int inputs = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int f = 0; f < inputs; ++f) {
        // Inputs start together, apart by minutes, or a day later.
        static constexpr i64 kOffsets[] = {0, 0, 60'000, 600'000, 3'600'000, kDayMs};
        const i64 offset = kOffsets[std::uniform_int_distribution<int>(0, 5)(rng)];
        InputDraw draw(rng, start + offset);
        files.push_back(draw.lines());
    }
    return files;
}

// A Start Time or Stop Time cell ("Date: y.m.d\nTime: h.m.s...") as one
// count, ms; -1 when it reads otherwise.
i64 cellTime(const std::string& cell) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0;
    double sec = 0;
    if (std::sscanf(cell.c_str(), "Date: %d.%d.%d\nTime: %d.%d.%lf", &y, &mo, &d, &h, &mi, &sec) != 6) return -1;
    return gridoracle::epochMs(y, mo, d, h, mi, sec);
}

// The General page against the lines with rows: each input's Start Time and
// Stop Time are its earliest and latest line that is no stray (to the
// hundredth of a second the page shows), its Duration the whole minutes
// from the first to one interval past the last.
void checkGeneralPage(const model::Workspace& ws, const std::vector<gridoracle::Input>& inputs,
                      const std::string& what) {
    SCOPED_TRACE(what);
    std::string page;
    const reports::AntennaCalTable antennas;
    reports::writeGeneralStatistic(ws, antennas, page);
    const auto cells = [&](const char* label) {
        return reporttest::rowTexts(page, std::string("<tr><td class=textBl bgcolor=white>") + label + "</td>");
    };
    const std::vector<std::string> start = cells("Start Time");
    const std::vector<std::string> stop = cells("Stop Time");
    const std::vector<std::string> duration = cells("Duration");
    ASSERT_EQ(start.size(), inputs.size());
    ASSERT_EQ(stop.size(), inputs.size());
    ASSERT_EQ(duration.size(), inputs.size());
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        SCOPED_TRACE("input " + std::to_string(f));
        const gridoracle::Input& in = inputs[f];
        i64 first = 0, last = 0;
        bool any = false;
        for (std::size_t i = 0; i < in.lines.size(); ++i) {
            if (in.lines[i].stray) continue;
            first = any ? std::min(first, in.times[i]) : in.times[i];
            last = any ? std::max(last, in.times[i]) : in.times[i];
            any = true;
        }
        ASSERT_TRUE(any);
        EXPECT_LE(std::llabs(cellTime(start[f]) - first), 5) << "start " << start[f];
        EXPECT_LE(std::llabs(cellTime(stop[f]) - last), 5) << "stop " << stop[f];
        const i64 interval = ws.channels[f].intervalMs;
        ASSERT_GT(interval, 0);
        const i64 minutes = (last - first + interval) / 60'000;
        EXPECT_EQ(duration[f], std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " min");
    }
}

// Seeds that once failed (an epoch moved at the start of a file whose rate
// changes later; a gap epoch sharing another input's row; and draws the
// rule calls strays); each runs with the drawn ones.
constexpr std::uint64_t kFoundSeeds[] = {5900, 5935, 5993, 6000, 6559};

constexpr std::uint64_t kFirstSeed = 5900;
constexpr int kProjects = 300;

}  // namespace

// Projects drawn from a seed, each checked against its files' own epoch
// lines; the seed of every failing project is printed, to go into
// kFoundSeeds.
TEST(EpochGridOracle, DrawnProjectsKeepEveryEpochInPlaceOnItsRow) {
    std::vector<std::uint64_t> seeds(std::begin(kFoundSeeds), std::end(kFoundSeeds));
    for (int k = 0; k < kProjects; ++k) seeds.push_back(kFirstSeed + static_cast<std::uint64_t>(k));
    testsupport::TempDir dir;
    for (const std::uint64_t seed : seeds) {
        const auto failures = [] {
            return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        };
        const int before = failures();
        const std::vector<Lines> files = drawProject(seed);
        const Loaded p = loadProject(dir, files);
        EXPECT_EQ(p.status, 0) << "seed " << seed;
        gridoracle::checkProject(*p.ws, p.inputs, "seed " + std::to_string(seed));
        if (p.status == 0) {
            checkGeneralPage(*p.ws, p.inputs, "seed " + std::to_string(seed) + ", on the time grid");
            // By position, as SyncLess Mode lines them up: the page shows
            // the ends the loader kept.
            p.ws->epochIndex.buildEpochIndexByPosition();
            checkGeneralPage(*p.ws, p.inputs, "seed " + std::to_string(seed) + ", by position");
        }
        if (failures() > before) {
            std::printf("failing seed %llu\n", static_cast<unsigned long long>(seed));
        }
    }
}
