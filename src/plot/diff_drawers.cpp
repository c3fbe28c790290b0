#include "plot/diff_drawers.h"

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
#include "plot/area_pass.h"
#include "plot/colorref.h"
#include "plot/data_type_labels.h"
#include "plot/diff_combiner.h"
#include "plot/panel_math.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"
#include "plot/sample_blocks.h"
#include "plot/sat_observables.h"
#include "plot/sat_series_values.h"
#include "plot/series_steps.h"

namespace plot {

namespace {

constexpr std::array<u32, kDiffColourCount> kColorRefs = {
    0xff8000, 0x307b19, 0x0addec, 0x002e7b, 0xbd8187, 0x00a0ab, 0xff0000, 0xe22b8a, 0x2a2aa5,
    0xa09e5f, 0x507fff, 0xed9564, 0x3c14dc, 0x2f6b55, 0x008cff, 0x8fbc8f, 0xd1ce00, 0x00d7ff,
    0x20a5da, 0x9afa00, 0xcbc0ff, 0xdda0dd, 0xe6e0b0, 0x7fff00, 0xb48246, 0x8cb4d2, 0x4763ff,
    0xd0e040, 0xee82ee, 0xb3def5, 0xcbc0ff, 0xdda0dd, 0xe6e0b0, 0x998877, 0xdec4b0,
};

constexpr std::array<platform::Rgb, kDiffColourCount> convertColours() {
    std::array<platform::Rgb, kDiffColourCount> out{};
    for (std::size_t i = 0; i < kDiffColourCount; ++i) out[i] = colourOfColorref(kColorRefs[i]);
    return out;
}

}  // namespace

const std::array<platform::Rgb, kDiffColourCount> kDiffSeriesColours = convertColours();

namespace {

namespace DT = model::DataType;
using model::kSpeedOfLight;

// GPS and GLONASS "1P" and "1W", whose Dopplers come from "1C".
constexpr u8 kSlot1C = 1;
constexpr u8 kSlot1P = 5;
constexpr u8 kSlot1W = 6;
// L2 signals whose zero Doppler is replaced by "2W"'s, else "2P"'s.
constexpr u8 kSlot2D = 19;
constexpr u8 kSlot2P = 22;
constexpr u8 kSlot2W = 23;
constexpr u8 kSlot2Y = 24;
constexpr u8 kSlot2N = 26;

// The series of one channel in drawing order: system, selected PRN (pairs
// l < m for double differences), selected slot.
struct DiffPlan {
    bool pairs = false;
    std::array<std::vector<u8>, kSystemRows> prns;
    std::array<std::array<i32, kSatNumberRows>, kSystemRows> prnPos{};  // -1 not selected
    std::array<std::vector<u8>, kSystemRows> slots;
    std::array<u32, kSystemRows> firstSeries{};
    u32 count = 0;

    std::size_t prnCount(int sys) const { return prns[static_cast<std::size_t>(sys)].size(); }
    std::size_t slotCount(int sys) const { return slots[static_cast<std::size_t>(sys)].size(); }
    u32 satSeries(int sys, std::size_t p, std::size_t k) const {
        return firstSeries[static_cast<std::size_t>(sys)] + static_cast<u32>(p * slotCount(sys) + k);
    }
    // Pairs p < q numbered in the order p, then q.
    u32 pairSeries(int sys, std::size_t p, std::size_t q, std::size_t k) const {
        const std::size_t n = prnCount(sys);
        const std::size_t pair = p * n - p * (p + 1) / 2 + (q - p - 1);
        return firstSeries[static_cast<std::size_t>(sys)] + static_cast<u32>(pair * slotCount(sys) + k);
    }
    std::size_t seriesPerSlot(int sys) const {
        const std::size_t n = prnCount(sys);
        return pairs ? n * (n - (n > 0 ? 1 : 0)) / 2 : n;
    }
    // f(system, p, q, k, series) in drawing order; q is p for single differences.
    template <class F>
    void forEachSeries(F&& f) const {
        for (int sys = 0; sys < kSystemRows; ++sys) {
            const std::size_t n = prnCount(sys);
            for (std::size_t p = 0; p < n; ++p) {
                for (std::size_t q = pairs ? p + 1 : p; q < (pairs ? n : p + 1); ++q)
                    for (std::size_t k = 0; k < slotCount(sys); ++k)
                        f(sys, p, q, k, pairs ? pairSeries(sys, p, q, k) : satSeries(sys, p, k));
            }
        }
    }
};

void makePlan(DiffPlan& plan, const SatSigSelection& sel, bool pairs) {
    plan.pairs = pairs;
    u32 series = 0;
    for (int sys = 0; sys < kSystemRows; ++sys) {
        const auto s = static_cast<std::size_t>(sys);
        plan.prnPos[s].fill(-1);
        for (int prn = 1; prn < kSatNumberRows; ++prn) {
            if (!sel.satSelected(sys, prn)) continue;
            plan.prnPos[s][static_cast<std::size_t>(prn)] = static_cast<i32>(plan.prns[s].size());
            plan.prns[s].push_back(static_cast<u8>(prn));
        }
        for (int slot = 1; slot < kSlotRows; ++slot)
            if (sel.signalSelected(sys, slot)) plan.slots[s].push_back(static_cast<u8>(slot));
        plan.firstSeries[s] = series;
        series += static_cast<u32>(plan.seriesPerSlot(sys) * plan.slots[s].size());
    }
    plan.count = series;
}

// The selected satellites of one epoch by system and PRN position, each the
// epoch's first entry of its number; found in constant time.
class SatLookup {
public:
    explicit SatLookup(const DiffPlan& plan)
        : plan_(plan), sats_(static_cast<std::size_t>(kSystemRows) * kSatNumberRows) {}
    void fill(const model::EpochRecord& epoch) {
        ++stamp_;
        for (const model::SatEntry& sat : epoch.satellites()) {
            if (sat.system >= kSystemRows || sat.prn == 0 || sat.prn >= kSatNumberRows) continue;
            const i32 p = plan_.prnPos[sat.system][sat.prn];
            if (p < 0) continue;
            Entry& e = sats_[static_cast<std::size_t>(sat.system) * kSatNumberRows + static_cast<std::size_t>(p)];
            if (e.stamp == stamp_) continue;
            e = {stamp_, &sat};
        }
    }
    const model::SatEntry* get(int sys, std::size_t p) const {
        const Entry& e = sats_[static_cast<std::size_t>(sys) * kSatNumberRows + p];
        return e.stamp == stamp_ ? e.sat : nullptr;
    }

private:
    struct Entry {
        u32 stamp = 0;
        const model::SatEntry* sat = nullptr;
    };
    const DiffPlan& plan_;
    std::vector<Entry> sats_;
    u32 stamp_ = 0;
};

// One receiver's satellite on the double difference's signal.
struct Leg {
    f64 phaseTime = 0;  // s
    f64 doppler = 0;
    f64 code = 0;
};

// A satellite that both receivers see usably on the signal, this epoch.
struct ReadySat {
    std::size_t pos = 0;
    f64 wavelength = 0;
    Leg ref;
    Leg other;
    i8 keyByte = 0;
};

// The Doppler a double difference takes for a signal: "1P" and "1W" of GPS
// and GLONASS take "1C"'s; a zero L2 Doppler takes "2W"'s, else "2P"'s.
std::optional<f64> dopplerFor(const model::SatEntry& sat, const model::SignalEntry& sig, u8 slot) {
    if ((sat.system == model::kSysGps || sat.system == model::kSysGlonass) && (slot == kSlot1P || slot == kSlot1W)) {
        const model::SignalEntry* c = signalOf(sat, kSlot1C);
        if (!c) return std::nullopt;
        return c->doppler;
    }
    const bool l2 = (slot >= kSlot2D && slot <= kSlot2P) || (slot >= kSlot2Y && slot <= kSlot2N);
    if (!l2 || sig.doppler != 0) return sig.doppler;
    if (const model::SignalEntry* w = signalOf(sat, kSlot2W)) return w->doppler;
    if (const model::SignalEntry* p = signalOf(sat, kSlot2P)) return p->doppler;
    return std::nullopt;
}

// Receiver clock of an epoch in seconds.
f64 receiverClock(const model::EpochRecord& epoch, bool calcClockOnly) {
    f64 ms = epoch.clockOffsetMs;
    if (calcClockOnly && (epoch.flags & model::EpochFlags::kClockOffset) == 0) ms = 0;
    wrapClockOffsetMs(&ms);
    return ms / 1000.0;
}

bool invertsDoppler(const model::ChannelRecord& ch, const model::GeneralSettings& s) {
    return s.INVERT_TPS_DOPPLER_CHECK &&
           (ch.sourceType == model::SourceType::kTps || ch.sourceType == model::SourceType::kTpsAnt2 ||
            ch.sourceType == model::SourceType::kTpsAnt3);
}

struct SeriesState {
    u32 samples = 0;
    u8 keyByte = 0;  // GLONASS frequency numbers of the first sample
    u8 secondKeyByte = 0;
};

// The two epochs of a row, and what the walk takes from each receiver.
struct EpochPair {
    const model::EpochRecord& ref;
    const model::EpochRecord& other;
    f64 refClock = 0;
    f64 otherClock = 0;
};

// One walk over a part of the range's rows for one channel against the
// reference. Walks of one channel run side by side on the pool; their samples
// go together in row order afterwards.
struct DiffWalk {
    const AreaContext& ctx;
    const model::Workspace& ws;
    const DiffPlan& plan;
    i32 type;
    i32 first;
    i32 last;
    SampleBlockList list;
    MinMax extremes;
    std::vector<SeriesState> state;
    SatLookup refSats;
    SatLookup otherSats;
    std::vector<ReadySat> ready;
    DiffCombiner combiner;
    bool invertRef = false;
    bool invertOther = false;

    DiffWalk(const AreaContext& c, const model::Workspace& w, const DiffPlan& p, i32 t, i32 f, i32 l,
             SampleBlockList&& samples)
        : ctx(c), ws(w), plan(p), type(t), first(f), last(l), list(std::move(samples)), refSats(p), otherSats(p) {
        // The combination keeps nothing from epoch to epoch: one serves every series.
        DiffFlags flags;
        combiner.init(makeDiffFlags(flags), 0, 0);
        combiner.setKeepWholeCycles(ws.settings.PDB_CHECK);
        combiner.setRangeBiasTerm(ws.settings.PHASEDD_GLOBIAS_CHECK ? 0 : 1);
    }

    void store(u32 series, i32 row, f64 value, i8 keyByte, i8 secondKeyByte) {
        if (!std::isfinite(value)) return;
        SeriesState& st = state[series];
        if (st.samples++ == 0) {
            st.keyByte = static_cast<u8>(keyByte);
            st.secondKeyByte = static_cast<u8>(secondKeyByte);
        }
        list.push({series, row, value});
        extremes.add(value);
    }

    // The epoch of a row, when the channel has a usable one.
    static const model::EpochRecord* usableEpoch(const model::ChannelRecord& ch, i32 e) {
        if (e < 0 || static_cast<std::size_t>(e) >= model::channelEpochCount(ch)) return nullptr;
        const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
        if (epoch.positionType == model::PositionType::kGap || epoch.positionType == model::PositionType::kExcluded)
            return nullptr;
        return &epoch;
    }

    void collectChannel(int refChannel, int channel) {
        const model::ChannelRecord& chR = ws.channels[static_cast<std::size_t>(refChannel)];
        const model::ChannelRecord& chJ = ws.channels[static_cast<std::size_t>(channel)];
        state.assign(plan.count, SeriesState{});
        list.clear();
        invertRef = invertsDoppler(chR, ws.settings);
        invertOther = invertsDoppler(chJ, ws.settings);
        const bool calcClock = ws.settings.USE_CALC_CLOCK_CHECK != 0;
        const auto& rows = ws.epochIndex.rows();
        for (i32 r = first; r < last; ++r) {
            const auto& row = rows[static_cast<std::size_t>(r)];
            const model::EpochRecord* eR = usableEpoch(chR, row.epoch[static_cast<std::size_t>(refChannel)]);
            const model::EpochRecord* eJ =
                eR ? usableEpoch(chJ, row.epoch[static_cast<std::size_t>(channel)]) : nullptr;
            if (!eJ) continue;
            refSats.fill(*eR);
            otherSats.fill(*eJ);
            if (plan.pairs) {
                collectDoubleRow(EpochPair{*eR, *eJ, receiverClock(*eR, calcClock), receiverClock(*eJ, calcClock)}, r);
            } else {
                collectSingleRow(*eR, *eJ, r);
            }
        }
    }

    // Single differences: every selected satellite both receivers see.
    void collectSingleRow(const model::EpochRecord& eR, const model::EpochRecord& eJ, i32 row) {
        for (int sys = 0; sys < kSystemRows; ++sys) {
            for (std::size_t p = 0; p < plan.prnCount(sys); ++p) {
                const model::SatEntry* a = refSats.get(sys, p);
                const model::SatEntry* b = a ? otherSats.get(sys, p) : nullptr;
                if (!b || ctx.rejectsSat(a) || ctx.rejectsSat(b)) continue;
                const std::vector<u8>& slots = plan.slots[static_cast<std::size_t>(sys)];
                for (std::size_t k = 0; k < slots.size(); ++k) {
                    const model::SignalEntry* sa = signalOf(*a, slots[k]);
                    const model::SignalEntry* sb = sa ? signalOf(*b, slots[k]) : nullptr;
                    if (!sb) continue;
                    if (const std::optional<f64> v = singleDiff(eR, *a, *sa, eJ, *b, *sb, slots[k]))
                        store(plan.satSeries(sys, p, k), row, *v, b->gloFreq, 0);
                }
            }
        }
    }

    // Raw differences are reference minus channel, clock-steered ones channel
    // minus reference; phases keep their fraction of a cycle unless whole
    // cycles are asked for.
    std::optional<f64> singleDiff(const model::EpochRecord& eR, const model::SatEntry& a, const model::SignalEntry& sa,
                                  const model::EpochRecord& eJ, const model::SatEntry& b, const model::SignalEntry& sb,
                                  u8 slot) const {
        const bool phase = type == DT::kRawPhaseSingleDiff || type == DT::kClkSteeredPhaseSingleDiff;
        if (phase ? !(measured(sa.phase) && measured(sb.phase)) : !(measured(sa.code) && measured(sb.code)))
            return std::nullopt;
        f64 value = 0;
        if (type == DT::kRawPhaseSingleDiff) {
            value = sa.phase - sb.phase;
        } else if (type == DT::kRawCodeSingleDiff) {
            value = sa.code - sb.code;
        } else {
            f64 vr = 0;
            f64 vj = 0;
            const auto steered = phase ? steeredPhase : steeredCode;
            if (!steered(&eJ, &b, &sb, slot, &vj) || !steered(&eR, &a, &sa, slot, &vr)) return std::nullopt;
            value = vj - vr;
        }
        if (phase && ws.settings.PDB_CHECK == 0) value = fractionalCycle(value);
        return value;
    }

    // Double differences: the satellites both receivers see usably on each
    // selected signal, then every pair of them.
    void collectDoubleRow(const EpochPair& ep, i32 row) {
        for (int sys = 0; sys < kSystemRows; ++sys) {
            if (plan.prnCount(sys) < 2) continue;
            const std::vector<u8>& slots = plan.slots[static_cast<std::size_t>(sys)];
            for (std::size_t k = 0; k < slots.size(); ++k) {
                findReady(sys, slots[k]);
                for (std::size_t x = 0; x < ready.size(); ++x)
                    for (std::size_t y = x + 1; y < ready.size(); ++y) storePair(ep, sys, k, ready[x], ready[y], row);
            }
        }
    }

    void findReady(int sys, u8 slot) {
        ready.clear();
        for (std::size_t p = 0; p < plan.prnCount(sys); ++p) {
            const model::SatEntry* a = refSats.get(sys, p);
            const model::SatEntry* b = a ? otherSats.get(sys, p) : nullptr;
            if (!b || ctx.rejectsSat(a) || ctx.rejectsSat(b)) continue;
            // Without a known carrier (a GLONASS slot of unknown frequency
            // number) the phase has no length: no sample.
            const f64 wavelength = model::carrierWavelength(*b, slot);
            if (!(wavelength > 0)) continue;
            ReadySat s{p, wavelength, {}, {}, b->gloFreq};
            if (!legOf(*a, slot, wavelength, invertRef, s.ref) || !legOf(*b, slot, wavelength, invertOther, s.other))
                continue;
            ready.push_back(s);
        }
    }

    // The signal of one receiver's satellite, when usable.
    bool legOf(const model::SatEntry& sat, u8 slot, f64 wavelength, bool invert, Leg& out) const {
        const model::SignalEntry* sig = signalOf(sat, slot);
        if (!sig || ctx.rejectsPseudorange(sig) || !measured(sig->code) || !measured(sig->phase)) return false;
        const std::optional<f64> doppler = dopplerFor(sat, *sig, slot);
        if (!doppler) return false;
        out = {sig->phase * wavelength / kSpeedOfLight, invert ? -*doppler : *doppler, sig->code};
        return true;
    }

    // Satellites l < m of the series, differenced (m) - (l).
    void storePair(const EpochPair& ep, int sys, std::size_t k, const ReadySat& l, const ReadySat& m, i32 row) {
        const DiffInput a{m.ref.phaseTime, m.ref.doppler, m.ref.code,   m.wavelength, l.ref.phaseTime,
                          l.ref.doppler,   l.ref.code,    l.wavelength, ep.refClock};
        const DiffInput b{m.other.phaseTime, m.other.doppler, m.other.code, m.wavelength, l.other.phaseTime,
                          l.other.doppler,   l.other.code,    l.wavelength, ep.otherClock};
        combiner.setFrequencies(kSpeedOfLight / m.wavelength, kSpeedOfLight / l.wavelength);
        const std::optional<f64> v = type == DT::kPhaseDoubleDiff ? combiner.phaseDiff(a, b) : combiner.codeDiff(a, b);
        if (v) store(plan.pairSeries(sys, l.pos, m.pos, k), row, *v, l.keyByte, m.keyByte);
    }
};

// What the steps of one drawing of an area share.
struct DiffPass : AreaPass {
    int reference = -1;  // the first shown channel
    RowRange range;
    DiffPlan plan;
    std::array<std::vector<i32>, kChannelCount> recordsOfChannel;  // per series: record or -1
    MinMax extremes;

    using AreaPass::AreaPass;
};

// Empty records, the frame, the range of rows, the reference and the series.
void startPass(DiffPass& pass, bool pairs) {
    pass.range = startSeriesArea(pass.ctx, pass.out);
    for (int c = 0; c < pass.inputs && pass.reference < 0; ++c)
        if (pass.shown(c)) pass.reference = c;
    makePlan(pass.plan, pass.selection(), pairs);
}

// The channel's records in the order of the series, each with its samples
// in row order (the walks cover consecutive parts of the range).
void storeRecords(DiffPass& pass, int channel, std::span<DiffWalk> walks) {
    std::vector<i32>& recordOf = pass.recordsOfChannel[static_cast<std::size_t>(channel)];
    recordOf.assign(pass.plan.count, -1);
    PanelStats& stats = pass.stats();
    pass.plan.forEachSeries([&](int sys, std::size_t p, std::size_t q, std::size_t k, u32 series) {
        u32 samples = 0;
        const SeriesState* firstState = nullptr;
        for (const DiffWalk& w : walks) {
            if (w.state[series].samples > 0 && !firstState) firstState = &w.state[series];
            samples += w.state[series].samples;
        }
        if (samples == 0) return;
        const auto s = static_cast<std::size_t>(sys);
        PanelRecordKeys keys;
        keys.satKey = {static_cast<u8>(sys), pass.plan.prns[s][p], firstState->keyByte};
        if (pass.plan.pairs)
            keys.secondSatKey = {static_cast<u8>(sys), pass.plan.prns[s][q], firstState->secondKeyByte};
        keys.slot = pass.plan.slots[s][k];
        if (!stats.appendRecord(channel, keys)) return;
        recordOf[series] = static_cast<i32>(stats.records(channel).size() - 1);
        stats.records(channel).back().samples.reserve(samples);
    });
    fillSeriesRecords(stats.records(channel), recordOf, walks);
}

// Collect step: every shown channel but the reference, against it.
void collectDiffs(DiffPass& pass) {
    if (pass.reference < 0 || pass.plan.count == 0) return;
    std::vector<DiffWalk> walks =
        makeSeriesWalks<DiffWalk>(pass.out.walkSamples, pass.range, seriesWalkCount(pass.range.count, pass.ctx.pool),
                                  pass.ctx, pass.ws, pass.plan, pass.type);
    for (int c = pass.reference + 1; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        runSeriesWalks(pass.ctx.pool, walks, [c, ref = pass.reference](DiffWalk& w) { w.collectChannel(ref, c); });
        storeRecords(pass, c, walks);
    }
    endSeriesWalks(pass.out.walkSamples, walks, pass.extremes);
}

// Scale step: statistics and series maths, then the extremes the axis
// spans; a flat series gets 1 above and below.
void scaleDiffs(DiffPass& pass) {
    computePanelStatistics(pass.stats(), pass.inputs);
    applyPanelMath(pass.ctx, pass.stats(), pass.extremes);
    MinMax& e = pass.extremes;
    if (!e.empty() && std::fabs(e.maximum - e.minimum) < 5e-4) {
        e.maximum += 1;
        e.minimum -= 1;
    }
}

// Every series of every drawn channel in drawing order with its colour and
// record (null when it has none); an end-of-channel call with a null record
// and `end` set. The reference has no records but takes its colours; the
// delta plot's reference channel takes its colours and is not drawn.
template <class F>
void forEachDrawnSeries(const DiffPass& pass, F&& f) {
    const bool delta = pass.maths().deltaPlot != 0;
    std::size_t colour = 0;
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        const bool drawn = !(delta && c == pass.maths().deltaRefChannel);
        const std::vector<i32>& recordOf = pass.recordsOfChannel[static_cast<std::size_t>(c)];
        const std::span<const PanelStatRecord> records = pass.stats().records(c);
        pass.plan.forEachSeries([&](int, std::size_t, std::size_t, std::size_t, u32 series) {
            const std::size_t mine = colour;
            colour = (colour + 1) % kDiffColourCount;
            if (!drawn) return;
            f(c, mine, seriesRecord(records, recordOf, series), false);
        });
        if (drawn) f(c, std::size_t{0}, nullptr, true);
    }
}

// Register step: every drawn sample into the point registry with both
// satellites of a double difference and the slot, in the returned task.
BesideTask registerDiffs(const DiffPass& pass, const PointMapper& pointOf) {
    return registerSeriesPoints(pass.ctx.pool, pass.out.registry, pass.ctx.firstRow, pointOf,
                                [&pass](const auto& sink) {
                                    forEachDrawnSeries(pass, [&](int c, std::size_t, const PanelStatRecord* rec, bool) {
                                        if (rec)
                                            sink(c, *rec, pass.plan.pairs ? &rec->secondSatKey : nullptr, rec->slot);
                                    });
                                });
}

// One series by the point-and-line rule, lines and dots in its colour.
void paintOneSeries(platform::Canvas& dc, const PanelStatRecord& rec, const PointMapper& pointOf, platform::Rgb rgb) {
    const platform::Pen pen{platform::PenStyle::Solid, 1, rgb};
    PointLinePainter painter(dc, {platform::Brush{false, rgb}, pen, pen});
    for (const PanelSample& smp : rec.samples)
        if (smp.row != kRemovedRow) painter.add(pointOf(smp));
}

// Paint step of the series, each in its colour; every channel ends with
// the stock white pen and brush.
void paintDiffs(const DiffPass& pass, const PointMapper& pointOf, platform::Canvas& dc) {
    forEachDrawnSeries(pass, [&](int, std::size_t colour, const PanelStatRecord* rec, bool end) {
        if (end) {
            dc.selectPen(platform::kWhitePen);
            dc.selectBrush(platform::kWhiteBrush);
            return;
        }
        if (rec) paintOneSeries(dc, *rec, pointOf, kDiffSeriesColours[colour]);
    });
}

// The value axis exactly over the data in nine steps; none without a sample.
std::optional<AxisScale> exactAxis(const DiffPass& pass) {
    const MinMax& e = pass.extremes;
    if (e.empty() || !std::isfinite(e.maximum) || !std::isfinite(e.minimum)) return std::nullopt;
    return AxisScale{e.maximum, e.minimum, e.maximum, e.minimum, std::fabs(e.maximum - e.minimum) / 9};
}

// Paint and register: grid, series, epoch axis, value labels, caption and
// last the title with the legend. An area without a sample draws no axis.
void paintArea(DiffPass& pass, platform::Canvas& dc) {
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    seriesSuffix(title, &pass.maths());
    const std::optional<AxisScale> axis = exactAxis(pass);
    paintGrid(pass.ctx, pass.frame());
    if (axis) {
        const PointMapper pointOf(pass.frame(), pass.range, *axis);
        const BesideTask registration = registerDiffs(pass, pointOf);
        paintDiffs(pass, pointOf, dc);
    }
    paintSeriesTexts(pass.ctx, pass.out, pass.range.first, pass.range.count, axis ? &*axis : nullptr, title);
}

void drawDiffs(const AreaContext& ctx, AreaOutput& out, bool pairs) {
    DiffPass pass(ctx, out);
    startPass(pass, pairs);
    collectDiffs(pass);
    scaleDiffs(pass);
    if (platform::Canvas* dc = ctx.canvas) {
        if (pairs && !dataTypeIsKind(pass.type, model::PlotKind::kDoubleDifference)) {
            std::string title;
            dataTypeLabel(pass.type, title, pass.ws.settings);
            paintTitleAndLegend(ctx, out.frame, title);
        } else {
            paintArea(pass, *dc);
        }
    }
    out.events.collectGap = false;
}

}  // namespace

void drawSingleDiffs(const AreaContext& ctx, AreaOutput& out) { drawDiffs(ctx, out, false); }

void drawDoubleDiffs(const AreaContext& ctx, AreaOutput& out) { drawDiffs(ctx, out, true); }

}  // namespace plot
