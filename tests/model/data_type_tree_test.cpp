/*
 * Checks the tree of data types that buildDataTypeTree makes from an array of presence flags,
 * together with the node operations it rests on. A test names the flagged ids, presenceOf turns
 * them into an array, and build runs the builder on a caller-owned root and returns the result as
 * text. Small trees are compared as that whole text; larger ones are searched by name with find
 * and compared through the ids or names of the children. Several tests build more than once on the
 * same root, so pointers from an earlier build must be looked up again. The last tests cover
 * refusal, deletion and the handling of names without a full build.
 */
#include "model/data_type_tree.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace model;

namespace {

using Presence = std::array<u8, kDataTypeCount>;

// Ids may come in any order and repeat, since each one only sets its entry to 1. An id outside the
// array, a negative one included, makes at() throw, so a mistyped id stops the test instead of
// writing out of bounds.
Presence presenceOf(std::initializer_list<int> ids) {
    Presence p{};
    for (int id : ids) p.at(static_cast<std::size_t>(id)) = 1;
    return p;
}

// One line per node: two spaces per level, the name, the id (display bits of
// a group), "G" for a group and "H" for a hidden node.
void dump(const DataTypeNode& node, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += std::string(node.name()) + " (" + std::to_string(node.id()) + ")";
    if (node.group()) out += " G";
    if (node.hidden()) out += " H";
    out += '\n';
    // Children follow their parent's line in stored order, so comparing two dumps checks sibling
    // order and nesting as well as names and ids.
    for (std::size_t i = 0; i < node.childCount(); ++i) dump(*node.child(i), depth + 1, out);
}

// Starts at depth 0, so the node passed in has no indent whatever its place in a larger tree.
std::string dump(const DataTypeNode& node) {
    std::string out;
    dump(node, 0, out);
    return out;
}

std::string build(DataTypeNode& root, const Presence& presence) {
    const DataTypeTreeRequest request{&root, presence};
    // A non-fatal check is needed here: the ASSERT macros return without a value and so do not
    // compile in a function that returns a string. If the builder refuses, the dump is still
    // returned and the caller's comparison runs too.
    EXPECT_EQ(buildDataTypeTree(&request), 1);
    return dump(root);
}

// The child of node reached by following names.
const DataTypeNode* find(const DataTypeNode& node, std::initializer_list<std::string_view> path) {
    // An empty path gives node itself. A name that isn't found sets at to null, which skips the
    // search for the remaining names, so the result is null however early the path breaks off.
    const DataTypeNode* at = &node;
    for (std::string_view name : path) {
        const DataTypeNode* next = nullptr;
        // Stops at the first match: with siblings of the same name, only the first can be reached.
        for (std::size_t i = 0; at && i < at->childCount() && !next; ++i)
            if (at->child(i)->name() == name) next = at->child(i);
        at = next;
    }
    return at;
}

// A null node gives an empty list, so the result of find can be passed straight in and a missing
// group shows up as a failed comparison instead of a crash.
std::vector<int> childIds(const DataTypeNode* node) {
    std::vector<int> ids;
    for (std::size_t i = 0; node && i < node->childCount(); ++i) ids.push_back(node->child(i)->id());
    return ids;
}

std::vector<std::string> childNames(const DataTypeNode* node) {
    std::vector<std::string> names;
    for (std::size_t i = 0; node && i < node->childCount(); ++i) names.emplace_back(node->child(i)->name());
    return names;
}

// The node itself is not counted: a root with three groups of five leaves gives 3 + 15 = 18.
std::size_t countDescendants(const DataTypeNode& node) {
    std::size_t n = node.childCount();
    for (std::size_t i = 0; i < node.childCount(); ++i) n += countDescendants(*node.child(i));
    return n;
}

// Both ends are included, so range(324, 336) holds 13 ids; first above last gives an empty list.
std::vector<int> range(int first, int last) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id) ids.push_back(id);
    return ids;
}

}  // namespace

// A receiver with position, time, one DOP and GGA sentences: the derived
// position groups come with all their leaves, the others with what is present.
TEST(DataTypeTree, BuildsThePositionProjectTree) {
    const char* expected =
        "DataTypes (6) G\n"
        "  Receiver Data (6) G\n"
        "    Common (2) G\n"
        "      PVT (2) G\n"
        "        Position (2) G\n"
        "          Horizontal View (1)\n"
        "          Pos Type (85)\n"
        "          LLA (0) G\n"
        "            Lat (6)\n"
        "            Lon (7)\n"
        "            Alt (5)\n"
        "          XYZ (0) G\n"
        "            X (8)\n"
        "            Y (9)\n"
        "            Z (10)\n"
        "          UTM (0) G\n"
        "            View (2)\n"
        "            North (3)\n"
        "            East (4)\n"
        "          dENU (0) G\n"
        "            dE (177)\n"
        "            dN (178)\n"
        "            dU (179)\n"
        "        Time (0) G\n"
        "          Receiver Time (78)\n"
        "        SV Used (0) G\n"
        "          Total (86)\n"
        "        DOPs (0) G\n"
        "          HDOP (80)\n"
        "      Misc (0) G\n"
        "        Age of Corrections (159)\n"
        "        BaseStation ID (160)\n"
        "    NMEA Messages (0) G\n"
        "      GGA (0) G\n"
        "        Time (738)\n"
        "        Lat (739)\n"
        "        Lon (740)\n"
        "        PosType (741)\n"
        "        Sat Used (742)\n"
        "        HDOP (743)\n"
        "        Alt (744)\n"
        "        GeoidH (745)\n"
        "        AgeOfCorr (746)\n"
        "        BaseId (747)\n"
        "  Computed (4) G\n"
        "    Accuracy (0) G\n"
        "      Horizontal (163)\n"
        "      Vertical (164)\n"
        "  Statistic (4) G\n"
        "    General (816)\n"
        "    Positions & Accuracy (817)\n";

    DataTypeNode root;
    // The tree holds more leaves than there are flags here. The UTM leaves 2 to 4, the dENU leaves
    // 177 to 179 and the GGA fields 738 to 747 appear without being flagged, while 736 and 737 are
    // flagged and get no leaf of their own.
    EXPECT_EQ(build(root, presenceOf({1, 5, 6, 7, 8, 9, 10, 78, 80, 85, 86, 159, 160, 736, 737})), expected);
    EXPECT_EQ(root.parent(), nullptr);
    const DataTypeNode* gga = find(root, {"Receiver Data", "NMEA Messages", "GGA"});
    ASSERT_NE(gga, nullptr);
    EXPECT_EQ(gga->parent()->name(), "NMEA Messages");
}

TEST(DataTypeTree, EmptyPresenceStillHasTheFixedGroups) {
    DataTypeNode root;
    // General (816) is the one leaf that needs no flag. PVT stays although it has no children,
    // whereas NMEA Messages, Accuracy and Positions & Accuracy are gone.
    EXPECT_EQ(build(root, Presence{}),
              "DataTypes (6) G\n"
              "  Receiver Data (6) G\n"
              "    Common (2) G\n"
              "      PVT (2) G\n"
              "  Computed (4) G\n"
              "  Statistic (4) G\n"
              "    General (816)\n");
}

TEST(DataTypeTree, RtkByFreqAlwaysHoldsItsFourLeavesAndOneGroupPerSystem) {
    DataTypeNode root;
    build(root, presenceOf({96}));
    const DataTypeNode* byFreq = find(root, {"Receiver Data", "Common", "PVT", "Sat Used in RTK", "By Freq"});
    ASSERT_NE(byFreq, nullptr);
    EXPECT_EQ(childIds(byFreq), (std::vector<int>{120, 121, 122, 123}));
    EXPECT_EQ(childNames(byFreq),
              (std::vector<std::string>{"SNG Only", "DUAL Only", "TRIPPLE Only", "DUAL or TRIPPLE"}));
    // The 0 is the id of the By Freq group, which comes after the flagged leaf 96.
    EXPECT_EQ(childIds(byFreq->parent()), (std::vector<int>{96, 0}));

    build(root, presenceOf({98, 101}));
    // The second build replaced the nodes, so the pointer from the first one must not be used any
    // more.
    byFreq = find(root, {"Receiver Data", "Common", "PVT", "Sat Used in RTK", "By Freq"});
    ASSERT_NE(byFreq, nullptr);
    EXPECT_EQ(childNames(byFreq), (std::vector<std::string>{"SNG Only", "DUAL Only", "TRIPPLE Only",
                                                            "DUAL or TRIPPLE", "GLO", "GAL"}));
    // The two systems fit blocks of four ids, 128 + 4 * (id - 98): flag 98 gives 128 to 131 and
    // flag 101 gives 140 to 143. None of these leaves is flagged itself.
    EXPECT_EQ(childIds(find(*byFreq, {"GLO"})), (std::vector<int>{128, 129, 130, 131}));
    EXPECT_EQ(childNames(find(*byFreq, {"GAL"})),
              (std::vector<std::string>{"SNG", "DUAL", "TRIPPLE", "DUAL + TRIPPLE"}));
    EXPECT_EQ(childIds(find(*byFreq, {"GAL"})), (std::vector<int>{140, 141, 142, 143}));
    EXPECT_EQ(childNames(byFreq->parent()), (std::vector<std::string>{"GLO", "GAL", "By Freq"}));
}

TEST(DataTypeTree, SystemCountGroupsHoldOnlyPresentCounts) {
    DataTypeNode root;
    // The flags are given out of order on purpose of no effect: 111 lands alone under PPP, and 87,
    // 153 and 158 come out ascending under SV Tracked although their ids are far apart. No SV Used
    // id is flagged, so that group is missing altogether, not empty.
    build(root, presenceOf({111, 87, 153, 158}));
    const DataTypeNode* ppp = find(root, {"Receiver Data", "Common", "PVT", "Sat Used in PPP"});
    ASSERT_NE(ppp, nullptr);
    EXPECT_EQ(childNames(ppp), std::vector<std::string>{"IRNSS"});
    EXPECT_EQ(childIds(ppp), std::vector<int>{111});
    EXPECT_EQ(childIds(find(root, {"Receiver Data", "Common", "PVT", "SV Tracked"})),
              (std::vector<int>{87, 153, 158}));
    EXPECT_EQ(find(root, {"Receiver Data", "Common", "PVT", "SV Used"}), nullptr);
}

TEST(DataTypeTree, UbxRunsSkipTheUnusedFieldIds) {
    DataTypeNode root;
    build(root, presenceOf({487, 539, 566}));
    const DataTypeNode* ubx = find(root, {"Receiver Data", "UBLOX Messages"});
    ASSERT_NE(ubx, nullptr);
    // The order is not that of the ids: NAV-SAT, with fields from 567, stands before RXM-RAWX,
    // with fields from 540. Flag 487 adds no child.
    EXPECT_EQ(childNames(ubx), (std::vector<std::string>{"[01-35] NAV-SAT", "[02-15] RXM-RAWX"}));

    // Flag 566 brings in the ids after it, 567 to 594 without 570, which makes 27 leaves.
    std::vector<int> navSat = {567, 568, 569};
    for (int id : range(571, 594)) navSat.push_back(id);
    EXPECT_EQ(childIds(ubx->child(0)), navSat);
    // Flag 539 does the same for 540 to 563 without 547, which makes 23 leaves.
    std::vector<int> rawx = range(540, 546);
    for (int id : range(548, 563)) rawx.push_back(id);
    EXPECT_EQ(childIds(ubx->child(1)), rawx);
    EXPECT_EQ(ubx->child(1)->child(0)->name(), "rcvTow");
    EXPECT_EQ(ubx->child(1)->lastChild()->name(), "trkStat[3]: 1/2 sub");
    EXPECT_EQ(ubx->child(0)->group(), 1);
    EXPECT_EQ(ubx->child(0)->id(), 0);
}

TEST(DataTypeTree, CatalogRunNamesLeavesByShortLabelOrQuestionMark) {
    DataTypeNode parent("parent", 0, 1);
    // Both bounds are exclusive: 639 and 643 give 640, 641 and 642.
    addCatalogRun(parent, "run", 639, 643);
    // Between 545 and 549 lie three ids but only two leaves result, because 547 is left out here
    // just as in the RXM-RAWX run.
    addCatalogRun(parent, "raw", 545, 549);
    const DataTypeNode* run = parent.child(0);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(childIds(run), (std::vector<int>{640, 641, 642}));
    // 640 and 641 have no catalogue row; 642 has one with no short label.
    EXPECT_EQ(childNames(run), (std::vector<std::string>{"?", "?", ""}));
    EXPECT_EQ(childNames(parent.child(1)), (std::vector<std::string>{"version", "Pseudorange"}));
    EXPECT_EQ(run->child(0)->group(), 0);
}

TEST(DataTypeTree, SatelliteDataGroupsFollowTheMeasurementsPresent) {
    DataTypeNode root;
    build(root, presenceOf({165, 183, 184, 197, 201, 202, 222}));
    const DataTypeNode* sv = find(root, {"Receiver Data", "Common", "SV Data"});
    ASSERT_NE(sv, nullptr);
    EXPECT_EQ(childNames(sv), (std::vector<std::string>{"Elevation", "Azimuth", "SNR", "Code", "Code Steered",
                                                        "Phase", "Phase Steered", "Combinations", "Functions"}));
    // 222 is flagged and still missing, as is 229: these are the skipped combinations. The ids
    // listed appear without flags of their own.
    EXPECT_EQ(childIds(find(*sv, {"Combinations", "Single RCV"})),
              (std::vector<int>{219, 220, 221, 231, 232, 233, 234, 235, 236, 237, 238}));
    // The order matters here: 224 comes before 223.
    EXPECT_EQ(childIds(find(*sv, {"Combinations", "Dual RCV"})), (std::vector<int>{224, 223}));
    EXPECT_EQ(childNames(find(*sv, {"Functions"})),
              (std::vector<std::string>{"Mean SNR", "Code meas Cnt", "Phase meas Cnt", "SNR meas Cnt", "By Elev",
                                        "By Azim", "By Azim/Elev"}));
    // 253 is not part of the run, so the ids jump from 252 to 254.
    EXPECT_EQ(childIds(find(*sv, {"Functions", "By Elev"})), (std::vector<int>{252, 254, 255, 256, 257}));
    EXPECT_EQ(childIds(find(*sv, {"Functions", "By Azim/Elev"})), (std::vector<int>{263, 264, 265, 266, 267}));
    EXPECT_EQ(childIds(find(root, {"Statistic", "Measurements"})), (std::vector<int>{829, 830, 831, 832, 833}));
    EXPECT_EQ(find(root, {"Computed", "SV Elev/Azim"}), nullptr);

    // The skipped combination ids alone do not make the group.
    build(root, presenceOf({222, 229}));
    EXPECT_EQ(find(root, {"Receiver Data", "Common", "SV Data"}), nullptr);
}

TEST(DataTypeTree, OptionalLeavesNeedTheirOwnFlags) {
    DataTypeNode root;
    // Clock offsets per system: only the systems present. Steered series only
    // next to their raw series.
    build(root, presenceOf({78, 166, 168, 172, 183, 201, 203}));
    const DataTypeNode* time = find(root, {"Receiver Data", "Common", "PVT", "Time"});
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(childNames(time), (std::vector<std::string>{"Receiver Time", "ClkOff By Sys", "Clock Offset Dot"}));
    EXPECT_EQ(childIds(find(*time, {"ClkOff By Sys"})), (std::vector<int>{168, 172}));
    // 211 is not flagged but comes along with 203; the build below, without 203, has neither. The
    // closing 0 is the id of a group.
    EXPECT_EQ(childIds(find(root, {"Receiver Data", "Common", "SV Data"})), (std::vector<int>{183, 203, 211, 201, 0}));
    build(root, presenceOf({166, 183, 201}));
    EXPECT_EQ(childIds(find(root, {"Receiver Data", "Common", "SV Data"})), (std::vector<int>{183, 201, 0}));

    // Station messages: one run per message mark, fields named by short label.
    build(root, presenceOf({308, 323, 330}));
    const DataTypeNode* rtcm = find(root, {"Receiver Data", "RTCM3 Messages"});
    ASSERT_NE(rtcm, nullptr);
    EXPECT_EQ(childNames(rtcm), std::vector<std::string>{"1006"});
    EXPECT_EQ(childIds(rtcm->child(0)), range(324, 336));
    EXPECT_EQ(childNames(rtcm->child(0)).front(), "Msg Len");
    EXPECT_EQ(childNames(rtcm->child(0)).back(), "DF364: 1/4");
}

TEST(DataTypeTree, RebuildReplacesTheTree) {
    const Presence presence = presenceOf({5, 6, 7, 197, 736, 737});
    DataTypeNode root;
    // addChild returns the new node, so the leaf goes below "stale" and the old tree is two levels
    // deep.
    root.addChild("stale", 3, 1).addChild("leaf", 9, 0);
    const std::string once = build(root, presence);
    EXPECT_EQ(once.find("stale"), std::string::npos);
    // A builder that appended to the existing children would give a longer text the second time.
    EXPECT_EQ(build(root, presence), once);
    EXPECT_EQ(root.childCount(), 3u);
}

TEST(DataTypeTree, RefusesAMissingRequest) {
    EXPECT_EQ(buildDataTypeTree(nullptr), 0);
    DataTypeNode root;
    root.addChild("kept", 1, 0);
    const Presence presence = presenceOf({1});
    const DataTypeTreeRequest noRoot{nullptr, presence};
    EXPECT_EQ(buildDataTypeTree(&noRoot), 0);
    // Flag 1 lies within the first 100 entries, so it is the short length alone that causes the
    // refusal.
    const DataTypeTreeRequest shortFlags{&root, std::span<const u8>(presence).first(100)};
    EXPECT_EQ(buildDataTypeTree(&shortFlags), 0);
    // None of the refused calls touched the tree. The leading space comes from the root's empty
    // name, which dump prints before the id.
    EXPECT_EQ(dump(root), " (0)\n  kept (1)\n");
}

TEST(DataTypeTree, DeleteRemovesEveryDescendantAndAnswersTheOldChildCount) {
    DataTypeNode root;
    for (int g = 0; g < 3; ++g) {
        DataTypeNode& group = root.addChild("group", 0, 1);
        // The ids 100 to 104 repeat in every group; nodes need no unique id.
        for (int i = 0; i < 5; ++i) group.addChild("leaf", 100 + i, 0);
    }
    EXPECT_EQ(countDescendants(root), 18u);
    // The answer is the number of direct children before the call, 3, not the 18 nodes removed. An
    // empty root and a null pointer both give 0.
    EXPECT_EQ(deleteDataTypeTree(&root), 3);
    EXPECT_EQ(countDescendants(root), 0u);
    EXPECT_EQ(root.child(0), nullptr);
    EXPECT_EQ(root.lastChild(), nullptr);
    EXPECT_EQ(deleteDataTypeTree(&root), 0);
    EXPECT_EQ(deleteDataTypeTree(nullptr), 0);

    // A built tree goes the same way and the root can be rebuilt.
    build(root, presenceOf({1, 6, 7}));
    EXPECT_EQ(deleteDataTypeTree(&root), 3);
    // Afterwards the root prints like a newly constructed one, with an empty name and id 0, and
    // not as "DataTypes".
    root.initRoot();
    EXPECT_EQ(dump(root), " (0)\n");
}

TEST(DataTypeNode, NodeOperationsKeepParentAndOrder) {
    DataTypeNode root;
    DataTypeNode& a = root.addChild("a", 1, 0);
    DataTypeNode& b = root.addChild("b", 2, 1);
    EXPECT_EQ(root.childCount(), 2u);
    // The reference a was taken before b was added, so this also checks that adding a sibling does
    // not move existing nodes.
    EXPECT_EQ(root.child(0), &a);
    EXPECT_EQ(root.lastChild(), &b);
    EXPECT_EQ(root.child(2), nullptr);
    EXPECT_EQ(b.parent(), &root);
    b.addChild("c", 3, 0);
    // assign replaces name, id and group flag but keeps the children: b still has "c" below it
    // although it is no longer marked as a group.
    b.assign("renamed", 7, 0);
    EXPECT_EQ(b.name(), "renamed");
    EXPECT_EQ(b.id(), 7);
    EXPECT_EQ(b.group(), 0);
    EXPECT_EQ(b.childCount(), 1u);
    EXPECT_EQ(b.hidden(), 0);
}

TEST(DataTypeNode, LongNamesAreCutAtACharacterBoundary) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::string a30(30, 'a');
    const std::string a29(29, 'a');
    // A name keeps at most 31 bytes, and a UTF-8 character that doesn't fit whole is dropped.
    // Thirty letters plus a two-byte character make 32 bytes; a cut at 31 would leave half of it,
    // so 30 remain. The last name is only 18 bytes and stays whole. Some literals are split
    // because a hex escape would otherwise take the following "b" as another digit.
    const Case cases[] = {
        {std::string(31, 'x'), std::string(31, 'x')},
        {std::string(40, 'x'), std::string(31, 'x')},
        {a30 + "\xC3\xA9", a30},                     // two-byte character would end at byte 32
        {a29 + "\xE2\x82\xAC" "b", a29},             // three-byte character across the limit
        {a30 + "\xC3\xA9" "z", a30},
        {"Melbourne-W\xC3\xBC" "bbena", "Melbourne-W\xC3\xBC" "bbena"},
    };
    // The limit must hold on all three ways a name gets into a node: constructor, assign and
    // addChild.
    for (const Case& c : cases) {
        DataTypeNode node(c.in, 1, 0);
        EXPECT_EQ(node.name(), c.out) << c.in;
        node.assign(c.in, 2, 0);
        EXPECT_EQ(node.name(), c.out) << c.in;
        EXPECT_EQ(node.addChild(c.in, 3, 0).name(), c.out) << c.in;
    }
}
