#pragma once
// What a project's index on the time grid must hold, from the files' own
// epoch lines (read here from the text, not by our readers) and the rule the
// README gives: every epoch line in its place in time is on a row at its own
// date and time; a stray or a repeated time is left out, costing only
// itself; rows ascend, each on a true date and under 24 h; gap epochs stand
// only for whole missing intervals inside a hole of one day.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/workspace.h"
#include "support/made_rinex.h"

namespace gridoracle {

using model::i64;
constexpr i64 kDayMs = 86'400'000;

inline i64 epochMs(int y, int mo, int d, int h, int mi, double s) {
    return testsupport::made::daysFromCivil(y, mo, d) * kDayMs + ((h * 60 + mi) * 60) * i64{1000} +
           std::llround(s * 1000.0);
}

// The times of the observation epochs (flags 0 and 1) of a RINEX 2 or 3
// file, ms, from their epoch lines alone.
inline std::vector<i64> epochLineTimes(const std::string& text) {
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

inline i64 floorDay(i64 ms) { return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs); }

// A row's or an epoch's date and time as one count; -1 for a date no
// calendar has.
inline i64 absoluteOf(int y, int mo, int d, i64 msOfDay) {
    if (mo < 1 || mo > 12 || d < 1) return -1;
    const testsupport::made::Civil c = testsupport::made::civilFromDays(testsupport::made::daysFromCivil(y, mo, d));
    if (c.m != mo || c.d != d) return -1;  // day past its month's end
    return testsupport::made::daysFromCivil(y, mo, d) * kDayMs + msOfDay;
}

// One input as made: its epoch lines in file order, each marked when it must
// be left out (a stray, or the earlier of a repeated time).
struct Input {
    std::vector<testsupport::MadeEpoch> lines;
    std::vector<i64> times;  // read back from the file's text
};

// Checks the loaded project's channels and index against the rule; `what`
// names the project in failures (a seed, a shape).
inline void checkProject(const model::Workspace& ws, const std::vector<Input>& inputs, const std::string& what) {
    SCOPED_TRACE(what);
    const std::vector<model::EpochIndexRow>& rows = ws.epochIndex.rows();
    // Rows ascend, each on a true date, under 24 h.
    i64 previous = -1;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const model::EpochIndexRow& r = rows[k];
        ASSERT_GE(r.msOfDay, 0) << "row " << k;
        ASSERT_LT(r.msOfDay, kDayMs) << "row " << k;
        const i64 at = absoluteOf(r.year, r.month, r.day, r.msOfDay);
        ASSERT_GE(at, 0) << "row " << k << " dated " << r.year << "-" << int(r.month) << "-" << int(r.day);
        ASSERT_GT(at, previous) << "row " << k;
        previous = at;
    }
    for (std::size_t f = 0; f < inputs.size(); ++f) {
        SCOPED_TRACE("input " + std::to_string(f));
        const model::ChannelRecord& ch = ws.channels[f];
        const Input& in = inputs[f];
        ASSERT_EQ(in.times.size(), in.lines.size());
        std::vector<const model::EpochIndexRow*> rowOf(ch.epochs.size(), nullptr);
        for (const model::EpochIndexRow& r : rows)
            if (r.epoch[f] != model::kNoEpoch) rowOf[static_cast<std::size_t>(r.epoch[f])] = &r;
        const auto rowAt = [](const model::EpochIndexRow& r) { return absoluteOf(r.year, r.month, r.day, r.msOfDay); };

        // Each epoch line on a row at its own date and time, or left out.
        std::size_t line = 0;
        i64 strays = 0;
        std::vector<i64> gaps;
        for (std::size_t e = 0; e < ch.epochs.size(); ++e) {
            const model::EpochRecord& rec = ch.epochs[e];
            if (rec.positionType == model::PositionType::kGap) {
                ASSERT_LT(rec.time.msOfDay, kDayMs) << "gap epoch " << e;
                const i64 at = absoluteOf(rec.time.year, rec.time.month, rec.time.day, rec.time.msOfDay);
                ASSERT_GE(at, 0) << "gap epoch " << e;
                gaps.push_back(at);
                if (rowOf[e] != nullptr) {
                    EXPECT_LE(std::llabs(rowAt(*rowOf[e]) - at), 25) << "gap epoch " << e;
                }
                continue;
            }
            ASSERT_LT(line, in.lines.size());
            const bool leftOut = in.lines[line].stray;
            const i64 lineMs = in.times[line++];
            strays += leftOut ? 1 : 0;
            if (leftOut) {
                EXPECT_EQ(rowOf[e], nullptr) << "stray line " << line;
                continue;
            }
            ASSERT_NE(rowOf[e], nullptr) << "line " << line << " has no row";
            EXPECT_LE(std::llabs(rowAt(*rowOf[e]) - lineMs), 25) << "line " << line;
        }
        EXPECT_EQ(line, in.lines.size());
        EXPECT_EQ(ws.epochIndex.leftOutEpochs(f), strays);
        for (const model::LeftOutEpoch& named : ws.epochIndex.leftOut(f).first)
            EXPECT_TRUE(ch.epochs[static_cast<std::size_t>(named.epoch)].positionType != model::PositionType::kGap);

        // Gap epochs: whole intervals after the epoch before their hole, up
        // to half an interval before the one after, all three on one day.
        std::set<i64> kept;
        for (std::size_t i = 0; i < in.lines.size(); ++i)
            if (!in.lines[i].stray) kept.insert(in.times[i]);
        std::sort(gaps.begin(), gaps.end());
        EXPECT_TRUE(std::adjacent_find(gaps.begin(), gaps.end()) == gaps.end()) << "two gap epochs of one time";
        const i64 step = ch.intervalMs;
        for (const i64 g : gaps) {
            ASSERT_GT(step, 0);
            const auto after = kept.upper_bound(g);
            ASSERT_TRUE(after != kept.begin() && after != kept.end()) << "gap epoch outside the input at " << g;
            const i64 a = *std::prev(after);
            const i64 b = *after;
            EXPECT_GE(2 * (b - a), 3 * step) << "gap epoch at " << g << " in no hole";
            EXPECT_EQ((g - a) % step, 0) << "gap epoch at " << g << " off the interval after " << a;
            EXPECT_GE(2 * (b - g), step) << "gap epoch at " << g << " past its hole";
            EXPECT_TRUE(floorDay(a) == floorDay(g) && floorDay(g) == floorDay(b)) << "gap epoch at " << g;
        }
    }
}

}  // namespace gridoracle
