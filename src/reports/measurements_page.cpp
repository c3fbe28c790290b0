// The measurement tables: per satellite system, one group of rows per
// satellite and one row per channel, one column per signal; every channel
// after the first shows its deviation from the first channel in percent.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/data_type_ids.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "platform/message_sink.h"
#include "reports/page_text.h"
#include "reports/report_pages.h"
#include "reports/report_stats.h"

namespace reports {

namespace {

using plot::f64;
using plot::i32;
namespace DataType = model::DataType;

enum class CellValue : std::uint8_t { Maximum, Mean, Count };

// A table kind: what it reads, how it is named and how its cells look.
struct MeasurementKind {
    i32 dataType;
    CellValue value;
    std::string_view title;
    std::string_view description;
    bool hideZero;
    f64 threshold;  // %: a deviation this large is coloured
    bool whole;     // values printed as whole numbers
};

constexpr std::array<MeasurementKind, 8> kKinds{{
    {DataType::kSnr, CellValue::Maximum, "Maximum SNR",
     "Maximum SNR value observed for each satellite for every signal.", true, 10.0, false},
    {DataType::kSnr, CellValue::Mean, "Average SNR", "Average SNR value per each satellite for every signal.", true,
     10.0, false},
    {DataType::kSnr, CellValue::Count, "Measurements counter (SNR)",
     "Number of epochs with SNR measurements for each satellite for every signal.", false, 10.0, true},
    {0, CellValue::Count, "", "", false, 10.0, true},  // kMeasNoTable: no table of its own
    {DataType::kSnr20, CellValue::Maximum, "Maximum SNR20",
     "Maximum SNR20 value observed for each satellite for every signal.", false, 10.0, false},
    {DataType::kSnr20, CellValue::Mean, "Average SNR20", "Average SNR20 value per each satellite for every signal.",
     false, 10.0, false},
    {DataType::kCode, CellValue::Count, "Measurements counter (CODE)",
     "Number of epochs with CODE measurements for each satellite for every signal.", false, 10.0, true},
    {DataType::kPhase, CellValue::Count, "Measurements counter (PHASE)",
     "Number of epochs with PHASE measurements for each satellite for every signal.", false, 10.0, true},
}};
constexpr int kNoTableKind = 3;

constexpr std::array<std::string_view, plot::kSystemRows> kSystemNames = {"GPS",     "GLONASS", "SBAS",  "QZSS",
                                                                          "GALILEO", "BEIDOU",  "IRNSS", "?"};

// What every system's table shares: the kind, the channel names, the table.
struct TableContext {
    const MeasurementKind& kind;
    std::vector<std::string> channelNames;  // escaped, one per project input
    const SignalStatTable& table;
};

// The signal of each slot of one satellite (null where it has none).
using SlotSignals = std::array<const SigStatNode*, plot::kSlotRows>;

SlotSignals signalsBySlot(const SatStatNode& sat) {
    SlotSignals bySlot{};
    for (const SigStatNode& signal : sat.signals)
        if (signal.slot < plot::kSlotRows) bySlot[signal.slot] = &signal;
    return bySlot;
}

// Channel c's value of a signal; 0 for a channel without a statistic.
f64 channelValue(const SigStatNode* signal, std::size_t c, CellValue value) {
    if (signal == nullptr) return 0.0;
    for (const ChanSigStat& stat : signal->channels) {
        if (static_cast<std::size_t>(stat.channel) != c) continue;
        switch (value) {
            case CellValue::Maximum: return stat.maximum;
            case CellValue::Mean: return stat.mean;
            case CellValue::Count: return stat.count;
        }
    }
    return 0.0;
}

int wholeNumber(f64 v) { return static_cast<int>(std::min<f64>(v, INT_MAX)); }

// A cell without a deviation: the first channel's, and a later channel's
// when the first has no value to compare with.
void writePlainCell(const MeasurementKind& kind, const char* colour, f64 v, std::string& text) {
    if (kind.whole) appendf(text, "<td bgcolor=%s class=textBl> %d </td>", colour, wholeNumber(v));
    else appendf(text, "<td bgcolor=%s class=textBl> %.2f </td>", colour, v);
}

void writeDeviationCell(const MeasurementKind& kind, const char* rowColour, f64 v, f64 base, std::string& text) {
    const f64 d = (v - base) * 100.0 / base;
    const bool high = d >= kind.threshold;
    const bool low = d <= -kind.threshold;
    const char* font = high ? "green" : low ? "red" : "silver";
    const char* background = high || low ? "#fdfacf" : rowColour;
    const char* sign = d < 0 ? "" : "+";
    if (kind.whole)
        appendf(text, "<td bgcolor=%s class=textBl> %d <font color=%s><small>(%s%0.2f%%)</small></font></td>",
                background, wholeNumber(v), font, sign, d);
    else
        appendf(text, "<td bgcolor=%s class=textBl> %.2f <font color=%s><small>(%s%0.2f%%)</small></font></td>",
                background, v, font, sign, d);
}

// One channel's cells of a satellite. The first channel's shown values are
// the bases; a slot without a base (hidden, absent or 0) shows later
// channels' values without a deviation, which would compare with nothing.
void writeChannelCells(const TableContext& ctx, const SlotSignals& bySlot, std::span<const int> slots, std::size_t c,
                       const char* colour, std::array<f64, plot::kSlotRows>& base, std::string& text) {
    for (const int k : slots) {
        const f64 v = channelValue(bySlot[static_cast<std::size_t>(k)], c, ctx.kind.value);
        if (v < 0 || (v == 0 && ctx.kind.hideZero)) {
            appendf(text, "<td bgcolor=%s >  </td>", colour);
            continue;
        }
        f64& slotBase = base[static_cast<std::size_t>(k)];
        if (c == 0) slotBase = v;
        if (c == 0 || slotBase == 0) writePlainCell(ctx.kind, colour, v, text);
        else writeDeviationCell(ctx.kind, colour, v, slotBase, text);
    }
}

std::string satelliteRowLabel(int system, int prn) {
    std::array<char, 32> label{};
    if (model::satelliteLabel(system, prn, label)) return std::string(label.data());
    std::string text;
    appendf(text, "%02d", prn);
    return text;
}

// The rows of one satellite (one per project input) and the separator.
void writeSatelliteRows(const TableContext& ctx, const SatStatNode& sat, std::span<const int> slots, int number,
                        std::string& text) {
    const char* colour = number % 2 == 0 ? "#f3f8fa" : "white";
    const SlotSignals bySlot = signalsBySlot(sat);
    std::array<f64, plot::kSlotRows> base{};
    const std::string label = htmlEscape(satelliteRowLabel(sat.system, sat.prn));
    for (std::size_t c = 0; c < ctx.channelNames.size(); ++c) {
        if (c == 0)
            appendf(text, "<tr><td bgcolor=%s class=textBl rowspan=%d> %s </td>", colour,
                    static_cast<int>(ctx.channelNames.size()), label.c_str());
        else text += "<tr>";
        appendf(text, "<td bgcolor=%s class=textBl> <font color=silver>%s</font> </td>", colour,
                ctx.channelNames[c].c_str());
        writeChannelCells(ctx, bySlot, slots, c, colour, base, text);
    }
    text += "</tr>";
    appendf(text, "<tr><td bgcolor=white colspan=%d></td></tr>", static_cast<int>(slots.size()) + 2);
}

// The heading, description and column heads of a system's table; returns
// the slots of its columns.
std::vector<int> writeSystemHead(const TableContext& ctx, int system, std::string& text) {
    const std::string_view name = kSystemNames[static_cast<std::size_t>(system)];
    appendf(text, "<br><table><tr><td><p class=level>%.*s: ", static_cast<int>(name.size()), name.data());
    text.append(ctx.kind.title).append("</p></td></tr></table>");
    text.append("<table><tr><td><p class = text1>").append(ctx.kind.description).append("</p></td></tr></table>");
    text += "<table cellpadding=2 cellspacing=1 bgcolor=#CCCCCC><tr><td>Sat USI</td><td>File Name</td>";
    std::vector<int> slots;
    for (int k = 1; k < plot::kSlotRows; ++k) {
        if (!ctx.table.isPresent(system, k)) continue;
        slots.push_back(k);
        std::string signal;
        if (!model::signalName(system, k, signal)) signal = "???";
        const std::string_view code = model::signalCode(k);
        appendf(text,
                "<td bgcolor=white align=left class=textBl><table><tr><td class=textBl align=center>%.*s</td></tr>"
                "<tr><td class=textBl align=center><small>(%s)</small></td></tr></table></td>",
                static_cast<int>(code.size()), code.data(), htmlEscape(signal).c_str());
    }
    text += "</tr>";
    return slots;
}

void writeSystemTable(const TableContext& ctx, int system, std::string& text) {
    const auto ofSystem = [system](const SatStatNode& n) { return n.system == system && !n.signals.empty(); };
    const auto& sats = ctx.table.satellites;
    if (std::none_of(sats.begin(), sats.end(), ofSystem)) return;
    const std::vector<int> slots = writeSystemHead(ctx, system, text);
    int number = 0;
    for (const SatStatNode& sat : sats)
        if (ofSystem(sat)) writeSatelliteRows(ctx, sat, slots, number++, text);
    text += "</table><br>";
}

std::vector<std::string> channelNames(const model::ProcessingJob& job) {
    std::vector<std::string> names;
    const std::size_t inputs = std::min<std::size_t>(job.inputCount, model::kMaxInputs);
    for (std::size_t c = 0; c < inputs; ++c) names.push_back(htmlEscape(job.inputs[c].channelNameText()));
    return names;
}

}  // namespace

void writeMeasurementTable(const StatisticPageView& view, int kind, std::string& text) {
    const model::Workspace* ws = view.engine.workspace;
    if (ws == nullptr || kind < 0 || kind >= static_cast<int>(kKinds.size()) || kind == kNoTableKind) return;
    const MeasurementKind& style = kKinds[static_cast<std::size_t>(kind)];
    const plot::EpochSelection& zoom = view.engine.zoom;
    SignalStatTable table;
    if (_vidi_STAT_meas(&ws->epochIndex, zoom.active ? zoom.firstRow : -1, zoom.active ? zoom.lastRow : -1, nullptr,
                        nullptr, style.dataType, &table, &ws->settings) == 0) {
        platform::showMessage("_vidi_STAT_meas() failed", "Error", platform::MessageIcon::Stop);
        return;
    }
    const TableContext ctx{style, channelNames(ws->job), table};
    for (int system = 0; system < plot::kSystemRows; ++system) writeSystemTable(ctx, system, text);
}

}  // namespace reports
