// The index on the time grid of made projects against the files' own epoch
// lines: holes of a day or more beside other inputs, and projects drawn from
// a seed with every kind of odd epoch at random places.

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
