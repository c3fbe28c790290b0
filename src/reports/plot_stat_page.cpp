#include "reports/plot_stat_page.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/data_type_catalog.h"
#include "platform/message_sink.h"
#include "plot/data_type_labels.h"
#include "reports/page_text.h"
#include "reports/plot_stat_cells.h"

namespace reports {

namespace plotstat {

std::vector<int> shownChannels(const plot::PlotEngine& engine) {
    std::vector<int> channels;
    for (int c = 0; c < plot::kChannelCount; ++c)
        if (engine.channelFlags[static_cast<std::size_t>(c)] == plot::ChannelShow::kShown) channels.push_back(c);
    return channels;
}

void writeChannelHeads(const plot::PlotEngine& engine, const std::vector<int>& channels, std::string& text) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const std::string name =
            engine.workspace
                ? htmlEscape(engine.workspace->job.inputs[static_cast<std::size_t>(channels[i])].channelNameText())
                : std::string();
        appendf(text, "<td style='padding-left: 5' align=center class=text2 width=%d bgcolor=#F6F6F6>%s</td>",
                i == 0 ? 100 : 150, name.c_str());
    }
}

std::optional<double> deltaPercent(double value, double reference) {
    if (reference == 0) return std::nullopt;
    return (value - reference) * 100 / reference;
}

void closeValueCell(bool reference, std::optional<double> delta, const char* fontClass, std::string& text) {
    if (reference) {
        text += "</td>";
    } else if (delta) {
        appendf(text, "<font class=%s><font color=%s>(%+.3f %%)</font></font></td>", fontClass,
                std::string(deltaColour(*delta)).c_str(), *delta);
    } else {
        appendf(text, "<font class=%s>(-)</font></td>", fontClass);
    }
}

}  // namespace plotstat

namespace {

using plot::PanelStatResult;

// Rows of the per-channel table: label and value.
struct ValueRow {
    const char* label;
    double (*value)(const PanelStatResult&);
};
constexpr std::array<ValueRow, 10> kValueRows{{
    {"MAX Value", [](const PanelStatResult& r) { return r.maximum; }},
    {"MIN Value", [](const PanelStatResult& r) { return r.minimum; }},
    {"Mean Value", [](const PanelStatResult& r) { return r.mean; }},
    {"Stdev <font class=text1>(Sigma)</font>", [](const PanelStatResult& r) { return r.stdev; }},
    {"50 %", [](const PanelStatResult& r) { return r.percentiles[0]; }},
    {"68 %", [](const PanelStatResult& r) { return r.percentiles[1]; }},
    {"90 %", [](const PanelStatResult& r) { return r.percentiles[2]; }},
    {"95 %", [](const PanelStatResult& r) { return r.percentiles[3]; }},
    {"99 %", [](const PanelStatResult& r) { return r.percentiles[4]; }},
    {"99.9 %", [](const PanelStatResult& r) { return r.percentiles[5]; }},
}};

constexpr const char* kValueCellOpen = "<td style='padding-left: 5' align=right class=textBl bgcolor=white>";

using ChannelStats = std::vector<std::optional<PanelStatResult>>;

// One row over the shown channels; the first with statistics is the reference.
template <class Value, class Print>
void writeChannelRow(const ChannelStats& stats, Value value, Print print, std::string& text) {
    const auto reference = std::find_if(stats.begin(), stats.end(), [](const auto& s) { return s.has_value(); });
    for (auto s = stats.begin(); s != stats.end(); ++s) {
        if (!*s) {
            text += "<td style='padding-left: 5' class=textBl bgcolor=white></td>";
            continue;
        }
        text += kValueCellOpen;
        print(value(**s));
        plotstat::closeValueCell(s == reference, plotstat::deltaPercent(value(**s), value(**reference)), "text1", text);
    }
    text += "</tr>";
}

// The header rows of the page: data type, rows, their share and duration.
void writePlotHeader(const plot::PlotEngine& engine, int area, std::string& text) {
    const model::GeneralSettings settings = engine.workspace ? engine.workspace->settings : model::GeneralSettings{};
    const std::size_t rowCount = engine.workspace ? engine.workspace->epochIndex.rows().size() : 0;
    const plot::i32 first = engine.rangeFirstRow();
    const plot::i32 last = engine.rangeLastRow();
    const plot::i32 n = last - first;
    std::string label, duration;
    plot::dataTypeLabel(engine.areas[static_cast<std::size_t>(area)].dataType, label, settings);
    // The rows' own times: a time grid may hold break rows and epochs off its step.
    if (engine.workspace && engine.workspace->epochIndex.intervalMs() > 0)
        formatDurationMs(duration, static_cast<std::uint64_t>(engine.workspace->epochIndex.spanMs(first, last)));
    text += "<p class=header1>Plot Statistic for selected area:</p><table>";
    appendf(text,
            "<tr><td class=textb>Plot Type:</td><td> ...... </td><td class=text2 style='padding-left: 10'>%s <font "
            "class=textb>(PlotID = %d)</td></tr>",
            htmlEscape(label).c_str(), area + 1);
    appendf(text,
            "<tr><td class=textb>Epochs range:</td><td> ...... </td><td class=text2 style='padding-left: 10'>%d - "
            "%d</td></tr>",
            first, last);
    appendf(text,
            "<tr><td class=textb>Epochs, total:</td><td> ...... </td><td class=text2 style='padding-left: 10'>%d "
            "<small>(%.2f %% of total)</small></td></tr>",
            n, rowCount > 0 ? n * 100.0 / static_cast<double>(rowCount) : 0.0);
    appendf(text,
            "<tr><td class=textb>Duration:</td><td> ...... </td><td class=text2 style='padding-left: "
            "10'>%s</td></tr>",
            duration.c_str());
    text += "</table><br>";
}

// The page's tables by the area's data type and statistics mode; false when
// the mode has none.
bool writePlotTables(const plot::PlotEngine& engine, int area, std::string& text) {
    const plot::PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    if (model::dataTypePlottable(panel.dataType) == 0) {
        text += "<br><br><br><p class=text2>Sorry, this type of data is not supported in extended statistic :(</p>";
        return true;
    }
    switch (panel.stats.mode) {
        case plot::StatsMode::kPerChannel: writeChannelValueStats(engine, area, text); return true;
        case plot::StatsMode::kPerSignal: writeSatSigStats(engine, area, text); return true;
        default: return false;
    }
}

}  // namespace

std::string_view deltaColour(double delta) {
    if (delta >= 10) return "green";
    if (delta <= -10) return "red";
    return "#afadad";
}

std::string_view rowColour(int i) { return i % 2 == 0 ? "white" : "#f3f8fa"; }

void showPlotStatistic(const plot::PlotEngine& engine, PageWindow& window, int area) {
    window.hide();
    const ElementFetch ddd = window.fetchElement("DDD");
    if (ddd.failed) {
        window.hide();
        platform::showMessage("Error! Can't access HTML content", "Error", platform::MessageIcon::Stop);
        return;
    }
    if (ddd.element == nullptr || area < 0 || area >= plot::kMaxAreas) return;
    std::string text;
    writePlotHeader(engine, area, text);
    if (!writePlotTables(engine, area, text)) return;
    ddd.element->setInnerHtml(text);
    window.show();
}

void writeChannelValueStats(const plot::PlotEngine& engine, int area, std::string& text) {
    const plot::PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    const std::vector<int> channels = plotstat::shownChannels(engine);
    ChannelStats stats;
    // A record without samples has no statistics; it is no reference either.
    for (int c : channels) {
        std::optional<PanelStatResult> r = plot::channelPanelStat(panel.stats, panel.maths, c);
        stats.push_back(r && r->valid ? r : std::nullopt);
    }
    text += "<table cellpadding=5 cellspacing=1 bgcolor=silver><tr><td bgcolor=#F6F6F6 class=textBl></td>";
    plotstat::writeChannelHeads(engine, channels, text);
    text += "</tr><tr><td class=textBl align=left bgcolor=white>Sample Size</td>";
    writeChannelRow(
        stats, [](const PanelStatResult& r) { return static_cast<double>(r.count); },
        [&](double count) { appendf(text, "%d ", static_cast<int>(count)); }, text);
    for (const ValueRow& row : kValueRows) {
        appendf(text, "<tr><td class=textBl align=left bgcolor=white>%s</td>", row.label);
        writeChannelRow(
            stats, row.value, [&](double v) { appendf(text, "%.4f ", v); }, text);
    }
    text += "</table><br>";
}

}  // namespace reports
