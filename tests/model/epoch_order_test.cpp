/*
 * Checks which epoch times listed out of order still keep a place, which step is read from a list
 * of times, and how an absolute millisecond count becomes a date and time of day again. The first
 * two tests feed plain millisecond lists, built by small deterministic helpers, to placeEpochs and
 * dataStepMs, so neither needs a channel or an index. The last one takes its base from absoluteMs,
 * shifts it and hands it to epochTimeAt with a reference epoch.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/epoch.h"
#include "model/epoch_order.h"

using namespace model;

namespace {

std::vector<i64> steady(int count, i64 step) {
    std::vector<i64> t;
    for (int k = 0; k < count; ++k) t.push_back(k * step);
    return t;
}

// Each entry of `at` is the first index of a pair, so k + 1 must be inside the list. The swaps run
// one after another: {3, 5} exchanges 3 with 4 and 5 with 6, while adjacent entries would move one
// value twice.
std::vector<i64> swapped(std::vector<i64> t, std::initializer_list<std::size_t> at) {
    for (const std::size_t k : at) std::swap(t[k], t[k + 1]);
    return t;
}

// Uniform +-3 ms, from a fixed seed.
std::vector<i64> jittered(std::vector<i64> t) {
    unsigned x = 59;
    for (i64& v : t) {
        x = x * 1103515245u + 12345u;
        // The remainder 0 to 6 becomes -3 to 3; the cast comes first because subtracting 3 from an
        // unsigned 0 would wrap. Even at a 20 ms step neighbours stay at least 14 ms apart, so the
        // jitter alone never reorders them.
        v += static_cast<i64>((x >> 16) % 7) - 3;
    }
    return t;
}

}  // namespace

// An epoch merely out of place in the file takes a row wherever it stands;
// a stray does not. The step is read in time order.
TEST(EpochOrder, EpochsOutOfPlaceTakeRowsStraysDoNot) {
    struct Case {
        std::string what;
        std::vector<i64> times;  // file order
        std::vector<std::size_t> out;
        i64 step;
    };
    const std::vector<i64> ten = steady(10, 1000);
    // File order becomes 1000, 0, 3000, 2000 and so on: the differences alternate between -1000
    // and 3000, so none of them equals the expected step of 1000.
    std::vector<i64> everyPair = steady(20, 1000);
    for (std::size_t k = 0; k + 1 < everyPair.size(); k += 2) std::swap(everyPair[k], everyPair[k + 1]);
    std::vector<i64> rotated = ten;
    std::rotate(rotated.begin() + 7, rotated.begin() + 8, rotated.end());  // ... 8, 9, 7
    const Case cases[] = {
        {"a swapped first pair", swapped(ten, {0}), {}, 1000},
        {"a swapped middle pair", swapped(ten, {4}), {}, 1000},
        {"a swapped last pair", swapped(ten, {8}), {}, 1000},
        {"two pairs side by side", swapped(ten, {3, 5}), {}, 1000},
        {"every pair swapped", everyPair, {}, 1000},
        {"a rotation of three last", rotated, {}, 1000},
        {"pairs swapped at 50 Hz, +-3 ms", swapped(jittered(steady(300, 20)), {0, 150, 298}), {}, 20},
        {"pairs swapped at 20 Hz, +-3 ms", swapped(jittered(steady(300, 50)), {0, 150, 298}), {}, 50},
        {"pairs swapped at 1 Hz, +-3 ms", swapped(jittered(steady(300, 1000)), {0, 150, 298}), {}, 1000},
        {"a stray ahead", {0, 1000, 2000, 7400, 4000, 5000, 6000, 7000, 8000, 9000}, {3}, 1000},
        {"a stray behind", {0, 1000, 2000, 3000, 4000, 5000, 1000, 7000, 8000, 9000}, {6}, 1000},
        {"a stray first epoch ahead", {6400, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}, {0}, 1000},
        {"a stray last epoch behind", {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 2400}, {9}, 1000},
        // Both in place; the grid gives their row to the later.
        {"a repeated time", {0, 1000, 2000, 3000, 3000, 4000, 5000, 6000, 7000, 8000}, {}, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EpochPlaces p = placeEpochs(c.times);
        // Results are indexed by file position, so `out` lists places in the file, not in time
        // order.
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < c.times.size(); ++k)
            if (!p.kept[k]) out.push_back(k);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(p.step, c.step);
    }
}

TEST(EpochOrder, StepIsTheOneTheFileWrites) {
    struct Case {
        const char* what;
        std::vector<i64> steps;
        i64 step;
    };
    std::vector<i64> jitter50;  // 50 Hz tags +-3 ms: steps 14 to 26 ms around 20
    // Remainders recur with the opposite sign seven steps later, so the offsets cancel over 14
    // steps and the times don't drift from the 20 ms grid.
    for (int k = 0; k < 60; ++k) jitter50.push_back(20 + (k % 7 == 0 ? 0 : (k % 2 == 0 ? 1 : -1) * (k % 7)));
    const Case cases[] = {
        {"50 Hz, +-3 ms", jitter50, 20},
        {"1 Hz with one 10 ms clock step", {1000, 1000, 1000, 1010, 1000, 1000, 1000}, 1000},
        {"30 s, stamps off by a ms", {30'000, 30'001, 29'999, 30'000, 30'000, 30'001, 29'999, 30'000}, 30'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<i64> times{0};
        for (const i64 s : c.steps) times.push_back(times.back() + s);
        EXPECT_EQ(dataStepMs(times), c.step);
    }
}

// A made epoch's date and time of day come from its absolute time.
TEST(EpochOrder, TimeOfAnAbsoluteCountTakesItsOwnDate) {
    EpochTime near;
    near.year = 2023;
    near.month = 12;
    near.day = 31;
    near.msOfDay = 20 * 3'600'000;
    near.dayCounter = 4;
    const i64 base = absoluteMs(near);
    // 20:00 plus 25 h is 45 h, one day and 21 h, so the date crosses the year end and dayCounter
    // goes from 4 to 5.
    const EpochTime later = epochTimeAt(base + 25 * 3'600'000, near);  // 2024-01-01 21:00
    EXPECT_EQ(later.year, 2024);
    EXPECT_EQ(later.month, 1);
    EXPECT_EQ(later.day, 1);
    EXPECT_EQ(later.msOfDay, 3'600'000 * 21);
    EXPECT_EQ(later.dayCounter, 5);
    EXPECT_EQ(absoluteMs(later), base + 25 * 3'600'000);
    EpochTime undated = near;
    undated.year = 0;
    undated.month = 0;
    undated.day = 3;
    const EpochTime next = epochTimeAt(absoluteMs(undated) + 5 * 3'600'000, undated);
    EXPECT_EQ(next.year, 0);
    EXPECT_EQ(next.day, 4);
    EXPECT_EQ(next.msOfDay, 3'600'000);
}
