// Message statistic calculators: real logs against counts taken from their
// bytes here, and hand-set counters for the rules on row keys and order.

#include "reports/message_stats.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/nmea/nmea_parser.h"
#include "model/processing_status.h"
#include "model/workspace.h"
#include "support/message_counts.h"
#include "support/test_data.h"

namespace {

using model::SourceType::kNmea;
using model::SourceType::kRtcm3;
using model::SourceType::kUblox;
namespace fs = std::filesystem;

// Inputs loaded into channels 0.. and attached to the epoch index.
struct Project {
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();

    void load(const fs::path& path, model::SourceTypeCode type) {
        const int i = ws->job.inputCount++;
        model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(i)].path, path.string());
        // A log of sentences without a fix is read through with no epoch:
        // its counters still stand.
        const int status = decoders::loadInputFile(*ws, i, type);
        ASSERT_TRUE(status == 0 || status == model::ProcessingStatus::kNoEpochsDecoded) << path << ": " << status;
    }
    model::ChannelRecord& channel(int c) {
        if (ws->job.inputCount <= c) ws->job.inputCount = static_cast<model::u8>(c + 1);
        return ws->channels[static_cast<std::size_t>(c)];
    }
    const model::EpochIndex* index() {
        EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, ws->job.inputCount));
        return &ws->epochIndex;
    }
};

const reports::NmeaStatRow* nmeaRow(const reports::NmeaStatTable& t, std::string_view name) {
    for (const auto& row : t.rows)
        if (row.nameText() == name) return &row;
    return nullptr;
}

const reports::MsgStatRow* rtcmRow(const reports::MsgStatTable& t, int number) {
    for (const auto& row : t.rows)
        if (row.messageNumber == number) return &row;
    return nullptr;
}

TEST(MessageStats, NmeaSentencesOfTwoReceiversAgainstTheirLines) {
    SKARVELIN_DATA_FILE(mt3339, "nmea/mt3339.log");
    SKARVELIN_DATA_FILE(sirf, "nmea/sirfstarv-nmea.log");
    Project p;
    p.load(mt3339, kNmea);
    p.load(sirf, kNmea);
    reports::NmeaStatTable table;
    ASSERT_EQ(reports::collectNmeaMsgStats(p.index(), -1, -1, nullptr, nullptr, &table), 1);

    // Rows: channel 0's names in file order, then channel 1's new ones.
    std::vector<std::string> order;
    const fs::path files[] = {mt3339, sirf};
    for (int c = 0; c < 2; ++c) {
        int total = 0;
        for (const auto& k : testsupport::nmeaSentenceCounts(testsupport::readAll(files[c]))) {
            if (std::find(order.begin(), order.end(), k.key) == order.end()) order.push_back(k.key);
            const reports::NmeaStatRow* row = nmeaRow(table, k.key);
            ASSERT_NE(row, nullptr) << k.key;
            EXPECT_EQ(row->count[c], k.good) << k.key;
            EXPECT_EQ(row->errors[c], k.bad) << k.key;
            total += k.good + k.bad;
        }
        EXPECT_EQ(table.total[c], total);
    }
    ASSERT_EQ(table.rows.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(table.rows[i].nameText(), order[i]);
    EXPECT_EQ(nmeaRow(table, "GPGGA")->count, (std::array<plot::i32, 6>{30, 59, 0, 0, 0, 0}));
    EXPECT_EQ(nmeaRow(table, "GPGSA")->count[1], 0);
    EXPECT_EQ(nmeaRow(table, "GLGGA")->count[0], 0);
}

TEST(MessageStats, NmeaBadChecksumsAreCountedApart) {
    SKARVELIN_DATA_FILE(path, "nmea/pygpsdata-nmeabadck.log");
    Project p;
    p.load(path, kNmea);
    reports::NmeaStatTable table;
    ASSERT_EQ(reports::collectNmeaMsgStats(p.index(), -1, -1, nullptr, nullptr, &table), 1);
    ASSERT_EQ(table.rows.size(), 1u);
    EXPECT_EQ(table.rows[0].nameText(), "GNRMC");
    EXPECT_EQ(table.rows[0].count[0], 1);
    EXPECT_EQ(table.rows[0].errors[0], 2);
    EXPECT_EQ(table.total[0], 3);
}

TEST(MessageStats, RtcmFramesOfTwoStreamsAgainstTheirBytes) {
    SKARVELIN_DATA_FILE(gpsd, "rtcm3/rtcm3.2.log");
    SKARVELIN_DATA_FILE(badCrc, "rtcm3/pygpsdata-MIXED-RTCM3BADCRC.log");
    Project p;
    p.load(gpsd, kRtcm3);
    p.load(badCrc, kRtcm3);
    reports::MsgStatTable table;
    ASSERT_EQ(reports::collectRtcmMsgStats(p.index(), -1, -1, nullptr, nullptr, &table), 1);

    const std::vector<int> firstChannel = {1087, 1097, 1107, 1077, 1044, 1007, 1008, 1033, 63, 1019, 1020, 1046, 1045};
    const std::vector<int> goodCounts = {24, 24, 24, 23, 1, 3, 3, 3, 13, 32, 24, 9, 9};
    ASSERT_GE(table.rows.size(), firstChannel.size());
    for (std::size_t i = 0; i < firstChannel.size(); ++i) {
        EXPECT_EQ(table.rows[i].messageNumber, firstChannel[i]);
        EXPECT_EQ(table.rows[i].count[0], goodCounts[i]) << firstChannel[i];
    }
    // Every good frame of both streams, as their bytes hold them.
    const fs::path files[] = {gpsd, badCrc};
    for (int c = 0; c < 2; ++c) {
        const auto counts = testsupport::rtcmFrameCounts(testsupport::readAll(files[c]));
        int rowsWithGood = 0;
        for (const auto& row : table.rows) rowsWithGood += row.count[c] > 0 ? 1 : 0;
        EXPECT_EQ(rowsWithGood, static_cast<int>(counts.size()));
        for (const auto& k : counts) {
            ASSERT_NE(rtcmRow(table, k.key), nullptr) << k.key;
            EXPECT_EQ(rtcmRow(table, k.key)->count[c], k.good) << k.key;
        }
    }
    // The corrupted 1005 of the second stream: a row of its own, no good frame.
    ASSERT_NE(rtcmRow(table, 1005), nullptr);
    EXPECT_EQ(rtcmRow(table, 1005)->count[1], 0);
    EXPECT_EQ(rtcmRow(table, 1005)->errors[1], 1);
}

TEST(MessageStats, UbxFramesOfTwoReceiversAgainstTheirBytes) {
    SKARVELIN_DATA_FILE(mixed, "ubx/pygpsdata-MIXED.log");
    SKARVELIN_DATA_FILE(m8t, "ubx/ublox-neo-m8t.log");
    Project p;
    p.load(mixed, kUblox);
    p.load(m8t, kUblox);
    reports::MsgStatTable table;
    ASSERT_EQ(reports::collectUbxMsgStats(p.index(), -1, -1, nullptr, nullptr, &table), 1);
    std::vector<std::pair<int, int>> order;
    const fs::path files[] = {mixed, m8t};
    for (int c = 0; c < 2; ++c) {
        for (const auto& k : testsupport::ubxFrameCounts(testsupport::readAll(files[c]))) {
            if (std::find(order.begin(), order.end(), k.key) == order.end()) order.push_back(k.key);
            const auto row = std::find_if(table.rows.begin(), table.rows.end(), [&](const reports::MsgStatRow& r) {
                return r.firstId == k.key.first && r.secondId == k.key.second;
            });
            ASSERT_NE(row, table.rows.end());
            EXPECT_EQ(row->count[c], k.good);
            EXPECT_EQ(row->errors[c], 0);
        }
    }
    ASSERT_EQ(table.rows.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(std::make_pair(int{table.rows[i].firstId}, int{table.rows[i].secondId}), order[i]);
}

TEST(MessageStats, RowsKeysAndOrderFromHandSetCounters) {
    Project p;
    model::ChannelRecord& a = p.channel(0);
    a.rtcmCounters = {{1005, 0, 2}, {2000, 4, 1}, {2001, 0, 7}, {4072, 3, 0}};
    a.binexCounters = {{0x7F, 0x05, 11}, {0x01, 0x01, 3}};
    p.channel(1);  // a channel of another format: no counters
    model::ChannelRecord& c = p.channel(2);
    c.rtcmCounters = {{4072, 9, 1}, {63, 0, 5}, {1019, 2, 0}};
    c.binexCounters = {{0x01, 0x01, 6}, {0x7E, 0x00, 1}};
    const model::EpochIndex* index = p.index();

    reports::MsgStatTable rtcm;
    rtcm.rows.resize(3);  // left over from an earlier page
    ASSERT_EQ(reports::collectRtcmMsgStats(index, -1, -1, nullptr, nullptr, &rtcm), 1);
    // 1005 only failed but is counted; 2000 outside the ranges with good
    // frames has a row; 2001 and 63 outside the ranges and only bad have none.
    std::vector<int> numbers;
    for (const auto& row : rtcm.rows) numbers.push_back(row.messageNumber);
    EXPECT_EQ(numbers, (std::vector<int>{1005, 2000, 4072, 1019}));
    EXPECT_EQ(rtcmRow(rtcm, 4072)->count, (std::array<plot::i32, 6>{3, 0, 9, 0, 0, 0}));
    EXPECT_EQ(rtcmRow(rtcm, 4072)->errors, (std::array<plot::i32, 6>{0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(rtcmRow(rtcm, 1019)->count[0], 0);

    reports::MsgStatTable binex;
    ASSERT_EQ(reports::collectBinexMsgStats(index, -1, -1, nullptr, nullptr, &binex), 1);
    ASSERT_EQ(binex.rows.size(), 3u);
    EXPECT_EQ(binex.rows[0].firstId, 0x7F);
    EXPECT_EQ(binex.rows[1].count, (std::array<plot::i32, 6>{3, 0, 6, 0, 0, 0}));
    EXPECT_EQ(binex.rows[2].secondId, 0x00);
    for (const auto& row : binex.rows) EXPECT_EQ(row.errors, (std::array<plot::i32, 6>{}));

    reports::MsgStatTable tps = rtcm;
    EXPECT_EQ(reports::collectTpsMsgStats(index, -1, -1, nullptr, nullptr, &tps), 1);
    EXPECT_TRUE(tps.rows.empty());
}

TEST(MessageStats, NullIndexOrOutputFails) {
    Project p;
    p.channel(0);
    const model::EpochIndex* index = p.index();
    reports::MsgStatTable t;
    reports::NmeaStatTable n;
    for (auto* collect : {reports::collectTpsMsgStats, reports::collectBinexMsgStats, reports::collectRtcmMsgStats,
                          reports::collectUbxMsgStats}) {
        EXPECT_EQ(collect(nullptr, -1, -1, nullptr, nullptr, &t), 0);
        EXPECT_EQ(collect(index, -1, -1, nullptr, nullptr, nullptr), 0);
    }
    EXPECT_EQ(reports::collectNmeaMsgStats(nullptr, -1, -1, nullptr, nullptr, &n), 0);
    EXPECT_EQ(reports::collectNmeaMsgStats(index, -1, -1, nullptr, nullptr, nullptr), 0);
}

TEST(MessageStats, CountedRtcmRanges) {
    for (const auto& [number, counted] : std::vector<std::pair<int, bool>>{{1000, false},
                                                                           {1001, true},
                                                                           {1046, true},
                                                                           {1047, false},
                                                                           {1056, false},
                                                                           {1057, true},
                                                                           {1270, true},
                                                                           {1271, false},
                                                                           {4066, false},
                                                                           {4067, true},
                                                                           {4095, true},
                                                                           {63, false},
                                                                           {2000, false}})
        EXPECT_EQ(reports::isCountedRtcmMessage(number), counted) << number;
}

}  // namespace
