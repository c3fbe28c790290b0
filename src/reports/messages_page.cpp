// The Messages page: per input format of the project, the messages of each
// file with their good and bad checksum counts and a description.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "model/source_type.h"
#include "model/ubx_messages.h"
#include "reports/message_stats.h"
#include "reports/message_titles.h"
#include "reports/page_text.h"
#include "reports/report_pages.h"

namespace reports {

namespace {

using model::SourceTypeCode;
namespace SourceType = model::SourceType;

// The channels of one format, in input order, with their escaped names.
struct SectionChannels {
    std::vector<std::size_t> index;
    std::vector<std::string> names;
    bool empty() const { return index.empty(); }
};

SectionChannels channelsOf(const model::Workspace& ws, SourceTypeCode type) {
    SectionChannels section;
    const std::size_t inputs = std::min<std::size_t>(ws.job.inputCount, model::kMaxInputs);
    for (std::size_t c = 0; c < inputs; ++c) {
        if (ws.channels[c].sourceType != type) continue;
        section.index.push_back(c);
        section.names.push_back(htmlEscape(ws.job.inputs[c].channelNameText()));
    }
    return section;
}

void openSection(std::string& text, std::string_view name, std::string_view frameId) {
    appendf(text, "<br><p class=level>%.*s messages statistic: </p>", static_cast<int>(name.size()), name.data());
    appendf(text, "<DIV style='display: block' id='%.*s'>", static_cast<int>(frameId.size()), frameId.data());
    text += "<table cellpadding=5 cellspacing=1 bgcolor=#CCCCCC>";
}

constexpr std::string_view kCloseSection = "</table></DIV>";
constexpr std::string_view kGoodBadHeads =
    "<td width=100 bgcolor=#F6F6F6 class=textBl align=center>Good CRC</td>"
    "<td width=100 bgcolor=#F6F6F6 class=textBl align=center>Bad CRC</td>";

// The ID column, one column per channel and the description column.
void writeCountHeader(const SectionChannels& section, std::string& text) {
    text += "<tr><td width=50 bgcolor=#F6F6F6 class=textBl>ID</td>";
    for (const std::string& name : section.names)
        appendf(text, "  <td bgcolor=#F6F6F6 class=textBl>%s</td>", name.c_str());
}

// Two header rows: the channel names over pairs of columns, then "Good CRC"
// and "Bad CRC" under each name.
void writeGoodBadHeader(const SectionChannels& section, std::string& text, bool description) {
    text += description ? "<tr><td width=50 bgcolor=#F6F6F6 class=textBl>ID</td>"
                        : "<tr><td width=50 bgcolor=#F6F6F6 class=textBl></td>";
    for (const std::string& name : section.names)
        appendf(text, "  <td colspan=%d bgcolor=#F6F6F6 class=textBl>%s</td>", 2, name.c_str());
    text += description ? "<td width=300 bgcolor=#F6F6F6 class=textBl>Description</td></tr>" : "</tr>";
    text += "  <tr><td width=70 bgcolor=#F6F6F6 class=textBl>ID</td>";
    for (std::size_t i = 0; i < section.names.size(); ++i) text += kGoodBadHeads;
    text += description ? "<td width=300 bgcolor=#F6F6F6 class=textBl></td></tr>" : "</tr>";
}

void writeGoodBadCells(const MsgStatRow& row, const SectionChannels& section, std::string& text) {
    for (const std::size_t c : section.index) {
        appendf(text, " <td bgcolor=white class=textBl align=center>%d</td>", row.count[c]);
        appendf(text, " <td bgcolor=white class=textBl align=center>%d</td>", row.errors[c]);
    }
}

void writeTpsSection(const SectionChannels& section, const model::EpochIndex& index, std::string& text) {
    MsgStatTable table;
    collectTpsMsgStats(&index, -1, -1, nullptr, nullptr, &table);
    openSection(text, "TPS", "TPS_STAT_DIV");
    writeCountHeader(section, text);
    text += "  <td width=300 bgcolor=#F6F6F6 class=textBl>Description</td></tr>";
    text += kCloseSection;  // a GREIS stream keeps no counters: no rows
}

// A share of a channel's sentences; 0 for a channel without sentences.
double shareOf(int count, int total) { return total > 0 ? count * 100.0 / total : 0.0; }

void writeNmeaSection(const SectionChannels& section, const model::EpochIndex& index, std::string& text) {
    NmeaStatTable table;
    collectNmeaMsgStats(&index, -1, -1, nullptr, nullptr, &table);
    openSection(text, "NMEA", "NMEA_STAT_DIV");
    writeGoodBadHeader(section, text, false);
    constexpr const char* kCell =
        " <td bgcolor=white class=textBl align=center>%d <font class=text1>(%.2f %%)</font></td>";
    for (const NmeaStatRow& row : table.rows) {
        appendf(text, " <tr><td bgcolor=white class=textBl>%s</td> ", htmlEscape(row.nameText()).c_str());
        for (const std::size_t c : section.index) {
            appendf(text, kCell, row.count[c], shareOf(row.count[c], table.total[c]));
            appendf(text, kCell, row.errors[c], shareOf(row.errors[c], table.total[c]));
        }
        text += " </tr>";
    }
    text += kCloseSection;
}

void writeBinexSection(const SectionChannels& section, const model::EpochIndex& index, std::string& text) {
    MsgStatTable table;
    collectBinexMsgStats(&index, -1, -1, nullptr, nullptr, &table);
    openSection(text, "BINEX", "BINEX_STAT_DIV");
    writeCountHeader(section, text);
    text += "<td width=300 bgcolor=#F6F6F6 class=textBl>Description</td></tr>";
    for (const MsgStatRow& row : table.rows) {
        appendf(text, " <tr><td bgcolor=white class=textBl>%02X_%02X</td>", row.firstId, row.secondId);
        for (const std::size_t c : section.index)
            appendf(text, " <td bgcolor=white class=textBl align=center>%d</td>", row.count[c]);
        const std::string title = htmlEscape(binexRecordTitle(row.firstId, row.secondId));
        appendf(text, "<td bgcolor=white class=text1>%s</td></tr>", title.c_str());
    }
    text += kCloseSection;
}

void writeRtcmSection(const SectionChannels& section, const model::EpochIndex& index, std::string& text) {
    MsgStatTable table;
    collectRtcmMsgStats(&index, -1, -1, nullptr, nullptr, &table);
    openSection(text, "RTCM3", "RTCM3_STAT_DIV");
    writeGoodBadHeader(section, text, true);
    for (const MsgStatRow& row : table.rows) {
        appendf(text, " <tr><td bgcolor=white class=textBl>%d</td>", row.messageNumber);
        writeGoodBadCells(row, section, text);
        const std::string title = htmlEscape(rtcmMessageTitle(row.messageNumber));
        appendf(text, "<td bgcolor=white class=text1>%s</td></tr>", title.c_str());
    }
    text += kCloseSection;
}

void writeUbxDescription(const MsgStatRow& row, std::string& text) {
    const int at = model::ubxMessageIndex(row.firstId, row.secondId);
    if (at < 0) {
        text += "<td bgcolor=white class=text1></td></tr>";
        return;
    }
    const model::UbxMessageRow& message = model::UbxMessageTable[static_cast<std::size_t>(at)];
    appendf(text, "<td bgcolor=white class=text1>[%s-%s] %s</td></tr>", htmlEscape(message.className).c_str(),
            htmlEscape(message.messageName).c_str(), htmlEscape(message.description).c_str());
}

void writeUbxSection(const SectionChannels& section, const model::EpochIndex& index, std::string& text) {
    MsgStatTable table;
    collectUbxMsgStats(&index, -1, -1, nullptr, nullptr, &table);
    openSection(text, "UBLOX", "UBLOX_STAT_DIV");
    writeGoodBadHeader(section, text, true);
    for (const MsgStatRow& row : table.rows) {
        appendf(text, " <tr><td bgcolor=white class=textBl>0x%02X 0x%02X</td>", row.firstId, row.secondId);
        writeGoodBadCells(row, section, text);
        writeUbxDescription(row, text);
    }
    text += kCloseSection;
}

using SectionWriter = void (*)(const SectionChannels&, const model::EpochIndex&, std::string&);

struct Section {
    SourceTypeCode type;
    SectionWriter write;
};

// The sections in the order they stand on the page.
constexpr Section kSections[] = {
    {SourceType::kTps, writeTpsSection},     {SourceType::kNmea, writeNmeaSection},
    {SourceType::kBinex, writeBinexSection}, {SourceType::kRtcm3, writeRtcmSection},
    {SourceType::kUblox, writeUbxSection},
};

}  // namespace

void buildMessagesPage(const StatisticPageView& view, PageElement& ddd) {
    std::string text;
    if (const model::Workspace* ws = view.engine.workspace) {
        for (const Section& section : kSections) {
            const SectionChannels channels = channelsOf(*ws, section.type);
            if (!channels.empty()) section.write(channels, ws->epochIndex, text);
        }
    }
    ddd.setInnerHtml(text);
}

}  // namespace reports
