#include "model/data_type_catalog.h"

#include <charconv>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace model;

namespace {

// Parses "3-10, 12, 14-21" into the listed ids.
std::vector<int> idList(std::string_view text) {
    std::vector<int> ids;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        int first = 0;
        int last = 0;
        auto r = std::from_chars(item.data(), item.data() + item.size(), first);
        last = first;
        if (r.ptr != item.data() + item.size() && *r.ptr == '-')
            std::from_chars(r.ptr + 1, item.data() + item.size(), last);
        for (int id = first; id <= last; ++id) ids.push_back(id);
    }
    return ids;
}

// Assigns value to every id of each list; fails on an id listed twice.
std::map<int, int> assignLists(const std::vector<std::pair<int, std::string_view>>& lists) {
    std::map<int, int> out;
    for (const auto& [value, text] : lists)
        for (int id : idList(text)) EXPECT_TRUE(out.emplace(id, value).second) << "id " << id << " listed twice";
    return out;
}

std::set<int> catalogIds() {
    std::set<int> ids;
    for (const DataTypeCatalogRow& row : dataTypeCatalog())
        if (row.id != 0) {
            EXPECT_TRUE(ids.insert(row.id).second) << "catalogue id " << row.id << " twice";
        }
    return ids;
}

std::set<int> propertyIds() {
    std::set<int> ids;
    for (const DataTypePropertiesRow& row : dataTypeProperties()) {
        EXPECT_EQ(row.lastId, 0) << row.firstId;
        EXPECT_TRUE(ids.insert(row.firstId).second) << "properties id " << row.firstId << " twice";
    }
    return ids;
}

const std::vector<std::pair<int, std::string_view>> kPlotKindLists = {
    {0, "3-10, 12-21, 59-60, 62-69, 71-76, 78-84, 86-174, 176-179, 212-217, 269-276, 278-286, 307, 310-321, "
        "324-336, 339-346, 349-351, 354-357, 360-364, 367-373, 376-383, 486, 489-530, 533-537, 540-546, "
        "567-569, 598-602, 605-611, 614-627, 630-639, 738-747, 750-752, 755-760, 763-767, 770, 773-780, "
        "783-792"},
    {1, "85, 277"},
    {2, "181-184, 186-195, 197-203, 205-211, 219-221, 231-238, 241-244, 294-297, 548-563, 571-594"},
    {5, "252-253, 258-260"},
    {6, "261-264"},
    {7, "265-267"},
    {8, "254-257"},
    {9, "1"},
    {10, "2"},
    {11, "223-226"},
    {12, "227-228"},
    {13, "230"},
};

const std::vector<std::pair<int, std::string_view>> kDecimalsLists = {
    {0, "63, 71-76, 78-79, 85-158, 160-162, 174, 176, 200, 236-237, 273-279, 307, 310-312, 316-321, 324-326, "
        "331-336, 339-340, 344-346, 349-351, 354-357, 360-364, 367-370, 376-383, 486, 489-511, 514-521, 523, "
        "526-527, 533-537, 541-546, 551-555, 560-563, 567-569, 571-575, 577-594, 598, 605, 614-617, 622-625, "
        "630-632, 637-639, 741-742, 747, 756-760, 767, 784, 789-791"},
    {2, "59-60, 159, 181-184, 186-189, 197-199, 205-207, 212-217, 529-530, 556, 576, 738, 746, 750-752, 755, "
        "773, 783"},
    {3, "80-84, 190-192, 252-267, 269-272, 280-286, 313-315, 327-330, 341-343, 371-373, 525, 743"},
    {4, "3-5, 8-10, 12-21, 62, 64-69, 163-164, 177-179, 599-602, 608-611, 620-621, 626-627, 633-636, 744-745, "
        "763-766, 770, 774-780, 787-788, 792"},
    {5, "201-203, 208-211, 522, 524, 528"},
    {6, "219-221, 223-228, 230-235, 238, 294-297, 540, 548-550, 557-559"},
    {7, "193-195, 241-244"},
    {8, "1-2, 6-7"},
    {10, "165-173"},
    {11, "512-513, 606-607, 618-619, 739-740, 785-786"},
};

}  // namespace

TEST(DataTypeCatalog, TablesHaveTheirRowCountsAndAnEndRow) {
    ASSERT_EQ(dataTypeCatalog().size(), std::size_t{kDataTypeCatalogRows} + 1);
    const DataTypeCatalogRow& end = dataTypeCatalog().back();
    EXPECT_EQ(end.id, 0);
    EXPECT_EQ(end.labelFlags, 0);
    EXPECT_EQ(end.shortLabel, "?");
    EXPECT_EQ(end.longLabel, "?");
    EXPECT_EQ(dataTypeProperties().size(), std::size_t{kDataTypePropertiesRows});
    for (const DataTypeCatalogRow& row : dataTypeCatalog().first(kDataTypeCatalogRows)) {
        EXPECT_GT(row.id, 0);
        EXPECT_LT(row.id, kDataTypeCount);
        EXPECT_FALSE(row.longLabel.empty()) << row.id;
    }
}

TEST(DataTypeCatalog, LabelAndPropertiesRowsDifferOnlyByTheKnownIds) {
    const std::set<int> labelled = catalogIds();
    const std::set<int> withProps = propertyIds();
    std::set<int> labelOnly;
    std::set<int> propsOnly;
    for (int id : labelled)
        if (!withProps.count(id)) labelOnly.insert(id);
    for (int id : withProps)
        if (!labelled.count(id)) propsOnly.insert(id);
    EXPECT_EQ(labelOnly, (std::set<int>{70, 642, 827, 828}));
    const std::vector<int> expected = idList("88, 161-162, 165-173, 176, 181-182, 190-191, 198-199, 205-207, 219, "
                                             "221, 230, 258-259, 269-286, 339-346, 349-351");
    EXPECT_EQ(expected.size(), 56u);
    EXPECT_EQ(propsOnly, std::set<int>(expected.begin(), expected.end()));
}

TEST(DataTypeCatalog, MessageMarksAndSkippedUbxFieldsHaveNoLabel) {
    for (int id : idList("308-309, 323, 353, 359, 366, 375, 487-488, 532, 539, 566, 597, 604, 613, 629, 736-737, "
                         "749, 754, 762, 769, 772, 782, 547, 564, 570, 595"))
        EXPECT_FALSE(catalogLabel(id).has_value()) << id;
}

TEST(DataTypeCatalog, PlotKindAndDecimalsListsMatchThePropertiesRows) {
    const std::map<int, int> kinds = assignLists(kPlotKindLists);
    const std::map<int, int> decimals = assignLists(kDecimalsLists);
    std::set<int> kindIds;
    std::set<int> decimalIds;
    for (const auto& [id, v] : kinds) kindIds.insert(id);
    for (const auto& [id, v] : decimals) decimalIds.insert(id);
    EXPECT_EQ(kindIds, decimalIds);
    EXPECT_EQ(kindIds, propertyIds());

    const std::set<int> notPlottable = {78, 79, 85, 163, 277};
    for (const DataTypePropertiesRow& row : dataTypeProperties()) {
        const int id = row.firstId;
        if (!kinds.count(id) || !decimals.count(id)) continue;
        EXPECT_EQ(row.plotKind, kinds.at(id)) << id;
        EXPECT_EQ(row.decimals, decimals.at(id)) << id;
        EXPECT_EQ(row.plottable, notPlottable.count(id) ? 0 : 1) << id;
    }
}

TEST(DataTypeCatalog, LabelFlagsFollowTheirIdLists) {
    const std::map<int, int> flags = assignLists({
        {3, "86-87, 89-158, 160, 174, 307, 310-312, 317-321, 324-326, 331-336, 354-357, 360-364, 367-370, "
            "376-383, 486, 642"},
        {4, "6-7"},
        {8, "163-164, 177-178"},
        {2, "330"},
        {16, "244"},
        {32, "197, 200-203, 208-211, 220, 231-238, 294-297"},
    });
    for (const DataTypeCatalogRow& row : dataTypeCatalog().first(kDataTypeCatalogRows)) {
        const auto it = flags.find(row.id);
        EXPECT_EQ(row.labelFlags, it == flags.end() ? 0 : it->second) << row.id;
    }
    // Every flagged id has a row.
    for (const auto& [id, v] : flags) EXPECT_NE(findCatalogRow(id), nullptr) << id;
}

TEST(DataTypeCatalog, LookupsAnswerAsDocumented) {
    EXPECT_EQ(dataTypeClass(6), 8);
    EXPECT_EQ(dataTypeClass(201), 5);
    EXPECT_EQ(dataTypeClass(165), 10);
    EXPECT_EQ(dataTypeClass(999), kNoDataTypeClass);
    EXPECT_EQ(dataTypeClass(-1), kNoDataTypeClass);
    EXPECT_EQ(dataTypeClass(70), kNoDataTypeClass);

    EXPECT_EQ(dataTypePlottable(85), 0);
    EXPECT_EQ(dataTypePlottable(201), 1);
    EXPECT_EQ(dataTypePlottable(999), 0);

    for (int id : {1, 2, 261, 265}) EXPECT_TRUE(dataTypeIsMapPlot(id)) << id;
    for (int id : {252, 201, 254, 999}) EXPECT_FALSE(dataTypeIsMapPlot(id)) << id;

    for (int id : {220, 221, 231, 235, 238}) EXPECT_EQ(dataTypePairKind(id), 2) << id;
    for (int id : {227, 228}) EXPECT_EQ(dataTypePairKind(id), 1) << id;
    for (int id : {219, 230, 239, 226, 0}) EXPECT_EQ(dataTypePairKind(id), 0) << id;

    EXPECT_EQ(catalogLabel(489), "iTOW");
    ASSERT_TRUE(catalogLabel(86).has_value());
    EXPECT_EQ(*catalogLabel(86), "");
    EXPECT_FALSE(catalogLabel(309).has_value());
    EXPECT_FALSE(catalogLabel(0).has_value());
    EXPECT_FALSE(catalogLabel(-5).has_value());
}

TEST(DataTypeCatalog, LabelsKeepTheirExactSpelling) {
    struct Case {
        int id;
        std::string_view shortLabel;
        std::string_view longLabel;
    };
    const Case cases[] = {
        {1, "Horizontal View", "Horizontal View, m"},
        {81, "", "VDOP: Vorizontal dilution of precision"},
        {160, "", "Base Stantion ID"},
        {194, "", "SV Pos, Y  (computed)"},
        {310, "Msg Len", "[1005] Message Lenght, bytes"},
        {318, "DF024: GAL", "[1005] DF024 GAL: Indicator"},
        {321, "DF364: 1/4", "[1005] DF364: Quarter Cycle Indicator "},
        {498, "valid[2]: Resovl", "[NAV-PVT] valide[2]:: Time fully resolved"},
        {590, "flags:: spartnCorrUsed", "[NAV-SAT] flags:: spartnCorrUsed"},
        {739, "Lat", "[GGA] Latitude, deg "},
        {778, "Std Lan", "[GST] Std of Latitude, m"},
        {151, "", "IRNSS used in RTK, DUAL+TRIPPLE freq"},
    };
    for (const Case& c : cases) {
        const DataTypeCatalogRow* row = findCatalogRow(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->shortLabel, c.shortLabel) << c.id;
        EXPECT_EQ(row->longLabel, c.longLabel) << c.id;
    }
    // Table order is kept: the first and last rows.
    EXPECT_EQ(dataTypeCatalog()[0].id, 1);
    EXPECT_EQ(dataTypeCatalog()[kDataTypeCatalogRows - 1].id, 151);
}
