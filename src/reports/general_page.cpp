/*
 * Builds the HTML of a page that compares the loaded inputs side by side: a table of their files,
 * then a table with one column per input and one row per property. writeGeneralStatistic first
 * gathers a Column per input, with its epoch span worked out once, and passes that list to the row
 * writers. They go through writeRow, which calls a cell writer for each column in list order, so
 * cells line up under the headings. Everything is appended to one string, which buildGeneralPage
 * hands to the page element.
 */
#include "reports/general_page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "model/epoch_order.h"
#include "model/time_scales.h"
#include "reports/page_text.h"
#include "reports/report_pages.h"

namespace reports {

namespace {

using model::ChannelRecord;
using model::EpochTime;
using model::InputEntry;

// The first and the last epoch of a channel that the data holds: on a time
// grid those of its real epochs that have rows, else (or with none on the
// grid) the ends the loader kept; `timed` is false when the channel has no
// epoch with a time.
struct EpochSpan {
    EpochTime first;
    EpochTime last;
    // Read by writeDuration before it subtracts the two times; writeTime does not look at it and
    // goes by the date fields alone.
    bool timed = false;
};

// One column of the page: input i and the channel it fills.
struct Column {
    // Both references point into the workspace, so a column list is good only while that workspace
    // lives and stays unchanged.
    const InputEntry& input;
    const ChannelRecord& channel;
    EpochSpan span;
};
using Columns = std::vector<Column>;
using CellWriter = std::function<void(std::string&, const Column&)>;

// The cell formats go to appendf with arguments that must match their placeholders: one string
// each, except kTripleCell, which takes three doubles.
constexpr const char* kTextCell = "<td style='padding-left: 5' class=text2 bgcolor=white>%s</td>";
constexpr const char* kValueCell = "<td style='padding-left: 5' bgcolor=white class=text2>%s</td>";
// The pre element keeps blanks and line breaks of header texts, which HTML would otherwise fold
// together.
constexpr const char* kPreCell =
    "<td style='padding-left: 5' bgcolor=white class=text2><pre style='font-size: 15'>%s</pre></td>";
constexpr const char* kTripleCell =
    "<td style='padding-left: 5' bgcolor=white class=text2><pre style='font-size: 15'>%.5f\n%.5f\n%.5f</pre></td>";
constexpr const char* kEmptyValueCell = "<td style='padding-left: 5' bgcolor=white class=text2></td>";
constexpr const char* kTable = "<table cellpadding=5 cellspacing=1 bgcolor=#CCCCCC>";

// GPS weeks are counted from this day, a Sunday, so whole sevens of the day difference give the
// week number.
constexpr std::int32_t kGpsEpochJdn = util::julianDayNumber(1980, 1, 6);

// True when the row names an epoch of channel c that has a valid time and is no gap filler. The
// index is checked before it is used, so a caller may index the channel's epochs with it after a
// true result. The caller must keep c within the index's channels.
bool isRealEpochOfRow(const model::EpochIndexRow& row, std::size_t c, const ChannelRecord& channel) {
    const model::i32 e = row.epoch[c];
    if (e == model::kNoEpoch || static_cast<std::size_t>(e) >= channel.epochs.size()) return false;
    const model::EpochRecord& epoch = channel.epochs[static_cast<std::size_t>(e)];
    return epoch.time.valid && epoch.positionType != model::PositionType::kGap;
}

// Scans the rows from both ends for the outermost real epochs, and falls back to the loader's ends
// whenever the grid cannot answer.
EpochSpan epochSpan(const model::Workspace& workspace, std::size_t c) {
    const ChannelRecord& channel = workspace.channels[c];
    const EpochSpan kept{channel.firstEpochTime, channel.lastEpochTime, channel.lastEpochTime.valid != 0};
    const model::EpochIndex& index = workspace.epochIndex;
    // A build by position has no interval; its rows keep file order.
    if (index.intervalMs() <= 0 || c >= static_cast<std::size_t>(index.channelCount())) return kept;
    const auto holds = [&](const model::EpochIndexRow& r) { return isRealEpochOfRow(r, c, channel); };
    const auto& rows = index.rows();
    const auto first = std::find_if(rows.begin(), rows.end(), holds);
    if (first == rows.end()) return kept;
    // Needs no check against rend(): the forward scan has already found a row that holds, so the
    // backward scan stops there at the latest.
    const auto last = std::find_if(rows.rbegin(), rows.rend(), holds);
    return {channel.epochs[static_cast<std::size_t>(first->epoch[c])].time,
            channel.epochs[static_cast<std::size_t>(last->epoch[c])].time, true};
}

// Limited to INT_MAX so that the cast cannot overflow; the cells print it with %d.
int epochCount(const ChannelRecord& channel) {
    return static_cast<int>(std::min<std::size_t>(channel.epochs.size(), INT_MAX));
}

// A text of a file or of the user in a cell format.
CellWriter escaped(const char* format, std::function<std::string_view(const Column&)> value) {
    // Format pointer and getter are captured by value because the writer is called after this
    // function has returned. The escaped string is a temporary that lives until appendf is done,
    // which keeps its c_str() valid.
    return [format, value](std::string& text, const Column& c) { appendf(text, format, htmlEscape(value(c)).c_str()); };
}

// The label goes in unescaped, so it must be fixed text without markup characters. Each cell
// writer must add exactly one td, an empty one if it has no value, or the later columns shift to
// the left.
void writeRow(std::string& text, std::string_view label, const Columns& columns, const CellWriter& cell) {
    text += "<tr><td class=textBl bgcolor=white>";
    text += label;
    text += "</td>";
    for (const Column& c : columns) cell(text, c);
    text += "</tr>";
}

// Channel name, file and size of every input.
void writeFileTable(std::string& text, const Columns& columns) {
    text += "<br>";
    text += kTable;
    text +=
        "<tr><td bgcolor=#F6F6F6 class=textBl>Channel Name</td><td bgcolor=#F6F6F6 class=textBl>File</td>"
        "<td bgcolor=#F6F6F6 class=textBl>Size</td></tr>";
    for (const Column& c : columns) {
        appendf(text, "<tr><td style='padding-left: 5' class=text2 bgcolor=white>%s</td>",
                htmlEscape(c.input.channelNameText()).c_str());
        appendf(text, "<td style='padding-left: 5' class=text2 bgcolor=white>%s</td>",
                htmlEscape(c.input.pathText()).c_str());
        // A size that could not be measured is left out rather than shown as -0.000 MB.
        if (c.channel.fileSize >= 0) {
            // Bytes over 1024 x 1024: 1572864 bytes read "1.500 MB".
            appendf(text, "<td style='padding-left: 5' bgcolor=white align=center class=text2>%.3f MB</td>",
                    static_cast<double>(c.channel.fileSize) / 1048576.0);
        } else {
            text += "<td style='padding-left: 5' bgcolor=white align=center class=text2></td>";
        }
        text += "</tr>";
    }
    text += "</table><br>";
}

void writeRinexVersion(std::string& text, const Column& c) {
    const auto& v = c.channel.rinexVersion;
    if (c.channel.sourceType != model::SourceType::kRinex) {
        text += "<td style='padding-left: 5' class=text2 bgcolor=white></td>";
    } else {
        // The minor number is padded to two digits: 2 and 11 read "RINEX 2.11", 3 and 4 read
        // "RINEX 3.04". A nonzero first element puts "Compact" in front.
        appendf(text, "<td style='padding-left: 5' class=text2 bgcolor=white>%sRINEX %d.%02d</td>",
                v[0] != 0 ? "Compact " : "", v[1], v[2]);
    }
}

// "Each 30 sec" above a second, "1.00 Hz" up to it; empty without an interval.
void writeUpdateRate(std::string& text, const Column& c) {
    const std::int32_t ms = c.channel.intervalMs;
    std::string rate;
    if (ms > 1000) {
        // Rounded to the nearest second, halves up: 1500 ms read "Each 2 sec".
        appendf(rate, "Each %d sec", static_cast<int>(ms / 1000.0 + 0.5));
    } else if (ms > 0) {
        // An interval of 50 ms reads "20.00 Hz", and exactly 1000 ms still lands here as "1.00
        // Hz".
        appendf(rate, "%.2f Hz", 1000.0 / ms);
    }
    appendf(text, kValueCell, rate.c_str());
}

// A count and its share of the channel's epochs (0.000 % without epochs).
void writeShare(std::string& text, std::int32_t count, const ChannelRecord& channel) {
    const int epochs = epochCount(channel);
    // The factor 100.0 makes the whole calculation floating point, so it neither overflows nor
    // truncates: 3 of 2880 epochs give 0.104 %.
    const double share = epochs > 0 ? count * 100.0 / epochs : 0.0;
    appendf(text, "<td style='padding-left: 5' bgcolor=white class=text2>%d <small>(%.3f%%)</small></td>", count,
            share);
}

// Hours and minutes from the first epoch to one interval past the last,
// truncated (epochs x interval for a steady file: 2880 epochs at 30 s read 24
// hours 0 min); empty without an interval or a timed epoch.
void writeDuration(std::string& text, const Column& c) {
    const model::i64 interval = c.channel.intervalMs;
    if (interval <= 0 || !c.span.timed) {
        text += kEmptyValueCell;
        return;
    }
    // The added interval counts the last epoch's own span. At 1 s, ends 5,399,000 ms apart make
    // 5,400,000 ms, which is 90 minutes and reads "1 hours 30 min".
    const model::i64 ms = model::absoluteMs(c.span.last) - model::absoluteMs(c.span.first) + interval;
    // A last epoch earlier than the first by more than an interval would give a negative length;
    // it is shown as zero.
    const long long whole = static_cast<long long>(std::max<model::i64>(ms, 0) / 60'000);
    appendf(text, "<td style='padding-left: 5' bgcolor=white class=text2>%lld hours %lld min</td>", whole / 60,
            whole % 60);
}

// Date, time, day of year and GPS week (not reduced modulo 1024), or the
// time of day alone for inputs without a date.
void writeTime(std::string& text, const EpochTime& t) {
    if (t.year == 0 && t.month == 0 && t.day == 0) {
        appendf(text, "<td style='padding-left: 5' bgcolor=white class=text2>%02d:%02d:%2.2f</td>", t.hour, t.minute,
                static_cast<double>(t.second));
        return;
    }
    // A date with only some of its parts set keeps day of year and week at 0, as no day number can
    // be formed from it.
    int doy = 0, week = 0;
    if (t.year != 0 && t.month != 0 && t.day != 0) {
        const std::int32_t jdn = util::julianDayNumber(t.year, t.month, t.day);
        // The 1 makes January 1 day 1. For 2024-03-01 the difference is 60, so the day of year is
        // 61; the day lies 16126 days after the GPS epoch, and 16126 / 7 gives week 2303.
        doy = jdn - util::julianDayNumber(t.year, 1, 1) + 1;
        week = (jdn - kGpsEpochJdn) / 7;
    }
    text += "<td style='padding-left: 5' bgcolor=white class=textBl><pre style='font-size: 15'>";
    appendf(text, "Date: %04d.%02d.%02d\n", t.year, t.month, t.day);
    appendf(text, "Time: %02d.%02d.%02.2f\n", t.hour, t.minute, static_cast<double>(t.second));
    appendf(text, "DOY:  %d\n", doy);
    appendf(text, "Week: %d", week);
    text += "</pre></td>";
}

// The returned writer holds the table by reference, so the table must outlive it. The lookup fills
// a local copy of the row, of which only the L1 offset is shown; an antenna that is not found gets
// an empty cell.
CellWriter antennaOffset(const AntennaCalTable& antennas) {
    return [&antennas](std::string& text, const Column& c) {
        AntennaCalRecord row{};
        if (lookupAntenna(antennas, model::fixedText(c.channel.antennaType), row) < 0) {
            text += kEmptyValueCell;
            return;
        }
        appendf(text,
                "<td style='padding-left: 5' bgcolor=white class=text2><pre style='font-size: 15'>North: "
                "%.5f\nEast:  %.5f\nUp:    %.5f</pre></td>",
                row.l1Offset[0], row.l1Offset[1], row.l1Offset[2]);
    };
}

// The getter hands back a reference into the channel, not a copy, and it is read at once while the
// channel is alive.
CellWriter triple(std::function<const std::array<model::f64, 3>&(const ChannelRecord&)> value) {
    return [value](std::string& text, const Column& c) {
        const auto& v = value(c.channel);
        appendf(text, kTripleCell, v[0], v[1], v[2]);
    };
}

void writeFormatRows(std::string& text, const Columns& columns, bool rinex) {
    // The decoder comes from the input entry and the detected format from the channel, so the two
    // rows can differ for the same file.
    writeRow(text, "Selected Decoder", columns,
             escaped(kTextCell, [](const Column& c) { return model::sourceTypeName(c.input.sourceType); }));
    writeRow(text, "Detected Data Format", columns,
             escaped(kTextCell, [](const Column& c) { return model::sourceTypeName(c.channel.sourceType); }));
    // Left out when no input is RINEX; in a mixed set the other inputs get an empty cell from
    // writeRinexVersion.
    if (rinex) writeRow(text, "RINEX version", columns, writeRinexVersion);
    writeRow(text, "Update rate", columns, writeUpdateRate);
}

void writeEpochRows(std::string& text, const Columns& columns) {
    writeRow(text, "Number of epochs", columns, [](std::string& t, const Column& c) {
        appendf(t, "<td style='padding-left: 5' bgcolor=white class=text2>%d</td>", epochCount(c.channel));
    });
    writeRow(text, "Time JumpBack Epochs", columns,
             [](std::string& t, const Column& c) { writeShare(t, c.channel.jumpBackEpochs, c.channel); });
    writeRow(text, "Missed Epochs", columns,
             [](std::string& t, const Column& c) { writeShare(t, c.channel.missedEpochs, c.channel); });
    writeRow(text, "Duration", columns, writeDuration);
    writeRow(text, "Start Time", columns, [](std::string& t, const Column& c) { writeTime(t, c.span.first); });
    writeRow(text, "Stop Time", columns, [](std::string& t, const Column& c) { writeTime(t, c.span.last); });
}

void writeHeaderRows(std::string& text, const Columns& columns, bool rinex, const AntennaCalTable& antennas) {
    using model::fixedText;
    writeRow(text, "Receiver Type", columns,
             escaped(kValueCell, [](const Column& c) { return fixedText(c.channel.receiverType); }));
    writeRow(text, "Receiver FW", columns,
             escaped(kPreCell, [](const Column& c) { return fixedText(c.channel.receiverVersion); }));
    writeRow(text, "Receiver ID", columns,
             escaped(kPreCell, [](const Column& c) { return fixedText(c.channel.receiverNumber); }));
    // The rows below appear as soon as one input is RINEX, and then for all columns, whatever
    // their own format.
    if (!rinex) return;
    writeRow(text, "Antenna Type", columns,
             escaped(kPreCell, [](const Column& c) { return fixedText(c.channel.antennaType); }));
    writeRow(text, "Antenna ID/SN", columns,
             escaped(kPreCell, [](const Column& c) { return fixedText(c.channel.antennaNumber); }));
    writeRow(text, "Antenna L1_PCO, [mm]", columns, antennaOffset(antennas));
    // The explicit reference return type matters: a plain lambda would return the array by value,
    // and the reference passed on by the std::function would point to a destroyed temporary.
    writeRow(text, "Approximate Position", columns,
             triple([](const ChannelRecord& ch) -> const auto& { return ch.approxPosition; }));
    writeRow(text, "Antenna DELTA H/E/N", columns,
             triple([](const ChannelRecord& ch) -> const auto& { return ch.antennaDelta; }));
}

}  // namespace

// Replaces whatever text held before. With no inputs, both tables still come out, with their
// headings and labels but no input columns.
void writeGeneralStatistic(const model::Workspace& workspace, const AntennaCalTable& antennas, std::string& text) {
    text.clear();
    Columns columns;
    // The count is capped at kMaxInputs before it indexes the job's inputs and the workspace's
    // channels, which run in parallel: input i fills channel i.
    const std::size_t inputs = std::min<std::size_t>(workspace.job.inputCount, model::kMaxInputs);
    for (std::size_t i = 0; i < inputs; ++i)
        columns.push_back({workspace.job.inputs[i], workspace.channels[i], epochSpan(workspace, i)});
    const bool rinex = std::any_of(columns.begin(), columns.end(),
                                   [](const Column& c) { return c.channel.sourceType == model::SourceType::kRinex; });
    writeFileTable(text, columns);
    text += kTable;
    // The blank corner cell stands above the label column, so that the channel names start over
    // the first value column.
    text += "<tr><td bgcolor=#F6F6F6 class=textBl></td>";
    for (const Column& c : columns)
        appendf(text, "<td style='padding-left: 5' class=text2 bgcolor=#F6F6F6>%s</td>",
                htmlEscape(c.input.channelNameText()).c_str());
    text += "</tr>";
    writeFormatRows(text, columns, rinex);
    writeEpochRows(text, columns);
    writeHeaderRows(text, columns, rinex, antennas);
    text += "</table>";
}

void buildGeneralPage(const StatisticPageView& view, PageElement& ddd) {
    std::string text;
    if (view.engine.workspace != nullptr) writeGeneralStatistic(*view.engine.workspace, antennaCalTable(), text);
    // Set also without a workspace, where the empty string clears what the element showed before.
    ddd.setInnerHtml(text);
}

}  // namespace reports
