// SNR, code and phase statistic per satellite, signal and channel.

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "model/data_type_ids.h"
#include "reports/report_stats.h"
#include "reports/report_stats_walk.h"

namespace reports {

namespace {

using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;
using model::SignalSlot;
namespace DataType = model::DataType;

constexpr std::size_t kSatKeys = static_cast<std::size_t>(kSystemRows) * 256;

bool knownDataType(i32 dataType) {
    return dataType == DataType::kSnr || dataType == DataType::kCode || dataType == DataType::kPhase;
}

// The signal's value for the data type; none when its flag is not set.
std::optional<f64> measurement(const SignalEntry& signal, i32 dataType) {
    switch (dataType) {
        case DataType::kSnr:
            if (signal.flags & model::SignalFlags::kSnr) return static_cast<f64>(signal.snr);
            break;
        case DataType::kCode:
            if (signal.flags & model::SignalFlags::kCode) return signal.code;
            break;
        case DataType::kPhase:
            if (signal.flags & model::SignalFlags::kPhase) return signal.phase;
            break;
        default: break;
    }
    return std::nullopt;
}

// An SNR or a code of 0 means none; a carrier phase counts whatever its sign.
void addValue(ChanSigStat& stat, i32 dataType, f64 value) {
    if (dataType != DataType::kPhase && !(value > 0)) return;
    ++stat.count;
    if (dataType != DataType::kSnr) return;
    stat.maximum = std::max(stat.maximum, value);
    if (stat.minimum < 0.1) stat.minimum = value;
    stat.minimum = std::min(stat.minimum, value);
    stat.mean += value;
}

// A signal of a satellite and its place in the satellite's list.
struct SlotPick {
    SignalSlot slot = 0;
    u8 at = 0;
};
using SlotPicks = std::array<SlotPick, 255>;

// The satellite's first signal of each slot 1..76 (the one findSignalEntry
// finds), in ascending slot order.
std::span<const SlotPick> signalsBySlot(const SatEntry& sat, SlotPicks& picks) {
    const std::span<const SignalEntry> signals = sat.signalSpan();
    std::size_t n = 0;
    for (std::size_t i = 0; i < signals.size(); ++i) {
        const SignalSlot slot = signals[i].slot;
        if (!model::isValidSlot(slot)) continue;
        std::size_t j = n++;
        for (; j > 0 && picks[j - 1].slot > slot; --j) picks[j] = picks[j - 1];
        picks[j] = {slot, static_cast<u8>(i)};
    }
    const auto sameSlot = [](SlotPick a, SlotPick b) { return a.slot == b.slot; };
    const auto end = std::unique(picks.begin(), picks.begin() + static_cast<std::ptrdiff_t>(n), sameSlot);
    return {picks.data(), static_cast<std::size_t>(end - picks.begin())};
}

// Fills the table epoch by epoch. Nodes are found through lookups by
// satellite and by slot, so no list is searched per signal.
class SignalStatBuilder {
public:
    SignalStatBuilder(SignalStatTable& table, i32 dataType, const PlotFilterSettings* filter,
                      const model::GeneralSettings& settings)
        : table_(table), dataType_(dataType), filter_(filter), settings_(settings), satAt_(kSatKeys, 0) {}

    // False at the first signal when the data type is not one of the three.
    bool addEpoch(const EpochRecord& epoch, u8 channel);
    // Sums into means (SNR), satellites into order.
    void finish();

private:
    bool satTaken(const SatEntry& sat) const {
        return sat.prn != 0 && sat.system < kSystemRows && !(filter_ && satRejected(&sat, *filter_, settings_));
    }
    ChanSigStat& entry(const SatEntry& sat, SignalSlot slot, u8 channel);

    SignalStatTable& table_;
    i32 dataType_;
    const PlotFilterSettings* filter_;
    const model::GeneralSettings& settings_;
    std::vector<u32> satAt_;                         // node position + 1 by system x 256 + PRN; 0 none
    std::vector<std::array<u8, kSlotRows>> slotAt_;  // per node: signal position + 1 by slot; 0 none
    SlotPicks picks_{};
};

bool SignalStatBuilder::addEpoch(const EpochRecord& epoch, u8 channel) {
    for (const SatEntry& sat : epoch.satellites()) {
        if (!satTaken(sat)) continue;
        const std::span<const SignalEntry> signals = sat.signalSpan();
        for (const SlotPick& pick : signalsBySlot(sat, picks_)) {
            if (!knownDataType(dataType_)) return false;
            const std::optional<f64> value = measurement(signals[pick.at], dataType_);
            if (value) addValue(entry(sat, pick.slot, channel), dataType_, *value);
        }
    }
    return true;
}

ChanSigStat& SignalStatBuilder::entry(const SatEntry& sat, SignalSlot slot, u8 channel) {
    u32& satAt = satAt_[sat.system * 256u + sat.prn];
    if (satAt == 0) {
        table_.satellites.push_back({.system = sat.system, .prn = sat.prn, .signals = {}});
        slotAt_.emplace_back();
        satAt = static_cast<u32>(table_.satellites.size());
    }
    SatStatNode& node = table_.satellites[satAt - 1];
    u8& sigAt = slotAt_[satAt - 1][slot];
    if (sigAt == 0) {
        node.signals.push_back({.slot = slot, .channels = {}});
        sigAt = static_cast<u8>(node.signals.size());
    }
    // The channels are walked one after the other: a channel's entry, when
    // it has one, is the last.
    std::vector<ChanSigStat>& stats = node.signals[sigAt - 1u].channels;
    if (stats.empty() || stats.back().channel != channel) stats.push_back({.channel = channel});
    return stats.back();
}

void SignalStatBuilder::finish() {
    if (dataType_ == DataType::kSnr)
        for (SatStatNode& sat : table_.satellites)
            for (SigStatNode& signal : sat.signals)
                for (ChanSigStat& stat : signal.channels)
                    if (stat.count > 0) stat.mean /= stat.count;
    sortSatStatNodes(table_.satellites);
}

// Slots seen by any channel of the index, show flags or not.
void fillPresence(const model::EpochIndex& index, SignalStatTable& table) {
    for (std::size_t c = 0; c < reportwalk::channelCount(index); ++c) {
        const model::ChannelRecord& channel = index.channels()[c];
        for (int system = 0; system < kSystemRows; ++system)
            for (int slot = 0; slot < kSlotRows; ++slot)
                if (channel.signalPresent(system, slot))
                    table.present[static_cast<std::size_t>(system)][static_cast<std::size_t>(slot)] = 1;
    }
}

}  // namespace

int _vidi_STAT_meas(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                    const PlotFilterSettings* filter, i32 dataType, SignalStatTable* out,
                    const model::GeneralSettings* settings) {
    if (!index || !out) return 0;
    initKeyedVector(*out);
    fillPresence(*index, *out);
    const model::GeneralSettings defaults{};
    SignalStatBuilder builder(*out, dataType, filter, settings ? *settings : defaults);
    const reportwalk::Rows rows = reportwalk::rowsOf(firstRow, lastRow, index->rows().size());
    for (std::size_t c = 0; c < reportwalk::channelCount(*index); ++c) {
        if (!reportwalk::channelShown(channelFlags, c)) continue;
        const u8 channel = static_cast<u8>(c);
        const auto add = [&](const EpochRecord& epoch) { return builder.addEpoch(epoch, channel); };
        if (!reportwalk::walkEpochs(*index, rows, c, add)) return 0;
    }
    builder.finish();
    return 1;
}

bool satStatNodeLess(const SatStatNode& a, const SatStatNode& b) {
    return a.system * 256 + a.prn < b.system * 256 + b.prn;
}

void sortSatStatNodes(std::span<SatStatNode> nodes) { std::stable_sort(nodes.begin(), nodes.end(), satStatNodeLess); }

}  // namespace reports
