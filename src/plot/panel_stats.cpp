/*
 * Collects the samples of a plot area in records per channel, computes each record's statistics
 * and answers lookups by satellite and signal slot. A draw starts with clearPanelStats, then
 * either prepares one record per channel or lets the keyed add functions create a record at its
 * first sample. computePanelStatistics then fills the results that the find functions copy out;
 * they compute nothing themselves. The record lists are paired with one hash index over all
 * channels that maps a packed key to a position in its channel's list, so both must be changed
 * together. Running out of memory while collecting is reported as false, not thrown.
 */
#include "plot/panel_stats.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace plot {

namespace {

bool validChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

// Unused parts are zero, just as addPanelSample stores them; a lookup that filled them differently
// would miss the record.
PanelStatKey keyOf(const PanelSatKey& sat, u8 slot) { return {sat[0], sat[1], slot, 0, 0, 0}; }

PanelStatKey signalPairKey(const PanelSatKey& sat, u8 slot, u8 secondSlot) {
    return {sat[0], sat[1], slot, secondSlot, 0, 0};
}

PanelStatKey satPairKey(const PanelSatKey& sat, const PanelSatKey& secondSat, u8 slot) {
    return {sat[0], sat[1], slot, 0, secondSat[0], secondSat[1]};
}

// Mixes the packed key so that neighbouring PRNs and slots spread over the table.
u64 mix(u64 x) {
    // The table uses only the low bits of the result, so the shifts bring high parts of the key,
    // such as the channel, down into them.
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

bool deltaReference(const PanelMathOptions& maths, int channel) {
    return maths.deltaPlot != 0 && channel == maths.deltaRefChannel;
}

std::optional<PanelStatResult> resultAt(const PanelStats& panel, int channel, std::optional<std::size_t> pos) {
    if (!pos) return std::nullopt;
    // The result is copied. A record that exists but kept no samples gives one too, so callers
    // must still test `valid`.
    return panel.records(channel)[*pos].result;
}

// Percentile positions floor(n x p) of the result's order; 64-bit so that a
// day at 50 Hz does not wrap.
constexpr std::array<std::array<u64, 2>, kPercentileCount> kPercentileFractions = {{
    {5, 10}, {68, 100}, {9, 10}, {19, 20}, {99, 100}, {999, 1000},
}};

}  // namespace

// The values are matched to PanelStatKey by position. A new or moved key member has to be followed
// here, in the overload below, in the three key builders above and in packKey, or lookups stop
// finding their records.
PanelStatKey panelStatKeyOf(const PanelStatRecord& r) {
    return {r.satKey[0], r.satKey[1], r.slot, r.secondSlot, r.secondSatKey[0], r.secondSatKey[1]};
}

PanelStatKey panelStatKeyOf(const PanelRecordKeys& k) {
    return {k.satKey[0], k.satKey[1], k.slot, k.secondSlot, k.secondSatKey[0], k.secondSatKey[1]};
}

// ---- PanelStats -----------------------------------------------------------

std::span<PanelStatRecord> PanelStats::records(int channel) {
    // An out-of-range channel reads as one without records, so callers can loop without a check.
    // Appending a record may move the list, which makes an earlier span invalid.
    if (!validChannel(channel)) return {};
    return lists_[static_cast<std::size_t>(channel)];
}

std::span<const PanelStatRecord> PanelStats::records(int channel) const {
    if (!validChannel(channel)) return {};
    return lists_[static_cast<std::size_t>(channel)];
}

u64 PanelStats::packKey(int channel, const PanelStatKey& k) {
    // The top bit keeps every key away from the free mark 0.
    return (u64{1} << 63) | (static_cast<u64>(channel) << 48) | (u64{k.secondPrn} << 40) |
           (u64{k.secondSystem} << 32) | (u64{k.secondSlot} << 24) | (u64{k.slot} << 16) | (u64{k.prn} << 8) |
           u64{k.system};
}

const PanelStats::IndexEntry* PanelStats::findEntry(u64 packed) const {
    if (index_.empty()) return nullptr;
    const std::size_t mask = index_.size() - 1;
    // Linear probing that wraps at the end: in a table of 64, a start at 62 goes on to 63 and then
    // 0. The mask needs a power-of-two size, and the loop ends for an absent key only because
    // reserveIndex keeps at least half of the entries free.
    for (std::size_t i = mix(packed) & mask;; i = (i + 1) & mask) {
        const IndexEntry& e = index_[i];
        if (e.key == packed) return &e;
        if (e.key == 0) return nullptr;
    }
}

// The caller must have reserved room and checked that the key is absent; neither is tested here.
void PanelStats::insertEntry(u64 packed, u32 position) {
    const std::size_t mask = index_.size() - 1;
    std::size_t i = mix(packed) & mask;
    while (index_[i].key != 0) i = (i + 1) & mask;
    index_[i] = {packed, position};
    ++indexUsed_;
}

// Room for `entries` keys at a load of at most one half.
bool PanelStats::reserveIndex(std::size_t entries) {
    // A table of 64 holds 32 keys; the 33rd doubles it to 128.
    if (entries * 2 <= index_.size()) return true;
    std::size_t size = index_.empty() ? 64 : index_.size();
    while (entries * 2 > size) size *= 2;
    std::vector<IndexEntry> old;
    try {
        // The old table is set aside rather than freed, so a failed allocation can put it back
        // with all its keys.
        old.swap(index_);
        index_.assign(size, IndexEntry{});
    } catch (const std::bad_alloc&) {
        index_.swap(old);
        return false;
    }
    // insertEntry counts each key again while the old entries move over. Their list positions do
    // not change, only their places in the table.
    indexUsed_ = 0;
    for (const IndexEntry& e : old)
        if (e.key != 0) insertEntry(e.key, e.position);
    return true;
}

std::optional<std::size_t> PanelStats::position(int channel, const PanelStatKey& key) const {
    if (!validChannel(channel)) return std::nullopt;
    const IndexEntry* e = findEntry(packKey(channel, key));
    if (!e) return std::nullopt;
    return e->position;
}

// Always appends, even for a key that already has a record. The index then keeps the first one, so
// lookups by key do not reach the later record.
bool PanelStats::appendRecord(int channel, const PanelRecordKeys& keys) {
    if (!validChannel(channel)) return false;
    const std::size_t ch = static_cast<std::size_t>(channel);
    std::vector<PanelStatRecord>& list = lists_[ch];
    // The index stores positions as u32.
    if (list.size() >= u64{0xffffffff}) return false;
    const u64 packed = packKey(channel, panelStatKeyOf(keys));
    const bool indexed = findEntry(packed) != nullptr;
    // The index grows before the record is appended, so the insertion at the end cannot fail and
    // leave a record that no lookup finds.
    if (!indexed && !reserveIndex(indexUsed_ + 1)) return false;
    try {
        PanelStatRecord& r = list.emplace_back();
        r.satKey = keys.satKey;
        r.secondSatKey = keys.secondSatKey;
        r.slot = keys.slot;
        r.secondSlot = keys.secondSlot;
        // Takes over an emptied sample buffer from the previous draw, with its capacity, for as
        // long as there are any left.
        if (spareNext_[ch] < spare_[ch].size()) r.samples = std::move(spare_[ch][spareNext_[ch]++]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!indexed) insertEntry(packed, static_cast<u32>(list.size() - 1));
    return true;
}

bool PanelStats::add(int channel, const PanelRecordKeys& keys, i32 row, f64 value) {
    // One NaN or infinity would spoil the sums of the whole record, and a NaN would also break the
    // ordering used for the percentiles.
    if (!validChannel(channel) || !std::isfinite(value)) return false;
    std::vector<PanelStatRecord>& list = lists_[static_cast<std::size_t>(channel)];
    const IndexEntry* e = findEntry(packKey(channel, panelStatKeyOf(keys)));
    std::size_t pos = 0;
    if (e) {
        pos = e->position;
    } else {
        if (!appendRecord(channel, keys)) return false;
        pos = list.size() - 1;
    }
    try {
        // If this fails, a record just created stays in the list without samples.
        list[pos].samples.push_back({row, SampleMark::kKept, value});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Empties the records but keeps their sample buffers in list order, so the k-th record of a
// channel in the next draw gets the buffer of the k-th one now.
void PanelStats::clearRecords() {
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        std::vector<std::vector<PanelSample>>& spare = spare_[c];
        spare.clear();  // what the last draw left unused
        spareNext_[c] = 0;
        try {
            // Reserving first means the moves below cannot run out of memory halfway. If it fails,
            // only the reuse is lost; the records are cleared all the same.
            spare.reserve(lists_[c].size());
            for (PanelStatRecord& r : lists_[c]) {
                r.samples.clear();
                spare.push_back(std::move(r.samples));
            }
        } catch (const std::bad_alloc&) {
            spare.clear();
        }
        lists_[c].clear();
    }
    // The table keeps its size, so a next draw with as many keys needs no growth.
    std::fill(index_.begin(), index_.end(), IndexEntry{});
    indexUsed_ = 0;
}

// ---- Collecting -----------------------------------------------------------

void clearPanelStats(PanelStats& panel) {
    panel.mode = StatsMode::kNone;
    panel.clearRecords();
}

// Call it after clearPanelStats: a second record in a channel would make channelPanelStat return
// nothing for it.
bool preparePanelSingleStats(PanelStats& panel, int channelCount) {
    panel.mode = StatsMode::kPerChannel;
    const int count = std::clamp(channelCount, 0, kChannelCount);
    for (int c = 0; c < count; ++c)
        if (!panel.appendRecord(c, PanelRecordKeys{})) return false;
    return true;
}

bool addPanelSingleSample(PanelStats& panel, int channel, i32 row, f64 value) {
    // The empty test also covers a channel that is out of range or was not prepared.
    if (panel.mode != StatsMode::kPerChannel || panel.records(channel).empty() || !std::isfinite(value)) return false;
    try {
        panel.records(channel).front().samples.push_back({row, SampleMark::kKept, value});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool addPanelSample(PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot, i32 row, f64 value) {
    return panel.add(channel, {sat, {}, slot, 0}, row, value);
}

// The slot order is part of the key: (A, B) and (B, A) collect into separate records.
bool addPanelSampleSignalPair(PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot, u8 secondSlot,
                              i32 row, f64 value) {
    return panel.add(channel, {sat, {}, slot, secondSlot}, row, value);
}

bool addPanelSampleSatPair(PanelStats& panel, int channel, const PanelSatKey& sat, const PanelSatKey& secondSat,
                           u8 slot, i32 row, f64 value) {
    return panel.add(channel, {sat, secondSat, slot, 0}, row, value);
}

// ---- Computing ------------------------------------------------------------

void computePanelStatistics(PanelStats& panel, int channelCount) {
    const int count = std::clamp(channelCount, 0, kChannelCount);
    std::vector<f64> sorted;  // values of one record, reused
    for (int c = 0; c < count; ++c) {
        for (PanelStatRecord& r : panel.records(c)) {
            sorted.clear();
            sorted.reserve(r.samples.size());
            f64 sum = 0, sumSquares = 0;
            for (const PanelSample& s : r.samples) {
                // Samples that do not count stay in the record but enter neither the sums nor the
                // percentiles.
                if (!panelSampleCounts(s)) continue;
                sorted.push_back(s.value);
                sum += s.value;
                sumSquares += s.value * s.value;
            }
            PanelStatResult res;
            if (sorted.empty()) {
                // Nothing kept, or a record that the maths emptied: no
                // statistics rather than those of the raw series.
                r.result = res;
                continue;
            }
            const std::size_t n = sorted.size();
            const f64 nf = static_cast<f64>(n);
            res.mean = sum / nf;
            f64 deviations = 0;
            res.maximum = res.minimum = sorted.front();
            for (const f64 v : sorted) {
                res.maximum = std::max(res.maximum, v);
                res.minimum = std::min(res.minimum, v);
                deviations += (v - res.mean) * (v - res.mean);
            }
            // Divides by n, not n - 1, and uses a second pass over the deviations because
            // subtracting two large sums would lose digits. Values 1, 2, 3, 4 give a mean of 2.5,
            // a stdev of about 1.118 and an rms of about 2.739.
            res.stdev = std::sqrt(deviations / nf);
            res.rms = std::sqrt(sumSquares / nf);
            // Ascending positions: each selection works on what lies above
            // the one before, so the six cost little more than one.
            auto from = sorted.begin();
            for (std::size_t p = 0; p < kPercentileFractions.size(); ++p) {
                const auto& [num, den] = kPercentileFractions[p];
                // Every fraction is below one, so the position stays inside the values. Ten values
                // give positions 5, 6, 9, 9, 9, 9; four values give position 2 for the 50 % entry,
                // the upper of the middle two and not their average.
                const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(u64{n} * num / den);
                // A position below `from` was already put in place by an earlier selection, as
                // with the repeated 9 of ten values. Selecting again would start from the end of
                // the values.
                if (at >= from) {
                    std::nth_element(from, at, sorted.end());
                    from = at + 1;
                }
                res.percentiles[p] = *at;
            }
            res.valid = 1;
            res.count = static_cast<u32>(std::min<std::size_t>(n, 0xffffffffu));
            r.result = res;
        }
    }
}

// ---- Reading --------------------------------------------------------------

std::optional<PanelStatResult> channelPanelStat(const PanelStats& panel, const PanelMathOptions& maths, int channel) {
    const std::span<const PanelStatRecord> list = panel.records(channel);
    // A channel with several records has no single result to show, and the delta reference channel
    // is left out even when its record is filled.
    if (list.size() != 1 || deltaReference(maths, channel)) return std::nullopt;
    return list.front().result;
}

std::optional<f64> findPanelSingleSample(const PanelStats& panel, int channel, i32 row) {
    const std::span<const PanelStatRecord> list = panel.records(channel);
    if (panel.mode != StatsMode::kPerChannel || list.empty()) return std::nullopt;
    const PanelSample* s = findSampleAtRow(list.front().samples, row);
    if (s == nullptr) return std::nullopt;
    return s->value;
}

const PanelSample* findSampleAtRow(std::span<const PanelSample> samples, i32 row) {
    // Negative rows mark samples to be skipped, so a negative row must not be searched for.
    if (row < 0) return nullptr;
    // Kept samples before lo are below the row; kept ones from hi on are not.
    std::size_t lo = 0;
    std::size_t hi = samples.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        // Skipped samples have no usable row, so the probe moves to the next kept one. For row 7
        // in 1, 2, -1, -1, 7 the first probe lands on the 7 and sets hi to 2, the next sees 2 and
        // sets lo to 2, and the walk after the loop reaches the 7. Kept rows must ascend, so
        // samples have to be added in row order.
        std::size_t k = mid;
        while (k < hi && samples[k].row < 0) ++k;
        if (k < hi && samples[k].row < row)
            lo = k + 1;
        else
            hi = mid;
    }
    while (lo < samples.size() && samples[lo].row < 0) ++lo;
    // With equal rows this is the first of them.
    return lo < samples.size() && samples[lo].row == row ? &samples[lo] : nullptr;
}

std::optional<PanelStatResult> findPanelStat(const PanelStats& panel, const PanelMathOptions& maths, int channel,
                                             const PanelSatKey& sat, u8 slot) {
    // The reference channel has no result here even when its record exists; panelStatIndex still
    // finds its position.
    if (deltaReference(maths, channel)) return std::nullopt;
    return resultAt(panel, channel, panelStatIndex(panel, channel, sat, slot));
}

std::optional<PanelStatResult> findPanelStatSatPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                    const PanelSatKey& secondSat, u8 slot) {
    return resultAt(panel, channel, panelStatIndexSatPair(panel, channel, sat, secondSat, slot));
}

std::optional<PanelStatResult> findPanelStatSignalPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                       u8 slot, u8 secondSlot) {
    // Looks up the slots only in the order given, unlike panelStatIndexSignalPair, which tries
    // both.
    return resultAt(panel, channel, panel.position(channel, signalPairKey(sat, slot, secondSlot)));
}

std::optional<std::size_t> panelStatIndex(const PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot) {
    return panel.position(channel, keyOf(sat, slot));
}

std::optional<std::size_t> panelStatIndexSatPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                 const PanelSatKey& secondSat, u8 slot) {
    return panel.position(channel, satPairKey(sat, secondSat, slot));
}

std::optional<std::size_t> panelStatIndexSignalPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                    u8 slotA, u8 slotB) {
    const std::optional<std::size_t> ab = panel.position(channel, signalPairKey(sat, slotA, slotB));
    const std::optional<std::size_t> ba = panel.position(channel, signalPairKey(sat, slotB, slotA));
    // When both orders have a record, the one created first wins: positions 4 and 2 give 2.
    if (ab && ba) return std::min(*ab, *ba);
    return ab ? ab : ba;
}

std::size_t panelStatCount(const PanelStats& panel, int channel) { return panel.records(channel).size(); }

}  // namespace plot
