#include "reports/positions_page.h"

#include <algorithm>
#include <array>
#include <optional>

#include "model/position_type_names.h"
#include "model/units.h"
#include "reports/page_text.h"
#include "reports/report_pages.h"
#include "reports/report_stats.h"

namespace reports {

namespace {

constexpr const char* kTable = "<table cellpadding=5 cellspacing=1 bgcolor=#CCCCCC>";

// The project's inputs; the page has a column for each.
std::size_t columnCount(const plot::PlotEngine& engine) {
    return engine.workspace ? std::min<std::size_t>(engine.workspace->job.inputCount, model::kMaxInputs) : 0;
}

bool shown(const plot::PlotEngine& engine, std::size_t i) {
    return engine.channelFlags[i] == plot::ChannelShow::kShown;
}

// "%s" with the channel's name, the hidden mark, "</td>".
void writeColumnHeads(const plot::PlotEngine& engine, const char* cell, std::string& text) {
    for (std::size_t i = 0; i < columnCount(engine); ++i) {
        appendf(text, cell, htmlEscape(engine.workspace->job.inputs[i].channelNameText()).c_str());
        if (!shown(engine, i)) text += kHiddenChannelMark;
        text += "</td>";
    }
    text += "</tr>";
}

bool anyCount(const PosTypeStats& stats, std::size_t columns, std::size_t type) {
    for (std::size_t i = 0; i < columns; ++i)
        if (stats.channels[i].count[type] != 0) return true;
    return false;
}

// One value row of the accuracy tables: the label, then the value of each
// shown column that has a position; a column without one gets no figure.
template <class Value>
void writeValueRow(const plot::PlotEngine& engine, const char* label, const PosAccuracyStats& stats, const char* format,
                   Value value, std::string& text) {
    appendf(text, "<tr><td class=text2 bgcolor=white>%s</td>", label);
    for (std::size_t i = 0; i < columnCount(engine); ++i) {
        text += "<td style='padding-left: 5' class=textBl bgcolor=white>";
        if (shown(engine, i) && stats.channels[i].epochCount > 0) appendf(text, format, value(stats.channels[i]));
        text += "</td>";
    }
    text += "</tr>";
}

constexpr std::array<const char*, kAccuracyPercentiles> kPercentLabels = {"50 % *", "68 %", "90 %",
                                                                          "95 %",   "99 %", "99.9 %"};

void writePrecisionTable(const plot::PlotEngine& engine, const PosAccuracyStats& stats, bool vertical,
                         std::string& text) {
    text += kTable;
    appendf(text, "<tr><td bgcolor=#F6F6F6 class=textBl width=150>%s</td>",
            vertical ? "Vertical precision" : "Horizontal precision");
    writeColumnHeads(engine, "<td style='padding-left: 5' class=text2 bgcolor=#F6F6F6>%s", text);
    writeValueRow(
        engine, "RMS, m", stats, "%.4f",
        [&](const PosAccuracyStats::Channel& c) { return vertical ? c.verticalRms : c.horizontalRms; }, text);
    for (std::size_t k = 0; k < kPercentLabels.size(); ++k)
        writeValueRow(
            engine, kPercentLabels[k], stats, "%.4f",
            [&](const PosAccuracyStats::Channel& c) { return vertical ? c.vertical[k] : c.horizontal[k]; }, text);
    text += "</table>";
}

void writeCoordinatesTable(const plot::PlotEngine& engine, const PosAccuracyStats& stats, std::string& text) {
    using C = PosAccuracyStats::Channel;
    text += kTable;
    text += "<tr><td bgcolor=#F6F6F6 class=textBl width=150>Average Coordinates</td>";
    writeColumnHeads(engine, "<td style='padding-left: 5' class=text2 bgcolor=#F6F6F6>%s", text);
    writeValueRow(
        engine, "Lat, deg", stats, "%.9f", [](const C& c) { return model::radToDeg(c.meanLatitude); }, text);
    writeValueRow(
        engine, "Lon, deg", stats, "%.9f", [](const C& c) { return model::radToDeg(c.meanLongitude); }, text);
    writeValueRow(
        engine, "Alt, m", stats, "%.3f", [](const C& c) { return c.meanHeight; }, text);
    writeValueRow(
        engine, "X, m", stats, "%.3f", [](const C& c) { return c.meanX; }, text);
    writeValueRow(
        engine, "Y, m", stats, "%.3f", [](const C& c) { return c.meanY; }, text);
    writeValueRow(
        engine, "Z, m", stats, "%.3f", [](const C& c) { return c.meanZ; }, text);
    text += "</table>";
}

const model::EpochIndex* indexOf(const plot::PlotEngine& engine) {
    return engine.workspace ? &engine.workspace->epochIndex : nullptr;
}

}  // namespace

void writePositionTypeTable(const plot::PlotEngine& engine, std::string& text) {
    text.clear();
    PosTypeStats stats;
    computePosTypeStats(indexOf(engine), engine.rangeFirstRow(), engine.rangeLastRow(), &engine.channelFlags,
                        &engine.filters, &stats);
    const std::size_t columns = columnCount(engine);
    text += kTable;
    text += "<tr><td width=100 bgcolor=white class=textBl>Position type</td>";
    writeColumnHeads(engine, "<td bgcolor=#F6F6F6 class=textBl>%s", text);
    for (std::size_t t = 0; t < static_cast<std::size_t>(kPosTypeRows); ++t) {
        if (!anyCount(stats, columns, t)) continue;
        const std::string name(model::positionTypeName(static_cast<int>(t)).value_or(""));
        appendf(text, "<td class=text2 bgcolor=white>%s</td>", name.c_str());
        for (std::size_t i = 0; i < columns; ++i) {
            text += "<td align=right bgcolor=white class=textBl>";
            if (shown(engine, i))
                appendf(text, "%u <small>(%.3f %%)</small>", stats.channels[i].count[t], stats.channels[i].percent[t]);
            text += "</td>";
        }
        text += "</tr>";
    }
    text += "<tr>";
    for (std::size_t i = 0; i <= columns; ++i) text += "<td bgcolor=white>&emsp;</td>";
    text += "</tr><tr><td bgcolor=white class=text2>Total:</td>";
    for (std::size_t i = 0; i < columns; ++i) {
        text += "<td bgcolor=white align=right class=textBl>";
        if (shown(engine, i)) appendf(text, "%u <small>(100.0 %%)</small>", stats.channels[i].total);
        text += "</td>";
    }
    text += "</tr></table><br>";
}

void writeAccuracyTable(const plot::PlotEngine& engine, std::string& text) {
    text.clear();
    PosAccuracyStats stats;
    computePosAccuracy(indexOf(engine), engine.rangeFirstRow(), engine.rangeLastRow(), &engine.channelFlags,
                       &engine.filters, &stats);
    writePrecisionTable(engine, stats, false, text);
    text += "<br>";
    writePrecisionTable(engine, stats, true, text);
    text +=
        "<p class=textb>* - percent points mean that for this particular data set XX % of yields have an error "
        "no more than YY meters.</p><br>";
    writeCoordinatesTable(engine, stats, text);
    text += "<br>";
}

void buildPositionsPage(const StatisticPageView& view, PageElement& ddd) {
    std::string page, table;
    writeSelectedAreaHeader(view.engine, page);
    writePositionTypeTable(view.engine, table);
    page += table;
    writeAccuracyTable(view.engine, table);
    page += table;
    ddd.setInnerHtml(page);
}

}  // namespace reports
