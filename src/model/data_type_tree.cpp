#include "model/data_type_tree.h"

#include <algorithm>
#include <initializer_list>

#include "model/data_type_catalog.h"

namespace model {

DataTypeNode::DataTypeNode(std::string_view name, i32 id, u8 group) : group_(group), id_(id) { setName(name); }

void DataTypeNode::initRoot() {
    children_.clear();
    parent_ = nullptr;
    name_.fill('\0');
    group_ = 0;
    hidden_ = 0;
    id_ = 0;
}

void DataTypeNode::assign(std::string_view name, i32 id, u8 group) {
    setName(name);
    id_ = id;
    group_ = group;
}

DataTypeNode& DataTypeNode::addChild(std::string_view name, i32 id, u8 group) {
    auto& node = children_.emplace_back(std::make_unique<DataTypeNode>(name, id, group));
    node->parent_ = this;
    return *node;
}

DataTypeNode* DataTypeNode::child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }

DataTypeNode* DataTypeNode::lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }

void DataTypeNode::setName(std::string_view name) {
    std::size_t n = name.size();
    if (n > kNameSize - 1) {
        n = kNameSize - 1;
        // Do not split a multi-byte UTF-8 character: back off continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    }
    name_.fill('\0');
    std::copy_n(name.data(), n, name_.data());
}

i32 deleteDataTypeTree(DataTypeNode* node) {
    if (!node) return 0;
    const auto count = static_cast<i32>(node->children_.size());
    // Each child takes its own descendants with it.
    node->children_.clear();
    return count;
}

namespace {

constexpr i32 kSkippedUbxIds[] = {547, 564, 570, 595};

struct NamedId {
    std::string_view name;
    i32 id;
};

struct MessageRun {
    std::string_view name;
    i32 mark;
    i32 end;
};

class TreeBuilder {
public:
    explicit TreeBuilder(std::span<const u8> presence) : presence_(presence) {}

    bool p(i32 id) const {
        return id >= 0 && static_cast<std::size_t>(id) < presence_.size() && presence_[static_cast<std::size_t>(id)] != 0;
    }
    bool anyOf(std::initializer_list<i32> ids) const {
        return std::any_of(ids.begin(), ids.end(), [this](i32 id) { return p(id); });
    }
    bool anyIn(i32 first, i32 last) const {
        for (i32 id = first; id <= last; ++id)
            if (p(id)) return true;
        return false;
    }

    static DataTypeNode& group(DataTypeNode& parent, std::string_view name, i32 bits = 0) {
        return parent.addChild(name, bits, 1);
    }
    static void leaf(DataTypeNode& parent, std::string_view name, i32 id) { parent.addChild(name, id, 0); }
    void leafIfPresent(DataTypeNode& parent, std::string_view name, i32 id) const {
        if (p(id)) leaf(parent, name, id);
    }
    // Leaves that are always added with their group.
    static void leaves(DataTypeNode& parent, std::initializer_list<NamedId> items) {
        for (const NamedId& item : items) leaf(parent, item.name, item.id);
    }
    // Leaves added only when their own id is present.
    void presentLeaves(DataTypeNode& parent, std::initializer_list<NamedId> items) const {
        for (const NamedId& item : items) leafIfPresent(parent, item.name, item.id);
    }
    void messageRuns(DataTypeNode& parent, std::initializer_list<MessageRun> runs) const {
        for (const MessageRun& run : runs)
            if (p(run.mark)) addCatalogRun(parent, run.name, run.mark, run.end);
    }

    void build(DataTypeNode& root) const;

private:
    void buildPvt(DataTypeNode& pvt) const;
    void buildSatelliteData(DataTypeNode& common) const;

    std::span<const u8> presence_;
};

// Satellite counts per system: total first, then GPS .. IRNSS.
constexpr std::string_view kSystemNames[] = {"GPS", "GLO", "SBAS", "QZSS", "GAL", "BDS", "IRNSS"};

void TreeBuilder::buildPvt(DataTypeNode& pvt) const {
    using namespace DataTypeGroupBits;

    if (anyIn(5, 10) || p(85)) {
        DataTypeNode& pos = group(pvt, "Position", kExpand);
        leafIfPresent(pos, "Horizontal View", 1);
        leafIfPresent(pos, "Pos Type", 85);
        // UTM and east/north/up offsets are derived from the solution, so
        // these groups carry all their leaves.
        if (p(6)) leaves(group(pos, "LLA"), {{"Lat", 6}, {"Lon", 7}, {"Alt", 5}});
        if (p(8)) leaves(group(pos, "XYZ"), {{"X", 8}, {"Y", 9}, {"Z", 10}});
        if (p(6) && p(7)) leaves(group(pos, "UTM"), {{"View", 2}, {"North", 3}, {"East", 4}});
        if (p(1)) leaves(group(pos, "dENU"), {{"dE", 177}, {"dN", 178}, {"dU", 179}});
    }

    if (p(78)) {
        DataTypeNode& time = group(pvt, "Time");
        leafIfPresent(time, "Receiver Time", 78);
        leafIfPresent(time, "Clock Offset", 165);
        if (anyIn(167, 173)) {
            DataTypeNode& bySys = group(time, "ClkOff By Sys");
            for (i32 i = 0; i < 7; ++i) leafIfPresent(bySys, kSystemNames[i], 167 + i);
        }
        leafIfPresent(time, "Clock Offset Dot", 166);
    }

    // A "Total" count followed by the per-system counts first .. first+6.
    auto systemCounts = [this](DataTypeNode& g, i32 total, i32 first) {
        leafIfPresent(g, "Total", total);
        for (i32 i = 0; i < 7; ++i) leafIfPresent(g, kSystemNames[i], first + i);
    };

    if (p(86) || anyIn(89, 95)) systemCounts(group(pvt, "SV Used"), 86, 89);

    if (anyIn(96, 103)) {
        DataTypeNode& rtk = group(pvt, "Sat Used in RTK");
        systemCounts(rtk, 96, 97);
        DataTypeNode& byFreq = group(rtk, "By Freq");
        leaves(byFreq, {{"SNG Only", 120}, {"DUAL Only", 121}, {"TRIPPLE Only", 122}, {"DUAL or TRIPPLE", 123}});
        for (i32 i = 0; i < 7; ++i) {
            if (!p(97 + i)) continue;
            const i32 first = 124 + 4 * i;
            leaves(group(byFreq, kSystemNames[i]),
                   {{"SNG", first}, {"DUAL", first + 1}, {"TRIPPLE", first + 2}, {"DUAL + TRIPPLE", first + 3}});
        }
    }

    if (anyIn(104, 111)) systemCounts(group(pvt, "Sat Used in PPP"), 104, 105);
    if (anyIn(112, 119)) systemCounts(group(pvt, "Sat Used in PPP_FIX"), 112, 113);
    if (p(87) || anyIn(152, 158)) systemCounts(group(pvt, "SV Tracked"), 87, 152);

    leafIfPresent(pvt, "Latency", 174);
    leafIfPresent(pvt, "Epoch Offset", 176);

    if (anyOf({16, 17, 18})) presentLeaves(group(pvt, "Rcv RMS"), {{"HRMS", 17}, {"VRMS", 16}, {"3D RMS", 18}});

    if (anyOf({12, 13, 14, 20, 21})) {
        presentLeaves(group(pvt, "Velocity"),
                      {{"Horizontal", 20}, {"Vertical", 21}, {"X", 12}, {"Y", 13}, {"Z", 14}, {"3D", 15}});
    }

    if (anyIn(80, 84)) {
        presentLeaves(group(pvt, "DOPs"), {{"HDOP", 80}, {"VDOP", 81}, {"TDOP", 82}, {"PDOP", 83}, {"GDOP", 84}});
    }

    if (anyIn(61, 76)) {
        presentLeaves(group(pvt, "Heading"),
                      {{"Heading Available", 62},
                       {"Time", 63},
                       {"Heading", 64},
                       {"Pitch", 65},
                       {"Roll", 66},
                       {"Heading RMS", 67},
                       {"Pitch RMS", 68},
                       {"Roll RMS", 69},
                       {"Master pos type", 70},
                       {"Total Used", 76},
                       {"GPS Used", 71},
                       {"GLO Used", 72},
                       {"SBS Used", 73},
                       {"GAL Used", 74},
                       {"BDS Used", 75}});
    }
}

void TreeBuilder::buildSatelliteData(DataTypeNode& common) const {
    bool any = false;
    for (i32 id = 180; id <= 249 && !any; ++id) any = id != 222 && id != 229 && p(id);
    if (!any) return;

    DataTypeNode& sv = group(common, "SV Data");
    presentLeaves(sv, {{"FCN", 182}, {"Elevation", 183}, {"Azimuth", 184}, {"Status", 196}, {"SNR", 197}});
    // Clock-steered series follow their raw series; they need the receiver
    // clock offset (code, phase) or its drift (Doppler).
    if (p(203)) {
        leaf(sv, "Doppler", 203);
        if (p(166)) leaf(sv, "Doppler Steered", 211);
    }
    if (p(201)) {
        leaf(sv, "Code", 201);
        if (p(165)) leaf(sv, "Code Steered", 209);
    }
    if (p(202)) {
        leaf(sv, "Phase", 202);
        if (p(165)) leaf(sv, "Phase Steered", 210);
    }

    if (p(201) || p(202)) {
        DataTypeNode& comb = group(sv, "Combinations");
        DataTypeNode& single = group(comb, "Single RCV");
        leaves(single, {{"Code-Phase", 219},
                        {"Code-Code", 220},
                        {"Phase-Phase", 221},
                        {"IonoFree Phase", 231},
                        {"IonoFree Range", 232},
                        {"Range(IF) - Phase(IF)", 233},
                        {"MP1", 234},
                        {"MP2", 235},
                        {"MP Iono Slips", 236},
                        {"MP MWB Slips", 237},
                        {"Melbourne-Wubbena", 238}});
        if (p(198)) leaf(single, "SNR - SNR20", 207);
        if (p(222)) leaves(group(comb, "Dual RCV"), {{"Raw Code Single DIF", 224}, {"Raw Phase Single DIF", 223}});
    }

    if (p(197)) {
        DataTypeNode& fn = group(sv, "Functions");
        leaf(fn, "Mean SNR", 212);
        if (p(201)) leaf(fn, "Code meas Cnt", 214);
        if (p(202)) leaf(fn, "Phase meas Cnt", 215);
        if (p(203)) leaf(fn, "Doppler meas Cnt", 216);
        leaf(fn, "SNR meas Cnt", 217);
        if (p(185) || p(183)) {
            const bool multipath = p(201) && p(202);
            DataTypeNode& byElev = group(fn, "By Elev");
            leaf(byElev, "SNR", 252);
            if (multipath) leaves(byElev, {{"MP1", 254}, {"MP2", 255}, {"MP Iono Slips", 256}, {"MP MWB Slips", 257}});
            leaf(group(fn, "By Azim"), "SNR", 261);
            DataTypeNode& sky = group(fn, "By Azim/Elev");
            leaves(sky, {{"SV Path", 263}, {"SNR", 264}});
            if (multipath) leaves(sky, {{"MP1", 265}, {"MP2", 266}, {"MP MWB Slips", 267}});
        }
    }

    if (p(241)) leaves(group(sv, "SP3"), {{"X", 241}, {"Y", 242}, {"Z", 243}, {"CLK", 244}});
}

void TreeBuilder::build(DataTypeNode& root) const {
    using namespace DataTypeGroupBits;

    root.assign("DataTypes", kExpand | kBold, 1);

    DataTypeNode& receiver = group(root, "Receiver Data", kExpand | kBold);
    DataTypeNode& common = group(receiver, "Common", kExpand);
    buildPvt(group(common, "PVT", kExpand));
    buildSatelliteData(common);
    if (p(159) || p(160)) presentLeaves(group(common, "Misc"), {{"Age of Corrections", 159}, {"BaseStation ID", 160}});

    if (anyIn(308, 484)) {
        messageRuns(group(receiver, "RTCM3 Messages"), {{"1005", 309, 322},
                                                        {"1006", 323, 337},
                                                        {"1007", 353, 358},
                                                        {"1008", 359, 365},
                                                        {"1032", 366, 374},
                                                        {"1033", 375, 384}});
    }
    if (anyIn(487, 640)) {
        messageRuns(group(receiver, "UBLOX Messages"), {{"[01-07] NAV-PVT", 488, 531},
                                                        {"[01-35] NAV-SAT", 566, 596},
                                                        {"[01-22] NAV-CLOCK", 532, 538},
                                                        {"[02-15] RXM-RAWX", 539, 565},
                                                        {"[01-3B] NAV-SVIN", 629, 640},
                                                        {"[01-01] NAV-POSECEF", 597, 603},
                                                        {"[01-02] NAV-POSLLH", 604, 612},
                                                        {"[01-14] NAV-HPPOSLLH", 613, 628}});
    }
    if (anyIn(736, 793)) {
        messageRuns(group(receiver, "NMEA Messages"), {{"GGA", 737, 748},
                                                       {"GSA", 749, 753},
                                                       {"ZDA", 754, 761},
                                                       {"VTG", 762, 768},
                                                       {"HDT", 769, 771},
                                                       {"GST", 772, 781},
                                                       {"RMC", 782, 793}});
    }

    DataTypeNode& computed = group(root, "Computed", kBold);
    if (p(1)) {
        DataTypeNode& accuracy = group(computed, "Accuracy");
        if (p(6) && p(7)) leaf(accuracy, "Horizontal", 163);
        if (p(5)) leaf(accuracy, "Vertical", 164);
    }
    if (p(185)) {
        DataTypeNode& orbit = group(computed, "SV Elev/Azim");
        leaves(orbit, {{"IODE", 192},
                       {"Elevation", 186},
                       {"Azimuth", 187},
                       {"X", 193},
                       {"Y", 194},
                       {"Z", 195},
                       {"Clock", 190},
                       {"Clock dx/dt", 191}});
        if (p(183)) leaves(orbit, {{"Elevation: RCV-CALC", 188}, {"Azimuth: RCV-CALC", 189}});
    }

    DataTypeNode& statistic = group(root, "Statistic", kBold);
    if (p(201) || p(202) || p(197)) {
        DataTypeNode& meas = group(statistic, "Measurements");
        if (p(197)) leaf(meas, "Meas Counter (SNR)", 829);
        if (p(201)) leaf(meas, "Meas Counter (Code)", 830);
        if (p(202)) leaf(meas, "Meas Counter (Phase)", 831);
        if (p(197)) leaves(meas, {{"Max SNR", 832}, {"Mean SNR", 833}});
    }
    leaf(statistic, "General", 816);
    if (p(6) || p(8) || p(11)) leaf(statistic, "Positions & Accuracy", 817);
    if (p(819)) leaf(statistic, "Messages", 819);
}

}  // namespace

void addCatalogRun(DataTypeNode& parent, std::string_view name, i32 mark, i32 end) {
    DataTypeNode& run = parent.addChild(name, 0, 1);
    for (i32 id = mark + 1; id < end; ++id) {
        if (std::find(std::begin(kSkippedUbxIds), std::end(kSkippedUbxIds), id) != std::end(kSkippedUbxIds)) continue;
        run.addChild(catalogLabel(id).value_or("?"), id, 0);
    }
}

i32 buildDataTypeTree(const DataTypeTreeRequest* request) {
    if (!request || !request->root || request->presence.size() != static_cast<std::size_t>(kDataTypeCount)) return 0;
    DataTypeNode& root = *request->root;
    // A rebuild replaces the previous tree rather than adding a second one.
    deleteDataTypeTree(&root);
    TreeBuilder(request->presence).build(root);
    return 1;
}

}  // namespace model
