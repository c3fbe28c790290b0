#include "plot/sat_series_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "platform/vector_state.h"
#include "plot/area_pass.h"
#include "plot/data_type_labels.h"
#include "plot/diff_combiner.h"
#include "plot/mpcomb.h"
#include "plot/panel_math.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"
#include "plot/sample_blocks.h"
#include "plot/sat_series_values.h"
#include "plot/series_steps.h"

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
    // The slot code of a series' point labels: 0 for satellite-level data,
    // reference slot x 256 + slot for two-signal data, else the slot.
    u16 slotCodeOf(int system, std::size_t slotPosition) const {
        const u8 slot = slotOf(system, slotPosition);
        if (perSatellite) return 0;
        if (twoSignal) return static_cast<u16>(refSlot[static_cast<std::size_t>(system)] * 256 + slot);
        return slot;
    }
    // f(system, PRN position, slot position, series) in the collecting order.
    template <class F>
    void forEachSeries(F&& f) const {
        for (int sys = 0; sys < kSystemRows; ++sys) {
            const auto s = static_cast<std::size_t>(sys);
            for (std::size_t p = 0; p < prns[s].size(); ++p)
                for (std::size_t k = 0; k < slots[s].size(); ++k) f(sys, p, k, seriesOf(sys, static_cast<i32>(p), k));
        }
    }
};

// The selected satellites of a system, and its reference slot: the lowest
// selected signal of a system with a selected satellite.
void planSatellites(SeriesPlan& plan, const SatSigSelection& sel, int sys) {
    const auto s = static_cast<std::size_t>(sys);
    plan.prnPos[s].fill(-1);
    for (int prn = 1; prn < kSatNumberRows; ++prn) {
        if (!sel.satSelected(sys, prn)) continue;
        plan.prnPos[s][static_cast<std::size_t>(prn)] = static_cast<i32>(plan.prns[s].size());
        plan.prns[s].push_back(static_cast<u8>(prn));
    }
    plan.refSlot[s] = 0;
    if (plan.prns[s].empty()) return;
    for (int slot = 1; slot < kSlotRows; ++slot)
        if (sel.signalSelected(sys, slot)) {
            plan.refSlot[s] = static_cast<u8>(slot);
            return;
        }
}

void makePlan(SeriesPlan& plan, const SatSigSelection& sel, ValueKind kind) {
    plan.perSatellite = kind == ValueKind::kSatellite;
    plan.twoSignal = twoSignalKind(kind);
    u32 series = 0;
    for (int sys = 0; sys < kSystemRows; ++sys) {
        const auto s = static_cast<std::size_t>(sys);
        planSatellites(plan, sel, sys);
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

// Per-series state of one pass over a channel.
struct SeriesState {
    u32 samples = 0;
    u8 satKeyByte = 0;  // GLONASS frequency number of the first sample
    bool frequenciesSet = false;
    u32 ionoJumps = 0;
    u32 mwJumps = 0;
};

// The reference-slot signal of a satellite, looked up at most once per epoch.
class ReferenceSignal {
public:
    ReferenceSignal(const model::SatEntry& sat, u8 slot) : sat_(sat), slot_(slot) {}
    u8 slot() const { return slot_; }
    const model::SignalEntry* get() {
        if (!looked_) {
            sig_ = signalOf(sat_, slot_);
            looked_ = true;
        }
        return sig_;
    }

private:
    const model::SatEntry& sat_;
    u8 slot_;
    const model::SignalEntry* sig_ = nullptr;
    bool looked_ = false;
};

// Code and phase of both signals measured.
bool bothMeasured(const model::SignalEntry& a, const model::SignalEntry& b) {
    return measured(a.code) && measured(a.phase) && measured(b.code) && measured(b.phase);
}

// One walk over a part of the range's rows. Several walks of one channel
// (stateless data types) run side by side on the pool; their samples, gap and
// excluded rows go together in row order afterwards.
struct Collector {
    const AreaContext& ctx;
    const model::Workspace& ws;
    const SeriesPlan& plan;
    i32 type;
    ValueKind kind;
    i32 first;
    i32 last;
    SampleBlockList list;  // the kept blocks while the walk lives
    MinMax extremes;

    std::vector<SeriesState> state;
    std::vector<Mpcomb> multipath;
    std::vector<u32> seenStamp;  // per system and PRN: the last walk step that took it
    u32 stamp = 0;
    std::vector<u32> gapRows;
    std::vector<u32> excludedRows;

    // What a channel's walk needs besides the row.
    struct ChannelWalk {
        const model::ChannelRecord& ch;
        bool invertDoppler;
    };

    Collector(const AreaContext& c, const model::Workspace& w, const SeriesPlan& p, i32 t, ValueKind k, i32 f, i32 l,
              SampleBlockList&& samples)
        : ctx(c),
          ws(w),
          plan(p),
          type(t),
          kind(k),
          first(f),
          last(l),
          list(std::move(samples)),
          seenStamp(static_cast<std::size_t>(kSystemRows) * kSatNumberRows, 0) {}

    void store(u32 series, i32 row, f64 value, const model::SatEntry& sat) {
        if (!std::isfinite(value)) return;
        SeriesState& st = state[series];
        if (st.samples++ == 0) st.satKeyByte = static_cast<u8>(sat.gloFreq);
        list.push({series, row, value});
        extremes.add(value);
    }

    // The samples of one channel, walked row by row: each epoch feeds every
    // series of its satellites.
    void collectChannel(int channel) {
        const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(channel)];
        const ChannelWalk walk{ch, invertsDoppler(ch)};
        startChannel(ch);
        // Without a known interval every epoch would start a new arc and
        // MP1/MP2 would read exactly 0: such a channel gives no multipath.
        const bool usable = kind != ValueKind::kMultipath || ch.intervalMs > 0;
        const auto& rows = ws.epochIndex.rows();
        const std::size_t epochCount = model::channelEpochCount(ch);
        for (i32 r = first; r < last; ++r) {
            const i32 e = rows[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(channel)];
            if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
            const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
            if (epoch.positionType == model::PositionType::kGap) {
                gapRows.push_back(static_cast<u32>(r));
            } else if (epoch.positionType == model::PositionType::kExcluded) {
                excludedRows.push_back(static_cast<u32>(r));
            } else if (usable) {
                collectEpoch(walk, epoch, r);
            }
        }
    }

    bool invertsDoppler(const model::ChannelRecord& ch) const {
        return type == DT::kDoppler && ws.settings.INVERT_TPS_DOPPLER_CHECK &&
               (ch.sourceType == model::SourceType::kTps || ch.sourceType == model::SourceType::kTpsAnt2 ||
                ch.sourceType == model::SourceType::kTpsAnt3);
    }

    // Fresh series state, and a multipath combination per series.
    void startChannel(const model::ChannelRecord& ch) {
        state.assign(plan.count, SeriesState{});
        list.clear();
        gapRows.clear();
        excludedRows.clear();
        if (kind != ValueKind::kMultipath) return;
        multipath.assign(plan.count, Mpcomb{});
        const std::optional<u64> window = mpcombWindowEpochs(ws.settings.MP_MOVAVER, ch.intervalMs);
        for (Mpcomb& mp : multipath) {
            mp.setGapLimit(ch.intervalMs);
            mp.setIonoThreshold(1.0);
            if (window) mp.setWindow(*window);
        }
    }

    void collectEpoch(const ChannelWalk& walk, const model::EpochRecord& epoch, i32 row) {
        ++stamp;
        for (const model::SatEntry& sat : epoch.satellites()) {
            // Numbers come from files: outside the tables, no series.
            if (sat.system >= kSystemRows || sat.prn >= kSatNumberRows) continue;
            const auto sys = static_cast<std::size_t>(sat.system);
            const i32 prnPos = plan.prnPos[sys][sat.prn];
            if (prnPos < 0) continue;
            // The first entry of a satellite is the one it is found by.
            u32& seen = seenStamp[sys * kSatNumberRows + sat.prn];
            if (seen == stamp) continue;
            seen = stamp;
            if (ctx.rejectsSat(&sat)) continue;
            collectSatellite(walk, epoch, sat, static_cast<int>(sys), prnPos, row);
        }
    }

    // Every series of one satellite in one epoch.
    void collectSatellite(const ChannelWalk& walk, const model::EpochRecord& epoch, const model::SatEntry& sat, int sys,
                          i32 prnPos, i32 row) {
        if (kind == ValueKind::kSatellite) {
            if (const std::optional<f64> v = satSeriesValue(&sat, type, ws.settings))
                store(plan.seriesOf(sys, prnPos, 0), row, *v, sat);
            return;
        }
        const std::vector<u8>& slots = plan.slots[static_cast<std::size_t>(sys)];
        ReferenceSignal reference(sat, plan.refSlot[static_cast<std::size_t>(sys)]);
        for (std::size_t k = 0; k < slots.size(); ++k) {
            collectSignal(walk, epoch, sat, slots[k], reference, plan.seriesOf(sys, prnPos, k), row);
        }
    }

    // One signal series of a satellite: the epoch's sample, when it gives one.
    // (Each step stores its own sample: no optional value is handed through.)
    void collectSignal(const ChannelWalk& walk, const model::EpochRecord& epoch, const model::SatEntry& sat, u8 slot,
                       ReferenceSignal& reference, u32 series, i32 row) {
        switch (kind) {
            case ValueKind::kMultipath: collectMultipath(epoch, sat, slot, reference, series, row); break;
            case ValueKind::kMelbourneWubbena: collectMelbourneWubbena(sat, slot, reference, series, row); break;
            case ValueKind::kCombination: collectCombination(sat, slot, reference, series, row); break;
            case ValueKind::kUbx: {
                if (!signalOf(sat, slot)) break;
                if (const std::optional<f64> v =
                        ubxSignalValue(&epoch, walk.ch.sourceType, type, sat.system, sat.prn, slot))
                    store(series, row, *v, sat);
                break;
            }
            case ValueKind::kMeasurement: collectMeasurement(walk, epoch, sat, slot, series, row); break;
            case ValueKind::kSatellite: break;
        }
    }

    void collectMeasurement(const ChannelWalk& walk, const model::EpochRecord& epoch, const model::SatEntry& sat,
                            u8 slot, u32 series, i32 row) {
        const model::SignalEntry* sig = signalOf(sat, slot);
        if (!sig) return;
        if (const std::optional<f64> v = measurementValue(sig, type, &sat, &epoch, ws.settings))
            store(series, row, walk.invertDoppler ? -*v : *v, sat);
    }

    void collectCombination(const model::SatEntry& sat, u8 slot, ReferenceSignal& reference, u32 series, i32 row) {
        if (slot == reference.slot()) return;
        const model::SignalEntry* sig = signalOf(sat, slot);
        const model::SignalEntry* b = sig ? reference.get() : nullptr;
        if (!b || ctx.rejectsPseudorange(sig)) return;
        if (const std::optional<f64> v =
                combinationValue(sig, b, type, model::SatKey{sat.system, sat.prn, sat.gloFreq}, ws.settings))
            store(series, row, *v, sat);
    }

    void collectMelbourneWubbena(const model::SatEntry& sat, u8 slot, ReferenceSignal& reference, u32 series, i32 row) {
        if (slot == reference.slot()) return;
        const model::SignalEntry* sig = signalOf(sat, slot);
        const model::SignalEntry* b = sig ? reference.get() : nullptr;
        if (!b || ctx.rejectsPseudorange(b)) return;
        const f64 la = model::carrierWavelength(sat, slot);
        const f64 lb = model::carrierWavelength(sat, reference.slot());
        if (la <= 0 || lb <= 0 || !bothMeasured(*sig, *b)) return;
        FrequencyPair pair;
        if (!setFrequencyPairFromWavelengths(pair, la, lb)) return;
        if (const std::optional<f64> v = melbourneWubbena(pair, sig->code, b->code, sig->phase * la, b->phase * lb))
            store(series, row, *v, sat);
    }

    void collectMultipath(const model::EpochRecord& epoch, const model::SatEntry& sat, u8 slot,
                          ReferenceSignal& reference, u32 series, i32 row) {
        // Both carriers must be known: a slot without one (a GLONASS FDMA
        // signal of an unknown frequency number) gives no sample and sets no
        // frequency.
        const u8 ref = reference.slot();
        const f64 lambdaRef = model::carrierWavelength(sat, ref);
        const f64 lambdaSig = model::carrierWavelength(sat, slot);
        if (lambdaRef <= 0 || lambdaSig <= 0) return;
        if (!setMultipathCarriers(series, slot, ref, lambdaRef, lambdaSig) || slot == ref) return;
        const model::SignalEntry* sig = signalOf(sat, slot);
        if (!sig) return;
        const model::SignalEntry* b = reference.get();
        if (!b || ctx.rejectsPseudorange(b) || !bothMeasured(*sig, *b)) return;
        const std::optional<MpcombResult> res = multipath[series].addEpoch(
            epoch.time.msOfDay, b->code, b->phase * lambdaRef, sig->code, sig->phase * lambdaSig);
        if (!res) return;
        store(series, row, multipathOutput(state[series], *res), sat);
    }

    // The series' carriers, set at its first usable epoch; false while they are not.
    bool setMultipathCarriers(u32 series, u8 slot, u8 ref, f64 lambdaRef, f64 lambdaSig) {
        SeriesState& st = state[series];
        if (st.frequenciesSet) return true;
        const f64 fRef = kSpeedOfLight / lambdaRef;
        const f64 fSig = kSpeedOfLight / lambdaSig;
        if (slot == ref || !isCarrierPair(fRef, fSig)) return false;
        multipath[series].setF1(fRef);
        multipath[series].setF2(fSig);
        st.frequenciesSet = true;
        return true;
    }

    // MP1, MP2 or one of the two jump counters.
    f64 multipathOutput(SeriesState& st, const MpcombResult& res) const {
        switch (type) {
            case DT::kMp1: return res.mp1;
            case DT::kMp2: return res.mp2;
            case DT::kMpIonoSlips:
                if (res.flags & MpcombFlags::kIonoRate) ++st.ionoJumps;
                return st.ionoJumps;
            default:
                if (res.flags & MpcombFlags::kMelbourneWubbena) ++st.mwJumps;
                return st.mwJumps;
        }
    }
};

// Creates the channel's empty records in the order of the series, each
// sized for its samples; recordOf maps a series to its record (-1 none).
void createRecords(PanelStats& stats, int channel, const SeriesPlan& plan, std::span<const Collector> walks,
                   std::vector<i32>& recordOf) {
    recordOf.assign(plan.count, -1);
    plan.forEachSeries([&](int sys, std::size_t p, std::size_t k, u32 series) {
        u32 samples = 0;
        std::optional<u8> keyByte;  // of the series' first sample
        for (const Collector& w : walks) {
            const SeriesState& st = w.state[series];
            if (st.samples > 0 && !keyByte) keyByte = st.satKeyByte;
            samples += st.samples;
        }
        if (samples == 0) return;
        const auto s = static_cast<std::size_t>(sys);
        PanelRecordKeys keys;
        keys.satKey = {static_cast<u8>(sys), plan.prns[s][p], *keyByte};
        keys.slot = plan.slotOf(sys, k);
        keys.secondSlot = plan.twoSignal ? plan.refSlot[s] : 0;
        if (!stats.appendRecord(channel, keys)) return;
        const std::span<PanelStatRecord> records = stats.records(channel);
        recordOf[series] = static_cast<i32>(records.size() - 1);
        records.back().samples.reserve(samples);
    });
}

// Records in the order of the series, each with its samples in row order
// (the walks cover consecutive parts of the range).
void storeRecords(PanelStats& stats, int channel, const SeriesPlan& plan, std::span<Collector> walks,
                  std::vector<i32>& recordOf) {
    createRecords(stats, channel, plan, walks, recordOf);
    fillSeriesRecords(stats.records(channel), recordOf, walks);
}

// What the steps of one drawing of an area share.
struct SeriesPass : AreaPass {
    ValueKind kind;
    RowRange range;
    SeriesPlan plan;
    std::array<std::vector<i32>, kChannelCount> recordsOfChannel;
    MinMax extremes;

    SeriesPass(const AreaContext& c, AreaOutput& o) : AreaPass(c, o), kind(valueKindOf(type)) {}
};

// Empty records, the frame, the range of rows and the series plan.
void startPass(SeriesPass& pass) {
    pass.range = startSeriesArea(pass.ctx, pass.out);
    makePlan(pass.plan, pass.selection(), pass.kind);
}

// The walks of the range: one, for multipath whose series need their epochs
// in order; else the rows split between up to four threads.
std::vector<Collector> makeWalks(SeriesPass& pass) {
    const unsigned walkCount =
        pass.kind == ValueKind::kMultipath ? 1 : seriesWalkCount(pass.range.count, pass.ctx.pool);
    return makeSeriesWalks<Collector>(pass.out.walkSamples, pass.range, walkCount, pass.ctx, pass.ws, pass.plan,
                                      pass.type, pass.kind);
}

// Collect step: every shown channel's samples into the area's records, the
// gap and excluded rows into the redraw's lists, and the extremes.
void collectSeries(SeriesPass& pass) {
    std::vector<Collector> walks = makeWalks(pass);
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c) || pass.plan.count == 0) continue;
        runSeriesWalks(pass.ctx.pool, walks, [c](Collector& w) { w.collectChannel(c); });
        for (const Collector& w : walks) {
            if (pass.out.events.collectGap)
                for (u32 r : w.gapRows) pass.out.events.addGapRow(r);
            for (u32 r : w.excludedRows) pass.out.events.addExcludedRow(r);
        }
        storeRecords(pass.stats(), c, pass.plan, walks, pass.recordsOfChannel[static_cast<std::size_t>(c)]);
    }
    endSeriesWalks(pass.out.walkSamples, walks, pass.extremes);
}

// Scale step: the statistics and the series maths, then the extremes the
// value axis is fitted to. Without series maths the statistics are not read
// while drawing: they are computed in the returned task beside it.
BesideTask scaleSeries(SeriesPass& pass) {
    const bool withMath = panelHasMath(pass.maths());
    if (withMath) {
        computePanelStatistics(pass.stats(), pass.inputs);
        applyPanelMath(pass.ctx, pass.stats(), pass.extremes);
    }
    MinMax& e = pass.extremes;
    if (!e.empty() && std::fabs(e.maximum - e.minimum) <= 5e-4) {
        e.maximum += 1;
        e.minimum -= 1;
    }
    if (withMath) return {};
    return BesideTask(pass.ctx.pool,
                      [&stats = pass.stats(), inputs = pass.inputs] { computePanelStatistics(stats, inputs); });
}

// Every series of the collecting order per drawn channel, with its colour,
// record (null when it has none) and slot code; then an end-of-channel call
// with colour kChannelCount.
template <class F>
void forEachDrawnSeries(const SeriesPass& pass, F&& f) {
    const bool delta = pass.maths().deltaPlot != 0;
    for (int c = 0; c < pass.inputs; ++c) {
        const auto ch = static_cast<std::size_t>(c);
        if (!pass.shown(c) || (delta && c == pass.maths().deltaRefChannel)) continue;
        const std::vector<i32>& recordOfSeries = pass.recordsOfChannel[ch];
        const std::span<const PanelStatRecord> records = pass.stats().records(c);
        u32 colourCounter = 0;
        pass.plan.forEachSeries([&](int sys, std::size_t, std::size_t k, u32 series) {
            // A single input gives each series the next colour.
            const std::size_t colour = pass.inputs > 1 ? ch : colourCounter++ % kChannelCount;
            const PanelStatRecord* rec =
                sys != model::kSysNone ? seriesRecord(records, recordOfSeries, series) : nullptr;
            f(c, colour, rec, pass.plan.slotCodeOf(sys, k));
        });
        f(c, kChannelCount, nullptr, 0);  // end of the channel
    }
}

// Register step: every drawn sample into the area's point registry, in the
// returned task while the canvas paints.
BesideTask registerSeries(const SeriesPass& pass, const PointMapper& pointOf) {
    return registerSeriesPoints(
        pass.ctx.pool, pass.out.registry, pass.ctx.firstRow, pointOf, [&pass](const auto& sink) {
            forEachDrawnSeries(pass, [&](int c, std::size_t, const PanelStatRecord* rec, u16 slotCode) {
                if (rec) sink(c, *rec, nullptr, slotCode);
            });
        });
}

// Paint step of the series by the point-and-line rule, each with its lines
// in pen B under its dots in pen A, in the collecting order per shown
// channel; each channel ends with the stock white pen and brush.
void paintSeries(const SeriesPass& pass, const PointMapper& pointOf, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    std::vector<ScreenPoint> points;  // the drawn points of one series, reused
    forEachDrawnSeries(pass, [&](int, std::size_t colour, const PanelStatRecord* rec, u16) {
        if (colour == kChannelCount) {
            dc.selectPen(platform::kWhitePen);
            dc.selectBrush(platform::kWhiteBrush);
            return;
        }
        if (!rec) return;
        PointLinePainter painter(dc,
                                 {.brush = gdi.channelBrushes[colour],
                                  .dotPen = gdi.channelPensA[colour],
                                  .linePen = gdi.channelPensB[colour],
                                  .order = PointLineOrder::kLinesFirst},
                                 &points);
        for (const PanelSample& smp : rec->samples)
            if (smp.row != kRemovedRow) painter.add(pointOf(smp));
        painter.finish();
    });
}

// The value axis of the extremes; none without a sample, or when no axis fits.
std::optional<AxisScale> valueAxis(const SeriesPass& pass) {
    if (pass.extremes.empty()) return std::nullopt;
    AxisScale axis{pass.extremes.maximum, pass.extremes.minimum};
    if (!niceAxisStep(&axis)) return std::nullopt;
    return axis;
}

}  // namespace

void drawSatSeries(const AreaContext& ctx, AreaOutput& out) {
    SeriesPass pass(ctx, out);
    startPass(pass);
    collectSeries(pass);
    const BesideTask statistics = scaleSeries(pass);
    platform::Canvas* dc = ctx.canvas;
    if (!dc) {
        out.events.collectGap = false;
        return;
    }
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    seriesSuffix(title, &pass.maths());
    // An area without a sample keeps its frame and grid but has no value
    // axis; one whose axis does not fit draws its title and legend only.
    const std::optional<AxisScale> axis = valueAxis(pass);
    if (!axis && !pass.extremes.empty()) {
        paintTitleAndLegend(ctx, out.frame, title);
        return;
    }
    paintGrid(ctx, out.frame);
    if (axis) {
        const PointMapper pointOf(out.frame, pass.range, *axis);
        const BesideTask registration = registerSeries(pass, pointOf);
        paintSeries(pass, pointOf, *dc);
    }
    paintSeriesTexts(ctx, out, pass.range.first, pass.range.count, axis ? &*axis : nullptr, title);
    out.events.collectGap = false;
}

}  // namespace plot
