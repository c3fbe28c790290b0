#include "reports/data_export.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/replacing_file.h"
#include "plot/plot_engine.h"
#include "plot/sat_observables.h"
#include "reports/page_text.h"

namespace reports {

namespace {

using model::ChannelRecord;
using model::EpochRecord;
using model::f64;
using model::i32;
using model::SatEntry;
using model::SignalEntry;
using model::u8;
using platform::MessageIcon;

// Codes (m) and phases (cycles) below this magnitude count as not measured.
constexpr f64 kMeasuredThreshold = 0.5;

// A text file written in large blocks beside its name and renamed over it
// at the end: a failure keeps an older file whole and leaves no partial one.
class ExportFile {
public:
    explicit ExportFile(const std::string& path) : file_(path) {}

    bool opened() const { return !file_.failed(); }
    // Why the file could not be made.
    const std::string& error() const { return file_.error(); }
    // Where the lines go; written out now and then.
    std::string& text() { return text_; }
    void flushIfFull() {
        if (text_.size() >= kBlockBytes) flush();
    }
    // None when everything reached the file, else the reason.
    std::optional<std::string> close() {
        flush();
        return file_.commit();
    }

private:
    static constexpr std::size_t kBlockBytes = 1 << 20;
    void flush() {
        file_.write(text_);
        text_.clear();
    }

    platform::ReplacingFile file_;
    std::string text_;
};

void openFailed(const std::string& reason) {
    platform::showMessage(std::string(kExportOpenError) + "\n" + reason, "Error", MessageIcon::Stop);
}

// Ends an export: its completion, or the write failure.
void finish(ExportFile& file, std::string_view completed) {
    if (const std::optional<std::string> failure = file.close()) {
        openFailed(*failure);
    } else {
        platform::showMessage(completed, "Info", MessageIcon::Information);
    }
}

}  // namespace

// ---- Plain export ------------------------------------------------------------------

void exportPlotData(const plot::PlotEngine& engine, const std::string& path) {
    ExportFile file(path);
    if (!file.opened()) {
        openFailed(file.error());
        return;
    }
    if (engine.workspace != nullptr) {
        const model::Workspace& ws = *engine.workspace;
        const auto& rows = ws.epochIndex.rows();
        const plot::PanelStats& stats =
            engine.areas[std::min<std::size_t>(engine.activeArea, plot::kMaxAreas - 1)].stats;
        const int channels = std::min<int>(ws.job.inputCount, plot::kChannelCount);
        for (int c = 0; c < channels; ++c) {
            if (engine.channelFlags[static_cast<std::size_t>(c)] == plot::ChannelShow::kHidden) continue;
            for (const plot::PanelStatRecord& record : stats.records(c)) {
                for (const plot::PanelSample& sample : record.samples) {
                    // Samples the series maths removed carry no row.
                    if (sample.row < 0 || static_cast<std::size_t>(sample.row) >= rows.size()) continue;
                    // The sample's own epoch time, also where rows line epochs up by position.
                    const i32 ms =
                        ws.epochIndex.msOfDay(static_cast<std::size_t>(sample.row), static_cast<std::size_t>(c));
                    appendf(file.text(), "%d,%f\r\n", ms, sample.value);
                }
                file.flushIfFull();
            }
        }
    }
    finish(file, kPlotExportDone);
}

// ---- VHD PP ------------------------------------------------------------------------

int vhdSystemCode(model::SatSystemId system) {
    switch (system) {
        case model::kSysGps: return 0;
        case model::kSysGlonass: return 1;
        case model::kSysSbas: return 2;
        case model::kSysGalileo: return 3;
        case model::kSysBeidou: return 4;
        default: return -1;
    }
}

namespace {

// The epoch of a channel that a row names; null when it has none.
const EpochRecord* rowEpoch(const ChannelRecord& channel, i32 epoch) {
    if (epoch < 0 || static_cast<std::size_t>(epoch) >= channel.epochs.size()) return nullptr;
    return &channel.epochs[static_cast<std::size_t>(epoch)];
}

bool exportable(const EpochRecord* epoch) {
    return epoch != nullptr && epoch->positionType != model::PositionType::kGap &&
           epoch->positionType != model::PositionType::kExcluded;
}

// One receiver's side of a signal: its epoch, satellite and signal.
struct Side {
    const EpochRecord* epoch;
    const SatEntry* sat;
    const SignalEntry* signal;
};

struct VhdPpWalk {
    VhdPpWalk(const plot::SatSigSelection& s, u8 code) : selection(s), steering(code) {}

    const plot::SatSigSelection& selection;
    u8 steering;
    bool clocksFixed = false;
    f64 fixedClock[2] = {0, 0};  // s, receivers A and B
    std::string lines;           // of the current row
    int lineCount = 0;
    std::vector<const SignalEntry*> slots;  // a satellite's signals by slot

    // The receivers' first common clock offsets serve steering 1 from then on.
    void fixClocks(const EpochRecord& a, const EpochRecord& b) {
        if (clocksFixed || !(a.flags & model::EpochFlags::kClockOffset) || !(b.flags & model::EpochFlags::kClockOffset))
            return;
        fixedClock[0] = a.clockOffsetMs / 1000.0;
        fixedClock[1] = b.clockOffsetMs / 1000.0;
        clocksFixed = true;
    }

    // Code (m) or phase (cycles) of one side by the steering; none when it cannot be formed.
    std::optional<f64> measurement(const Side& s, int receiver, u8 slot, bool phase) const {
        f64 v = phase ? s.signal->phase : s.signal->code;
        bool ok = true;
        if (steering == Steering::kFixed) {
            if (!clocksFixed) return std::nullopt;
            const f64 clock = fixedClock[receiver];
            ok = phase ? plot::steeredPhaseAt(s.epoch, s.sat, s.signal, slot, &v, clock)
                       : plot::steeredCodeAt(s.epoch, s.sat, s.signal, slot, &v, clock);
        } else if (steering == Steering::kStandard) {
            ok = phase ? plot::steeredPhase(s.epoch, s.sat, s.signal, slot, &v)
                       : plot::steeredCode(s.epoch, s.sat, s.signal, slot, &v);
        }
        if (!ok || !std::isfinite(v)) return std::nullopt;
        return v;
    }

    void signalLine(int system, const Side& a, const Side& b, u8 slot);
    void satelliteLines(const Side& a, const Side& b);
    // The lines of a row's epochs of A and B, collected before its header.
    void rowLines(const EpochRecord& a, const EpochRecord& b) {
        fixClocks(a, b);
        lines.clear();
        lineCount = 0;
        const auto satsB = b.satellites();
        for (const SatEntry& satA : a.satellites()) {
            // The first satellite of B with the same system and number.
            const SatEntry* satB = model::findSatEntry(satsB, satA.system, satA.prn);
            if (satB != nullptr) satelliteLines({&a, &satA, nullptr}, {&b, satB, nullptr});
        }
    }
};

// A's SNR in hundredths of dB-Hz, truncated.
int snrHundredths(model::f32 snr) {
    const model::f32 scaled = snr * 100.0f;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= static_cast<model::f32>(std::numeric_limits<int>::max()))
        return 0;
    return static_cast<int>(scaled);
}

void VhdPpWalk::signalLine(int system, const Side& a, const Side& b, u8 slot) {
    const model::SatOrbitRecord* orbit = a.sat->orbit;
    if (!(a.signal->code > kMeasuredThreshold && b.signal->code > kMeasuredThreshold)) return;
    // A carrier phase may be negative: measured by its magnitude.
    if (!(std::fabs(a.signal->phase) >= kMeasuredThreshold && std::fabs(b.signal->phase) >= kMeasuredThreshold)) return;
    const std::optional<f64> codeA = measurement(a, 0, slot, false), codeB = measurement(b, 1, slot, false);
    const std::optional<f64> phaseA = measurement(a, 0, slot, true), phaseB = measurement(b, 1, slot, true);
    if (!codeA || !codeB || !phaseA || !phaseB) return;
    // No carrier (a GLONASS slot without frequency number): no frequency, no line.
    const f64 wavelength = model::carrierWavelength(*a.sat, slot);
    if (!(wavelength > 0)) return;
    appendf(lines, "%d,%.1f,%.3f,%.3f,%d,%f,%f,", system, model::kSpeedOfLight / wavelength / 1000.0,
            static_cast<f64>(orbit->azimuth), static_cast<f64>(orbit->elevation), snrHundredths(a.signal->snr),
            *codeB - *codeA, *phaseB - *phaseA);
    const bool doppler =
        (a.signal->flags & model::SignalFlags::kDoppler) && (b.signal->flags & model::SignalFlags::kDoppler);
    if (doppler) {
        appendf(lines, "%f,0\r\n", b.signal->doppler - a.signal->doppler);
    } else {
        lines += "0,0\r\n";
    }
    ++lineCount;
}

void VhdPpWalk::satelliteLines(const Side& a, const Side& b) {
    const int system = vhdSystemCode(a.sat->system);
    if (system < 0 || !selection.satSelected(a.sat->system, a.sat->prn)) return;
    // Azimuth and elevation come from A's computed orbit record.
    if (!(a.sat->flags & model::SatFlags::kOrbit) || a.sat->orbit == nullptr) return;
    // A's first signal of each selected slot, in ascending slot order.
    slots.clear();
    for (const SignalEntry& sig : a.sat->signalSpan())
        if (model::isValidSlot(sig.slot) && selection.signalSelected(a.sat->system, sig.slot)) slots.push_back(&sig);
    std::stable_sort(slots.begin(), slots.end(),
                     [](const SignalEntry* x, const SignalEntry* y) { return x->slot < y->slot; });
    u8 previous = model::kSlotNone;
    for (const SignalEntry* sigA : slots) {
        if (sigA->slot == previous) continue;
        previous = sigA->slot;
        const SignalEntry* sigB = model::findSignalEntry(b.sat, sigA->slot);
        if (sigB != nullptr) signalLine(system, {a.epoch, a.sat, sigA}, {b.epoch, b.sat, sigB}, sigA->slot);
    }
}

// The refusals before the export starts; true when it may run.
bool vhdPpMayRun(const model::Workspace& ws) {
    static constexpr std::string_view kCannot = "WARNING: Can't run VHD PP data export.\n";
    if (ws.epochIndex.channelCount() != 2) {
        platform::showMessage(std::string(kCannot) + "Pair of TPS files are required.", "Info",
                              MessageIcon::Exclamation);
        return false;
    }
    if (!ws.channels[0].orbitsComputed || !ws.channels[1].orbitsComputed) {
        platform::showMessage(std::string(kCannot) +
                                  "Please consider running SVs orbits calculations first.\n"
                                  "It is needed for SV elevation / azimuth w/ required accuracy.\n"
                                  "Go to: Toolbar -> AdvancedReckonings -> SV Orbit.\n",
                              "Warning", MessageIcon::Exclamation);
        return false;
    }
    return true;
}

}  // namespace

void exportVhdPp(const plot::PlotEngine& engine, const std::string& path, u8 steering) {
    if (engine.workspace == nullptr) return;
    const model::Workspace& ws = *engine.workspace;
    if (!vhdPpMayRun(ws)) return;
    platform::showMessage(
        "VHD Data export is going to be started.\nPlease be patient - it may take time.\n"
        "Press 'OK' to start...",
        "Info", MessageIcon::Information);
    const auto& rows = ws.epochIndex.rows();
    const i32 rowCount = static_cast<i32>(rows.size());
    const i32 first = engine.zoom.active ? std::clamp(engine.zoom.firstRow, 0, rowCount) : 0;
    const i32 end = engine.zoom.active ? std::clamp(engine.zoom.lastRow, first, rowCount) : rowCount;
    if (engine.selectionScope == plot::SelectionScope::kPerArea) {
        platform::showMessage("ERROR! 'PLRM_UNLOCK_SSI' is not supported during VHD PP data export", "Error",
                              MessageIcon::Stop);
        return;
    }
    ExportFile file(path);
    if (!file.opened()) {
        openFailed(file.error());
        return;
    }
    VhdPpWalk walk(engine.globalSelection, steering);
    for (i32 r = first; r < end; ++r) {
        const model::EpochIndexRow& row = rows[static_cast<std::size_t>(r)];
        const EpochRecord* a = rowEpoch(ws.channels[0], row.epoch[0]);
        const EpochRecord* b = rowEpoch(ws.channels[1], row.epoch[1]);
        if (!exportable(a) || !exportable(b)) continue;
        walk.rowLines(*a, *b);
        // Every row that passes gets its header, also with 0 lines.
        appendf(file.text(), "%.2f,%d,%d\r\n", a->time.msOfDay / 1000.0, ws.channels[0].intervalMs, walk.lineCount);
        file.text() += walk.lines;
        file.flushIfFull();
    }
    finish(file, kVhdExportDone);
}

}  // namespace reports
