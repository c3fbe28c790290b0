#include "plot/sat_series_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "plot/data_type_labels.h"
#include "plot/diff_combiner.h"
#include "plot/mpcomb.h"
#include "plot/panel_math.h"
#include "plot/plot_axes.h"
#include "plot/sat_series_values.h"

namespace plot {

namespace {

namespace DT = model::DataType;
using model::kSpeedOfLight;

// Where the value of a data type comes from.
enum class ValueKind : u8 {
    kSatellite,         // one series per satellite
    kCombination,       // two signals of the satellite: Code - Code, Phase - Phase, ionosphere-free forms
    kMultipath,         // MP1, MP2 and the two jump counters of the code multipath combination
    kMelbourneWubbena,  // two signals, from codes and phases
    kUbx,               // RXM-RAWX and NAV-SAT fields
    kMeasurement,       // one signal
};

ValueKind valueKindOf(i32 type) {
    if (isOrbitDataType(type)) return ValueKind::kSatellite;
    if (type >= DT::kMp1 && type <= DT::kMpMwbSlips) return ValueKind::kMultipath;
    if (type == DT::kMelbourneWubbena) return ValueKind::kMelbourneWubbena;
    switch (satSeriesRoute(type)) {
        case SatSeriesRoute::kCombination: return ValueKind::kCombination;
        case SatSeriesRoute::kUbx: return ValueKind::kUbx;
        default: return ValueKind::kMeasurement;
    }
}

bool twoSignalKind(ValueKind k) {
    return k == ValueKind::kCombination || k == ValueKind::kMultipath || k == ValueKind::kMelbourneWubbena;
}

// Codes and phases count as measured by their magnitude: a carrier phase may
// legally be negative.
bool measured(f64 v) { return std::fabs(v) >= kPresenceThreshold; }

// The satellite's first signal of a slot (findSignalEntry, inline: it runs
// for every selected slot of every satellite of every epoch).
const model::SignalEntry* signalOf(const model::SatEntry& sat, u8 slot) {
    if (!model::isValidSlot(slot)) return nullptr;
    for (const model::SignalEntry& sig : sat.signalSpan())
        if (sig.slot == slot) return &sig;
    return nullptr;
}

// Frame margins of the drawer.
constexpr i32 kFrameLeft = 20;
constexpr i32 kFrameTop = 30;
constexpr i32 kFrameRightMargin = 140;
constexpr int kJoinDistance = 5;  // pixels; points further apart are joined by a line
constexpr int kDotRadius = 3;

const platform::Pen kWhitePen{platform::PenStyle::Solid, 1, platform::kWhite};

// The series of one channel in the order they are collected and drawn:
// system, selected PRN, selected slot (one pass without slot for the
// satellite-level data types).
struct SeriesPlan {
    bool perSatellite = false;
    bool twoSignal = false;
    std::array<u8, kSystemRows> refSlot{};
    std::array<std::vector<u8>, kSystemRows> prns;
    std::array<std::vector<u8>, kSystemRows> slots;  // {0} for satellite-level types
    std::array<u32, kSystemRows> firstSeries{};
    std::array<std::array<i32, kSatNumberRows>, kSystemRows> prnPos{};  // -1 not selected
    u32 count = 0;

    u32 seriesOf(int system, i32 prnPosition, std::size_t slotPosition) const {
        const auto s = static_cast<std::size_t>(system);
        return firstSeries[s] + static_cast<u32>(prnPosition) * static_cast<u32>(slots[s].size()) +
               static_cast<u32>(slotPosition);
    }
    // The signal slots a series stores its samples with.
    u8 slotOf(int system, std::size_t slotPosition) const {
        return slots[static_cast<std::size_t>(system)][slotPosition];
    }
};

void makePlan(SeriesPlan& plan, const SatSigSelection& sel, ValueKind kind) {
    plan.perSatellite = kind == ValueKind::kSatellite;
    plan.twoSignal = twoSignalKind(kind);
    u32 series = 0;
    for (int sys = 0; sys < kSystemRows; ++sys) {
        const auto s = static_cast<std::size_t>(sys);
        plan.prnPos[s].fill(-1);
        bool anySat = false;
        for (int prn = 1; prn <= 254; ++prn) {
            if (!sel.satSelected(sys, prn)) continue;
            plan.prnPos[s][static_cast<std::size_t>(prn)] = static_cast<i32>(plan.prns[s].size());
            plan.prns[s].push_back(static_cast<u8>(prn));
            anySat = true;
        }
        // Reference slot: the lowest selected signal of a system with a selected satellite.
        plan.refSlot[s] = 0;
        if (anySat)
            for (int slot = 1; slot < kSlotRows; ++slot)
                if (sel.signalSelected(sys, slot)) {
                    plan.refSlot[s] = static_cast<u8>(slot);
                    break;
                }
        if (plan.perSatellite) {
            plan.slots[s].push_back(0);
        } else {
            for (int slot = 0; slot < kSlotRows; ++slot)
                if (sel.signalSelected(sys, slot)) plan.slots[s].push_back(static_cast<u8>(slot));
        }
        plan.firstSeries[s] = series;
        series += static_cast<u32>(plan.prns[s].size() * plan.slots[s].size());
    }
    plan.count = series;
}

// A collected sample before it goes into its record.
struct Collected {
    u32 series;
    i32 row;
    f64 value;
};

// Samples of one channel in walk order, in fixed blocks: no copying as it grows.
class CollectedList {
public:
    using Block = std::unique_ptr<Collected[]>;
    CollectedList() = default;
    CollectedList(CollectedList&&) = default;
    ~CollectedList() { giveBack(); }

    void push(const Collected& c) {
        if (size_ == blocks_.size() * kBlock) blocks_.push_back(takeBlock());
        blocks_[size_ / kBlock][size_ % kBlock] = c;
        ++size_;
    }
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < size_; ++i) f(blocks_[i / kBlock][i % kBlock]);
    }
    void clear() { size_ = 0; }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    // Blocks of earlier draws, kept up to a bound: fresh memory costs a page
    // fault per page on every draw.
    static constexpr std::size_t kPoolBlocks = 64;
    struct Pool {
        std::mutex lock;
        std::vector<Block> blocks;
    };
    static Pool& pool() {
        static Pool p;
        return p;
    }
    static Block takeBlock() {
        Pool& p = pool();
        {
            const std::lock_guard<std::mutex> g(p.lock);
            if (!p.blocks.empty()) {
                Block b = std::move(p.blocks.back());
                p.blocks.pop_back();
                return b;
            }
        }
        return std::make_unique_for_overwrite<Collected[]>(kBlock);
    }
    void giveBack() {
        Pool& p = pool();
        const std::lock_guard<std::mutex> g(p.lock);
        for (Block& b : blocks_)
            if (b && p.blocks.size() < kPoolBlocks) p.blocks.push_back(std::move(b));
        blocks_.clear();
    }
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
};

// Per-series state of one pass over a channel.
struct SeriesState {
    u32 samples = 0;
    u8 satKeyByte = 0;  // GLONASS frequency number of the first sample
    bool frequenciesSet = false;
    u32 ionoJumps = 0;
    u32 mwJumps = 0;
};

// One walk over a part of the range's rows. Several walks of one channel
// (stateless data types) run on their own threads; their samples, gap and
// excluded rows go together in row order afterwards.
struct Collector {
    const PlotEngine& engine;
    const model::Workspace& ws;
    const SeriesPlan& plan;
    i32 type;
    ValueKind kind;
    i32 first;
    i32 last;
    f64 maximum = -1e10;
    f64 minimum = 1e10;

    std::vector<SeriesState> state;
    std::vector<Mpcomb> multipath;
    CollectedList list;
    std::vector<u32> seenStamp;  // per system and PRN: the last walk step that took it
    u32 stamp = 0;
    std::vector<u32> gapRows;
    std::vector<u32> excludedRows;

    Collector(const PlotEngine& e, const model::Workspace& w, const SeriesPlan& p, i32 t, ValueKind k, i32 f, i32 l)
        : engine(e),
          ws(w),
          plan(p),
          type(t),
          kind(k),
          first(f),
          last(l),
          seenStamp(static_cast<std::size_t>(kSystemRows) * kSatNumberRows, 0) {}

    void store(u32 series, i32 row, f64 value, const model::SatEntry& sat) {
        if (!std::isfinite(value)) return;
        SeriesState& st = state[series];
        if (st.samples++ == 0) st.satKeyByte = static_cast<u8>(sat.gloFreq);
        list.push({series, row, value});
        maximum = std::max(maximum, value);
        minimum = std::min(minimum, value);
    }

    // The samples of one channel, walked row by row: each epoch feeds every
    // series of its satellites.
    void collectChannel(int channel) {
        const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(channel)];
        const model::GeneralSettings& settings = ws.settings;
        const auto& rows = ws.epochIndex.rows();
        const std::size_t epochCount = model::channelEpochCount(ch);
        const i32 interval = ch.intervalMs;
        state.assign(plan.count, SeriesState{});
        list.clear();
        gapRows.clear();
        excludedRows.clear();
        if (kind == ValueKind::kMultipath) {
            multipath.assign(plan.count, Mpcomb{});
            const std::optional<u64> window = mpcombWindowEpochs(settings.MP_MOVAVER, interval);
            for (Mpcomb& mp : multipath) {
                mp.setGapLimit(interval);
                mp.setIonoThreshold(1.0);
                if (window) mp.setWindow(*window);
            }
        }
        // Without a known interval every epoch would start a new arc and
        // MP1/MP2 would read exactly 0: such a channel gives no multipath.
        const bool multipathUsable = kind != ValueKind::kMultipath || interval > 0;
        const bool invertDoppler =
            type == DT::kDoppler && settings.INVERT_TPS_DOPPLER_CHECK &&
            (ch.sourceType == model::SourceType::kTps || ch.sourceType == model::SourceType::kTpsAnt2 ||
             ch.sourceType == model::SourceType::kTpsAnt3);

        for (i32 r = first; r < last; ++r) {
            const i32 e = rows[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(channel)];
            if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
            const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
            if (epoch.positionType == model::PositionType::kGap) {
                gapRows.push_back(static_cast<u32>(r));
                continue;
            }
            if (epoch.positionType == model::PositionType::kExcluded) {
                excludedRows.push_back(static_cast<u32>(r));
                continue;
            }
            if (!multipathUsable) continue;
            ++stamp;
            for (const model::SatEntry& sat : epoch.satellites()) {
                if (sat.system >= kSystemRows) continue;
                const auto sys = static_cast<std::size_t>(sat.system);
                const i32 prnPos = plan.prnPos[sys][sat.prn];
                if (prnPos < 0) continue;
                // The first entry of a satellite is the one it is found by.
                u32& seen = seenStamp[sys * kSatNumberRows + sat.prn];
                if (seen == stamp) continue;
                seen = stamp;
                if (filterSat(engine, &sat)) continue;
                collectSatellite(epoch, ch.sourceType, sat, static_cast<int>(sys), prnPos, r, invertDoppler);
            }
        }
    }

    void collectSatellite(const model::EpochRecord& epoch, model::SourceTypeCode source, const model::SatEntry& sat,
                          int sys, i32 prnPos, i32 row, bool invertDoppler) {
        const model::GeneralSettings& settings = ws.settings;
        const std::vector<u8>& slots = plan.slots[static_cast<std::size_t>(sys)];
        if (kind == ValueKind::kSatellite) {
            if (const std::optional<f64> v = satSeriesValue(&sat, type, settings))
                store(plan.seriesOf(sys, prnPos, 0), row, *v, sat);
            return;
        }
        const u8 ref = plan.refSlot[static_cast<std::size_t>(sys)];
        const model::SignalEntry* refSig = nullptr;
        bool refLooked = false;
        auto reference = [&]() {
            if (!refLooked) {
                refSig = signalOf(sat, ref);
                refLooked = true;
            }
            return refSig;
        };
        for (std::size_t k = 0; k < slots.size(); ++k) {
            const u8 slot = slots[k];
            const u32 series = plan.seriesOf(sys, prnPos, k);
            switch (kind) {
                case ValueKind::kMultipath: collectMultipath(epoch, sat, slot, ref, reference, series, row); break;
                case ValueKind::kMelbourneWubbena: {
                    if (slot == ref) break;
                    const model::SignalEntry* sig = signalOf(sat, slot);
                    const model::SignalEntry* b = sig ? reference() : nullptr;
                    if (!b || filterPseudorange(engine, b)) break;
                    const f64 la = model::carrierWavelength(sat, slot);
                    const f64 lb = model::carrierWavelength(sat, ref);
                    if (la <= 0 || lb <= 0) break;
                    if (!measured(sig->code) || !measured(b->code) || !measured(sig->phase) || !measured(b->phase))
                        break;
                    FrequencyPair pair;
                    if (!setFrequencyPairFromWavelengths(pair, la, lb)) break;
                    if (const std::optional<f64> v =
                            melbourneWubbena(pair, sig->code, b->code, sig->phase * la, b->phase * lb))
                        store(series, row, *v, sat);
                    break;
                }
                case ValueKind::kCombination: {
                    if (slot == ref) break;
                    const model::SignalEntry* sig = signalOf(sat, slot);
                    const model::SignalEntry* b = sig ? reference() : nullptr;
                    if (!b || filterPseudorange(engine, sig)) break;
                    if (const std::optional<f64> v =
                            combinationValue(sig, b, type, model::SatKey{sat.system, sat.prn, sat.gloFreq}, settings))
                        store(series, row, *v, sat);
                    break;
                }
                case ValueKind::kUbx: {
                    if (!signalOf(sat, slot)) break;
                    if (const std::optional<f64> v = ubxSignalValue(&epoch, source, type, sat.system, sat.prn, slot))
                        store(series, row, *v, sat);
                    break;
                }
                case ValueKind::kMeasurement: {
                    const model::SignalEntry* sig = signalOf(sat, slot);
                    if (!sig) break;
                    if (const std::optional<f64> v = measurementValue(sig, type, &sat, &epoch, settings))
                        store(series, row, invertDoppler ? -*v : *v, sat);
                    break;
                }
                case ValueKind::kSatellite: break;
            }
        }
    }

    template <class Reference>
    void collectMultipath(const model::EpochRecord& epoch, const model::SatEntry& sat, u8 slot, u8 ref,
                          Reference&& reference, u32 series, i32 row) {
        // Both carriers must be known: a slot without one (a GLONASS FDMA
        // signal of an unknown frequency number) gives no sample and sets no
        // frequency.
        const f64 lambdaRef = model::carrierWavelength(sat, ref);
        const f64 lambdaSig = model::carrierWavelength(sat, slot);
        if (lambdaRef <= 0 || lambdaSig <= 0) return;
        SeriesState& st = state[series];
        Mpcomb& mp = multipath[series];
        if (!st.frequenciesSet) {
            const f64 fRef = kSpeedOfLight / lambdaRef;
            const f64 fSig = kSpeedOfLight / lambdaSig;
            if (slot == ref || !isCarrierPair(fRef, fSig)) return;
            mp.setF1(fRef);
            mp.setF2(fSig);
            st.frequenciesSet = true;
        }
        if (slot == ref) return;
        const model::SignalEntry* sig = signalOf(sat, slot);
        if (!sig) return;
        const model::SignalEntry* b = reference();
        if (!b || filterPseudorange(engine, b)) return;
        if (!measured(sig->code) || !measured(sig->phase) || !measured(b->code) || !measured(b->phase)) return;
        const std::optional<MpcombResult> res =
            mp.addEpoch(epoch.time.msOfDay, b->code, b->phase * lambdaRef, sig->code, sig->phase * lambdaSig);
        if (!res) return;
        f64 v = 0;
        switch (type) {
            case DT::kMp1: v = res->mp1; break;
            case DT::kMp2: v = res->mp2; break;
            case DT::kMpIonoSlips:
                if (res->flags & MpcombFlags::kIonoRate) ++st.ionoJumps;
                v = st.ionoJumps;
                break;
            default:
                if (res->flags & MpcombFlags::kMelbourneWubbena) ++st.mwJumps;
                v = st.mwJumps;
                break;
        }
        store(series, row, v, sat);
    }
};

// Records in the order of the series, each with its samples in row order
// (the walks cover consecutive parts of the range).
void storeRecords(PanelStats& stats, int channel, const SeriesPlan& plan, std::span<Collector> walks,
                  std::vector<i32>& recordOf) {
    recordOf.assign(plan.count, -1);
    for (int sys = 0; sys < kSystemRows; ++sys) {
        const auto s = static_cast<std::size_t>(sys);
        for (std::size_t p = 0; p < plan.prns[s].size(); ++p)
            for (std::size_t k = 0; k < plan.slots[s].size(); ++k) {
                const u32 series = plan.seriesOf(sys, static_cast<i32>(p), k);
                u32 samples = 0;
                std::optional<u8> keyByte;  // of the series' first sample
                for (const Collector& w : walks) {
                    const SeriesState& st = w.state[series];
                    if (st.samples > 0 && !keyByte) keyByte = st.satKeyByte;
                    samples += st.samples;
                }
                if (samples == 0) continue;
                PanelRecordKeys keys;
                keys.satKey = {static_cast<u8>(sys), plan.prns[s][p], *keyByte};
                keys.slot = plan.slotOf(sys, k);
                keys.secondSlot = plan.twoSignal ? plan.refSlot[s] : 0;
                if (!stats.appendRecord(channel, keys)) continue;
                const std::span<PanelStatRecord> records = stats.records(channel);
                recordOf[series] = static_cast<i32>(records.size() - 1);
                records.back().samples.reserve(samples);
            }
    }
    const std::span<PanelStatRecord> records = stats.records(channel);
    for (Collector& w : walks) {
        w.list.forEach([&](const Collected& c) {
            const i32 r = recordOf[c.series];
            if (r >= 0) records[static_cast<std::size_t>(r)].samples.push_back({c.row, SampleMark::kKept, c.value});
        });
        w.list.clear();
    }
}

// Rows per walk below which more threads do not pay.
constexpr i32 kMinRowsPerWalk = 4096;
constexpr unsigned kMaxWalks = 4;

struct ScreenPoint {
    int x;
    int y;
};

}  // namespace

void drawSatSeries(PlotEngine& engine, int area) {
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return;
    const model::Workspace& ws = *engine.workspace;
    PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    const i32 type = panel.dataType;
    const ValueKind kind = valueKindOf(type);
    const int inputs = std::min<int>(ws.job.inputCount, kChannelCount);

    clearPanelStats(panel.stats);
    panel.stats.mode = StatsMode::kPerSignal;
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(engine.plotWidth - kFrameRightMargin), 0};
    layoutPanelFrame(engine, area, &frame);
    const i32 left = panel.left;
    const i32 top = panel.top;
    const i32 width = panel.plotWidth;
    const i32 height = panel.plotHeight;

    const i32 indexRows = static_cast<i32>(ws.epochIndex.rows().size());
    const i32 first = std::clamp(engine.rangeFirstRow(), 0, indexRows);
    const i32 last = std::clamp(engine.rangeLastRow(), first, indexRows);
    const i32 count = last - first;

    SeriesPlan plan;
    makePlan(plan, engine.activeSelection(area), kind);

    // Collecting: one walk per channel feeds every series; a multipath
    // series needs its epochs in order, other data types split the rows.
    unsigned walkCount = 1;
    if (kind != ValueKind::kMultipath) {
        const unsigned byRows = static_cast<unsigned>(std::max(1, count / kMinRowsPerWalk));
        walkCount = std::clamp(std::min(std::thread::hardware_concurrency(), byRows), 1u, kMaxWalks);
    }
    std::vector<Collector> walks;
    walks.reserve(walkCount);
    for (unsigned t = 0; t < walkCount; ++t) {
        const i32 a = first + static_cast<i32>(static_cast<i64>(count) * t / walkCount);
        const i32 b = first + static_cast<i32>(static_cast<i64>(count) * (t + 1) / walkCount);
        walks.emplace_back(engine, ws, plan, type, kind, a, b);
    }
    std::array<std::vector<i32>, kChannelCount> recordsOfChannel;
    for (int c = 0; c < inputs; ++c) {
        if (engine.channelFlags[static_cast<std::size_t>(c)] == ChannelShow::kHidden || plan.count == 0) continue;
        {
            std::vector<std::jthread> helpers;
            for (std::size_t t = 1; t < walks.size(); ++t)
                helpers.emplace_back([&walks, t, c] { walks[t].collectChannel(c); });
            walks[0].collectChannel(c);
        }
        for (const Collector& w : walks) {
            if (engine.collectGap)
                for (u32 r : w.gapRows) engine.addGapRow(r);
            for (u32 r : w.excludedRows) engine.addExcludedRow(r);
        }
        storeRecords(panel.stats, c, plan, walks, recordsOfChannel[static_cast<std::size_t>(c)]);
    }
    f64 maximum = -1e10;
    f64 minimum = 1e10;
    for (const Collector& w : walks) {
        maximum = std::max(maximum, w.maximum);
        minimum = std::min(minimum, w.minimum);
    }
    // Without series maths the statistics are not read while drawing: they
    // are computed beside it.
    std::jthread statisticsWorker;
    if (panelHasMath(panel.maths)) {
        computePanelStatistics(panel.stats, inputs);
        applyPanelMath(engine, area, maximum, minimum);
    } else {
        statisticsWorker = std::jthread([&panel, inputs] { computePanelStatistics(panel.stats, inputs); });
    }
    if (std::fabs(maximum - minimum) <= 5e-4) {
        maximum += 1;
        minimum -= 1;
    }

    platform::Canvas* dc = engine.canvas();
    if (!dc) {
        engine.collectGap = 0;
        return;
    }

    // Title and legend.
    std::string label;
    dataTypeLabel(type, label, ws.settings);
    seriesSuffix(label, &panel.maths);
    dc->selectFont(engine.gdi.fonts[PlotFont::kTitle]);
    dc->textOut(left, top - 15, label);
    dc->selectFont(engine.gdi.fonts[PlotFont::kAxis]);
    drawChannelLegend(engine, top);

    AxisScale axis{maximum, minimum};
    if (!niceAxisStep(engine, &axis)) return;
    const f64 scale = height / (axis.top - axis.bottom);

    // Grid.
    dc->selectPen(engine.gdi.gridPen);
    for (int d = 0; d <= 9; ++d) {
        const int x = left + d * width / 9;
        dc->moveTo(x, top);
        dc->lineTo(x, top + height);
        const int y = top + d * height / 9;
        dc->moveTo(left, y);
        dc->lineTo(left + width, y);
    }

    // Series, in the collecting order per shown channel. The registry and
    // the statistics are filled on their own threads while the canvas draws;
    // each reads the samples, and each writes only what it owns.
    const bool delta = panel.maths.deltaPlot != 0;
    auto forEachSeries = [&](auto&& f) {
        for (int c = 0; c < inputs; ++c) {
            const auto ch = static_cast<std::size_t>(c);
            if (engine.channelFlags[ch] == ChannelShow::kHidden) continue;
            if (delta && c == panel.maths.deltaRefChannel) continue;
            const std::vector<i32>& recordOfSeries = recordsOfChannel[ch];
            const std::span<const PanelStatRecord> records = panel.stats.records(c);
            u32 colourCounter = 0;
            for (int sys = 0; sys < kSystemRows; ++sys) {
                const auto s = static_cast<std::size_t>(sys);
                for (std::size_t p = 0; p < plan.prns[s].size(); ++p)
                    for (std::size_t k = 0; k < plan.slots[s].size(); ++k) {
                        const u32 series = plan.seriesOf(sys, static_cast<i32>(p), k);
                        // A single input gives each series the next colour.
                        const std::size_t colour = inputs > 1 ? ch : colourCounter++ % kChannelCount;
                        const PanelStatRecord* rec = nullptr;
                        if (sys != model::kSysNone && !recordOfSeries.empty() && recordOfSeries[series] >= 0)
                            rec = &records[static_cast<std::size_t>(recordOfSeries[series])];
                        const u8 slot = plan.slotOf(sys, k);
                        const u16 slotCode = plan.perSatellite ? 0
                                             : plan.twoSignal  ? static_cast<u16>(plan.refSlot[s] * 256 + slot)
                                                               : slot;
                        f(c, colour, rec, slotCode);
                    }
            }
            f(c, kChannelCount, nullptr, 0);  // end of the channel
        }
    };
    auto pointOf = [&](const PanelSample& smp) {
        const int x = platform::clampToPixel(static_cast<f64>(smp.row - first) * width / count - 1 + 0.5);
        const int y = platform::clampToPixel(height - std::fabs(smp.value - axis.bottom) * scale + 0.5);
        return ScreenPoint{left + x, top + y};
    };
    {
        std::jthread registryWorker([&] {
            forEachSeries([&](int c, std::size_t, const PanelStatRecord* rec, u16 slotCode) {
                if (!rec) return;
                for (const PanelSample& smp : rec->samples) {
                    if (smp.row == kRemovedRow) continue;
                    const ScreenPoint q = pointOf(smp);
                    registerLabeledPoint(engine, area, static_cast<u32>(smp.row), static_cast<u8>(c),
                                         platform::clampToPixel16(q.x), platform::clampToPixel16(q.y), rec->satKey,
                                         nullptr, slotCode);
                }
            });
        });
        std::vector<ScreenPoint> points;  // the drawn points of one series, reused
        forEachSeries([&](int, std::size_t colour, const PanelStatRecord* rec, u16) {
            if (colour == kChannelCount) {
                dc->selectPen(kWhitePen);
                dc->selectBrush(platform::kWhiteBrush);
                return;
            }
            dc->selectBrush(engine.gdi.channelBrushes[colour]);
            dc->selectPen(engine.gdi.channelPensA[colour]);
            if (!rec) return;
            // Points more than 5 pixels apart are joined; an equal point
            // draws nothing. The markers go over the lines.
            points.clear();
            bool linePen = false;
            std::optional<ScreenPoint> lineEnd;
            for (const PanelSample& smp : rec->samples) {
                if (smp.row == kRemovedRow) continue;
                const ScreenPoint q = pointOf(smp);
                if (!points.empty()) {
                    const ScreenPoint prev = points.back();
                    if (prev.x == q.x && prev.y == q.y) continue;
                    if (std::abs(q.x - prev.x) > kJoinDistance || std::abs(q.y - prev.y) > kJoinDistance) {
                        if (!linePen) {
                            dc->selectPen(engine.gdi.channelPensB[colour]);
                            linePen = true;
                        }
                        // A line that goes on from the last one continues its polyline.
                        if (!lineEnd || lineEnd->x != prev.x || lineEnd->y != prev.y) dc->moveTo(prev.x, prev.y);
                        dc->lineTo(q.x, q.y);
                        lineEnd = q;
                    }
                }
                points.push_back(q);
            }
            dc->selectPen(engine.gdi.channelPensA[colour]);
            for (const ScreenPoint& q : points)
                dc->ellipse(platform::Rect{q.x - kDotRadius, q.y - kDotRadius, q.x + kDotRadius, q.y + kDotRadius});
        });
    }

    // Epoch axis, event marks, value axis.
    dc->selectFont(engine.gdi.fonts[PlotFont::kAxis]);
    const i32 labelStep = static_cast<i32>(count / 9.0 + 0.5);
    char text[32];
    for (int b = 0; b <= 9; ++b) {
        std::snprintf(text, sizeof text, "%d", first + b * labelStep);
        dc->textOut(left + b * width / 9, top + height + 10, text);
    }
    drawEventMarks(engine, left, top + height, static_cast<f64>(width), static_cast<u32>(count));
    TickFrame ticks{height, left, top, model::dataTypeClass(type)};
    drawYTickLabels(engine, &axis, &ticks);
    if (area + 1 == engine.areaCount) dc->textOut(left + width / 2, top + height + 30, "Epoch Counter");
    engine.collectGap = 0;
}

}  // namespace plot
