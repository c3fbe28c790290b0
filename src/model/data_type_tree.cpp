/*
 * Turns a set of per-id presence flags into a tree of named groups and leaves. buildDataTypeTree
 * checks the request, empties the root and hands the flags to a short-lived TreeBuilder, whose
 * build method walks the sections top-down, each helper appending to the group node it is given.
 * Children are only ever appended, so the order of calls is the order of the finished tree. The
 * builder's methods share just the read-only flags; the tree itself is passed along as node
 * references. Message sections go through addCatalogRun, which takes its leaf names from the
 * catalogue instead of from literals here.
 */
#include "model/data_type_tree.h"

#include <algorithm>
#include <initializer_list>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"

namespace model {

// The name goes through setName rather than the initializer list because it may have to be
// shortened to fit the fixed buffer.
DataTypeNode::DataTypeNode(std::string_view name, i32 id, u8 group) : group_(group), id_(id) { setName(name); }

// Clearing the children destroys the whole subtree, so pointers and references to descendants are
// invalid afterwards.
void DataTypeNode::initRoot() {
    children_.clear();
    parent_ = nullptr;
    name_.fill('\0');
    group_ = 0;
    hidden_ = 0;
    id_ = 0;
}

// Leaves parent_ and hidden_ as they were, so a node inside a tree can be renamed without being
// detached.
void DataTypeNode::assign(std::string_view name, i32 id, u8 group) {
    setName(name);
    id_ = id;
    group_ = group;
}

DataTypeNode& DataTypeNode::addChild(std::string_view name, i32 id, u8 group) {
    // Each node is allocated on its own, so its address holds when the vector grows. The parent_
    // pointers and the references returned here rely on that: builder methods keep a group
    // reference while adding further siblings.
    auto& node = children_.emplace_back(std::make_unique<DataTypeNode>(name, id, group));
    node->parent_ = this;
    return *node;
}

DataTypeNode* DataTypeNode::child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }

DataTypeNode* DataTypeNode::lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }

void DataTypeNode::setName(std::string_view name) {
    std::size_t n = name.size();
    // One byte is kept for the terminator, so at most 31 bytes are copied. The loop looks at
    // name[n], the first byte to be dropped: if that is a continuation byte, its character began
    // earlier and must go entirely. With a two-byte character at bytes 30 and 31, n steps from 31
    // to 30, finds the lead byte there and stops, keeping bytes 0 to 29.
    if (n > kNameSize - 1) {
        n = kNameSize - 1;
        // Do not split a multi-byte UTF-8 character: back off continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    }
    // name() reads up to the first zero, so the fill both terminates the new text and removes the
    // tail of a longer earlier name.
    name_.fill('\0');
    std::copy_n(name.data(), n, name_.data());
}

i32 deleteDataTypeTree(DataTypeNode* node) {
    if (!node) return 0;
    // Taken before the clear, which would leave nothing to count. Only direct children are
    // counted, not deeper descendants.
    const auto count = static_cast<i32>(node->children_.size());
    // Each child takes its own descendants with it.
    node->children_.clear();
    return count;
}

namespace {

// Ids that addCatalogRun passes over although they lie between a message's mark and its end. For
// example, 595 falls just before the NAV-SAT end of 596 and gets no leaf.
constexpr i32 kSkippedUbxIds[] = {547, 564, 570, 595};

// A leaf's label and data-type id, for the literal tables below. The view need not outlive the
// call, since the node copies the text into its own buffer.
struct NamedId {
    std::string_view name;
    i32 id;
};

// One message: mark is the id whose flag says the message is present, and end is the first id past
// its fields. The mark itself does not become a leaf.
struct MessageRun {
    std::string_view name;
    i32 mark;
    i32 end;
};

// Holds the presence flags and the rules for which groups and leaves they call for. Helpers that
// add nodes without testing a flag are static; the others consult p().
class TreeBuilder {
public:
    // The span is not a copy, so the caller's flags must stay alive and unchanged until build
    // returns.
    explicit TreeBuilder(std::span<const u8> presence) : presence_(presence) {}

    // An id outside the flags reads as absent, so callers can pass computed ids without a bounds
    // check. Nonzero values all count as present, not just 1.
    bool p(i32 id) const {
        return id >= 0 && static_cast<std::size_t>(id) < presence_.size() && presence_[static_cast<std::size_t>(id)] != 0;
    }
    bool anyOf(std::initializer_list<i32> ids) const {
        return std::any_of(ids.begin(), ids.end(), [this](i32 id) { return p(id); });
    }
    // Both ends are included, unlike the end of a MessageRun. A range whose first id exceeds its
    // last answers false.
    bool anyIn(i32 first, i32 last) const {
        for (i32 id = first; id <= last; ++id)
            if (p(id)) return true;
        return false;
    }

    // A group has no data-type id, so its id field carries the display bits instead. Code reading
    // id() must look at group() first to know which meaning applies.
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
    // Only the mark is tested. Once it is set, the run lists its fields whatever their own flags
    // say; when it is clear, the message is left out even if some field flags are set.
    void messageRuns(DataTypeNode& parent, std::initializer_list<MessageRun> runs) const {
        for (const MessageRun& run : runs)
            if (p(run.mark)) addCatalogRun(parent, run.name, run.mark, run.end);
    }

    void build(DataTypeNode& root) const;

private:
    void buildPvt(DataTypeNode& pvt) const;
    void buildPosition(DataTypeNode& pvt) const;
    void buildTime(DataTypeNode& pvt) const;
    void buildSatCounts(DataTypeNode& pvt) const;
    void buildRtkCounts(DataTypeNode& pvt) const;
    void buildSolutionQuality(DataTypeNode& pvt) const;
    void buildHeading(DataTypeNode& pvt) const;
    void systemCounts(DataTypeNode& g, i32 total, i32 first) const;
    bool family(i32 total, i32 gpsId) const;

    void buildSatelliteData(DataTypeNode& common) const;
    void buildObservables(DataTypeNode& sv) const;
    void buildCombinations(DataTypeNode& sv) const;
    void buildFunctions(DataTypeNode& sv) const;
    void buildMessages(DataTypeNode& receiver) const;
    void buildComputed(DataTypeNode& root) const;
    void buildStatistic(DataTypeNode& root) const;

    std::span<const u8> presence_;
};

// Satellite counts per system: total first, then GPS .. IRNSS.
constexpr std::string_view kSystemNames[] = {"GPS", "GLO", "SBAS", "QZSS", "GAL", "BDS", "IRNSS"};

// The calls are interleaved with single leaves on purpose of position: Latency and Epoch Offset
// land between the satellite counts and the quality groups. Moving a call moves its nodes in the
// tree.
void TreeBuilder::buildPvt(DataTypeNode& pvt) const {
    using namespace DataType;
    buildPosition(pvt);
    buildTime(pvt);
    buildSatCounts(pvt);
    leafIfPresent(pvt, "Latency", kMessageLatency);
    leafIfPresent(pvt, "Epoch Offset", kEpochOffset);
    buildSolutionQuality(pvt);
    buildHeading(pvt);
}

void TreeBuilder::buildPosition(DataTypeNode& pvt) const {
    using namespace DataTypeGroupBits;
    using namespace DataType;
    // Returning before the group is made keeps an empty Position group out of the tree.
    if (!anyIn(kAltitude, kEcefZ) && !p(kPositionType)) return;
    DataTypeNode& pos = group(pvt, "Position", kExpand);
    leafIfPresent(pos, "Horizontal View", kHorizontalView);
    leafIfPresent(pos, "Pos Type", kPositionType);
    // UTM and east/north/up offsets are derived from the solution, so
    // these groups carry all their leaves.
    if (p(kLatitude)) leaves(group(pos, "LLA"), {{"Lat", kLatitude}, {"Lon", kLongitude}, {"Alt", kAltitude}});
    // The first coordinate's flag stands for the whole triple: Y and Z are added without a test of
    // their own, as Lon and Alt are under LLA.
    if (p(kEcefX)) leaves(group(pos, "XYZ"), {{"X", kEcefX}, {"Y", kEcefY}, {"Z", kEcefZ}});
    if (p(kLatitude) && p(kLongitude))
        leaves(group(pos, "UTM"), {{"View", kUtmView}, {"North", kUtmNorth}, {"East", kUtmEast}});
    if (p(kHorizontalView)) leaves(group(pos, "dENU"), {{"dE", kDeltaEast}, {"dN", kDeltaNorth}, {"dU", kDeltaUp}});
}

void TreeBuilder::buildTime(DataTypeNode& pvt) const {
    using namespace DataType;
    // Receiver time is the key to the whole group: without it, clock offsets present in the flags
    // get no leaves here.
    if (!p(kReceiverTime)) return;
    DataTypeNode& time = group(pvt, "Time");
    leafIfPresent(time, "Receiver Time", kReceiverTime);
    leafIfPresent(time, "Clock Offset", kClockOffset);
    if (anyIn(kClockOffsetGps, systemId(kClockOffsetGps, kSysIrnss))) {
        DataTypeNode& bySys = group(time, "ClkOff By Sys");
        // Relies on the per-system ids being consecutive and in the order of kSystemNames. At i =
        // 4 the name is GAL and the id kClockOffsetGps + 4.
        for (i32 i = 0; i < 7; ++i) leafIfPresent(bySys, kSystemNames[i], kClockOffsetGps + i);
    }
    leafIfPresent(time, "Clock Offset Dot", kClockOffsetDot);
}

// A "Total" count followed by the per-system counts first .. first+6.
void TreeBuilder::systemCounts(DataTypeNode& g, i32 total, i32 first) const {
    // Total and per-system counts are tested one by one, so a family with only its GAL flag set
    // yields a group with that single leaf.
    leafIfPresent(g, "Total", total);
    for (i32 i = 0; i < 7; ++i) leafIfPresent(g, kSystemNames[i], first + i);
}

// The total and the seven per-system ids of a family.
bool TreeBuilder::family(i32 total, i32 gpsId) const {
    // Answers whether a count group would be worth making. Callers test it before calling group(),
    // because group() adds its node at once.
    return p(total) || anyIn(gpsId, DataType::systemId(gpsId, kSysIrnss));
}

void TreeBuilder::buildSatCounts(DataTypeNode& pvt) const {
    using namespace DataType;
    // The group is created inside the argument list, so it comes into being only after the family
    // test has passed.
    if (family(kNumSatUsed, kNumGpsUsed)) systemCounts(group(pvt, "SV Used"), kNumSatUsed, kNumGpsUsed);
    buildRtkCounts(pvt);
    if (family(kNumSatUsedInPpp, kNumGpsUsedInPpp))
        systemCounts(group(pvt, "Sat Used in PPP"), kNumSatUsedInPpp, kNumGpsUsedInPpp);
    if (family(kNumSatUsedInPppFix, kNumGpsUsedInPppFix))
        systemCounts(group(pvt, "Sat Used in PPP_FIX"), kNumSatUsedInPppFix, kNumGpsUsedInPppFix);
    if (family(kNumSatTracked, kNumGpsTracked)) systemCounts(group(pvt, "SV Tracked"), kNumSatTracked, kNumGpsTracked);
}

void TreeBuilder::buildRtkCounts(DataTypeNode& pvt) const {
    using namespace DataType;
    // By Freq hangs below this group, so the frequency breakdown also depends on the total or a
    // per-system count being present.
    if (!family(kNumSatUsedInRtk, kNumGpsUsedInRtk)) return;
    DataTypeNode& rtk = group(pvt, "Sat Used in RTK");
    systemCounts(rtk, kNumSatUsedInRtk, kNumGpsUsedInRtk);
    DataTypeNode& byFreq = group(rtk, "By Freq");
    // These four totals come with the group and are not tested against their own flags, unlike the
    // counts placed above them by systemCounts.
    leaves(byFreq, {{"SNG Only", kSvUsedInRtkSngFreq},
                    {"DUAL Only", kSvUsedInRtkDualFreq},
                    {"TRIPPLE Only", kSvUsedInRtkTripleFreq},
                    {"DUAL or TRIPPLE", kSvUsedInRtkDualTripleFreq}});
    for (i32 i = 0; i < 7; ++i) {
        if (!p(kNumGpsUsedInRtk + i)) continue;
        // Each system owns four consecutive ids, in the order single, dual, triple, dual plus
        // triple. For GAL, i = 4 gives an offset of 16, so its leaves are kGpsUsedInRtkSngFreq +
        // 16 to + 19.
        const i32 first = kGpsUsedInRtkSngFreq + 4 * i;
        leaves(group(byFreq, kSystemNames[i]),
               {{"SNG", first}, {"DUAL", first + 1}, {"TRIPPLE", first + 2}, {"DUAL + TRIPPLE", first + 3}});
    }
}

// Receiver RMS, velocity and DOPs.
void TreeBuilder::buildSolutionQuality(DataTypeNode& pvt) const {
    using namespace DataType;
    // Any one of the three values opens the group, and presentLeaves then drops those that are
    // absent.
    if (anyOf({kVerticalRms, kHorizontalRms, kPosition3dRms})) {
        presentLeaves(group(pvt, "Rcv RMS"),
                      {{"HRMS", kHorizontalRms}, {"VRMS", kVerticalRms}, {"3D RMS", kPosition3dRms}});
    }
    if (anyOf({kVelocityX, kVelocityY, kVelocityZ, kVelocityHorizontal, kVelocityVertical})) {
        presentLeaves(group(pvt, "Velocity"), {{"Horizontal", kVelocityHorizontal},
                                               {"Vertical", kVelocityVertical},
                                               {"X", kVelocityX},
                                               {"Y", kVelocityY},
                                               {"Z", kVelocityZ},
                                               {"3D", kVelocity3d}});
    }
    if (anyIn(kHdop, kGdop)) {
        presentLeaves(group(pvt, "DOPs"),
                      {{"HDOP", kHdop}, {"VDOP", kVdop}, {"TDOP", kTdop}, {"PDOP", kPdop}, {"GDOP", kGdop}});
    }
}

void TreeBuilder::buildHeading(DataTypeNode& pvt) const {
    using namespace DataType;
    // The attitude block starts at 61, an id without a catalogue row.
    constexpr i32 kAttitudeFirst = 61;
    // The gate spans a range of ids rather than naming each one, so id 61 can open the group as
    // well.
    if (!anyIn(kAttitudeFirst, kHeadingSvUsedTotal)) return;
    presentLeaves(group(pvt, "Heading"), {{"Heading Available", kHeadingAvailable},
                                          {"Time", kHeadingTime},
                                          {"Heading", kHeading},
                                          {"Pitch", kPitch},
                                          {"Roll", kRoll},
                                          {"Heading RMS", kHeadingRms},
                                          {"Pitch RMS", kPitchRms},
                                          {"Roll RMS", kRollRms},
                                          {"Master pos type", kMasterPosType},
                                          {"Total Used", kHeadingSvUsedTotal},
                                          {"GPS Used", kHeadingGpsUsed},
                                          {"GLO Used", kHeadingGloUsed},
                                          {"SBS Used", kHeadingSbasUsed},
                                          {"GAL Used", kHeadingGalUsed},
                                          {"BDS Used", kHeadingBdsUsed}});
}

void TreeBuilder::buildSatelliteData(DataTypeNode& common) const {
    using namespace DataType;

    // Any satellite id of 180..249 but 222 (it opens the dual-receiver group) and 229.
    bool any = false;
    // Testing !any in the loop condition stops the scan at the first hit; otherwise the next
    // absent id would set any back to false.
    for (i32 id = 180; id <= 249 && !any; ++id) any = id != 222 && id != 229 && p(id);
    if (!any) return;

    DataTypeNode& sv = group(common, "SV Data");
    buildObservables(sv);
    buildCombinations(sv);
    buildFunctions(sv);
    // X decides for all four SP3 leaves, clock included.
    if (p(kSp3X)) leaves(group(sv, "SP3"), {{"X", kSp3X}, {"Y", kSp3Y}, {"Z", kSp3Z}, {"CLK", kSp3Clock}});
}

void TreeBuilder::buildObservables(DataTypeNode& sv) const {
    using namespace DataType;
    presentLeaves(
        sv, {{"FCN", kFcn}, {"Elevation", kElevation}, {"Azimuth", kAzimuth}, {"Status", kSatStatus}, {"SNR", kSnr}});
    // Clock-steered series follow their raw series; they need the receiver
    // clock offset (code, phase) or its drift (Doppler).
    if (p(kDoppler)) {
        leaf(sv, "Doppler", kDoppler);
        // The steered series' own flag is not consulted: the raw series and the clock drift
        // together are what decide.
        if (p(kClockOffsetDot)) leaf(sv, "Doppler Steered", kDopplerClockSteered);
    }
    if (p(kCode)) {
        leaf(sv, "Code", kCode);
        if (p(kClockOffset)) leaf(sv, "Code Steered", kCodeClockSteered);
    }
    if (p(kPhase)) {
        leaf(sv, "Phase", kPhase);
        if (p(kClockOffset)) leaf(sv, "Phase Steered", kPhaseClockSteered);
    }
}

void TreeBuilder::buildCombinations(DataTypeNode& sv) const {
    using namespace DataType;
    // Either observable is enough for the full Single RCV list, so with code alone the phase
    // combinations are listed too.
    if (!p(kCode) && !p(kPhase)) return;
    DataTypeNode& comb = group(sv, "Combinations");
    DataTypeNode& single = group(comb, "Single RCV");
    leaves(single, {{"Code-Phase", kCodeMinusPhase},
                    {"Code-Code", kCodeMinusCode},
                    {"Phase-Phase", kPhaseMinusPhase},
                    {"IonoFree Phase", kPhaseIonoFree},
                    {"IonoFree Range", kRangeIonoFree},
                    {"Range(IF) - Phase(IF)", kRangeMinusPhaseIonoFree},
                    {"MP1", kMp1},
                    {"MP2", kMp2},
                    {"MP Iono Slips", kMpIonoSlips},
                    {"MP MWB Slips", kMpMwbSlips},
                    {"Melbourne-Wubbena", kMelbourneWubbena}});
    if (p(kSnr20)) leaf(single, "SNR - SNR20", kSnrMinusSnr20);
    // Id 222 does not open SV Data by itself, so Dual RCV shows up only alongside other satellite
    // data and a code or phase series.
    if (p(222)) {
        leaves(group(comb, "Dual RCV"),
               {{"Raw Code Single DIF", kRawCodeSingleDiff}, {"Raw Phase Single DIF", kRawPhaseSingleDiff}});
    }
}

void TreeBuilder::buildFunctions(DataTypeNode& sv) const {
    using namespace DataType;
    // SNR is the condition for every function, including the code, phase and Doppler counts below.
    if (!p(kSnr)) return;
    DataTypeNode& fn = group(sv, "Functions");
    leaf(fn, "Mean SNR", kAverageSnr);
    if (p(kCode)) leaf(fn, "Code meas Cnt", kNumCodeMeasurements);
    if (p(kPhase)) leaf(fn, "Phase meas Cnt", kNumPhaseMeasurements);
    if (p(kDoppler)) leaf(fn, "Doppler meas Cnt", kNumDopplerMeasurements);
    leaf(fn, "SNR meas Cnt", kNumSnrMeasurements);
    // The remaining groups sort values by elevation or azimuth, so they need angles from one of
    // two sources: reckoned orbits or the elevation series.
    if (!p(kOrbitsReckoned) && !p(kElevation)) return;
    // Multipath leaves need code and phase together; it is worked out once because two of the
    // groups below use it.
    const bool multipath = p(kCode) && p(kPhase);
    DataTypeNode& byElev = group(fn, "By Elev");
    leaf(byElev, "SNR", kSnrVsElevation);
    if (multipath) {
        leaves(byElev, {{"MP1", kMp1RmsVsElevation},
                        {"MP2", kMp2RmsVsElevation},
                        {"MP Iono Slips", kMpIonoSlipsVsElevation},
                        {"MP MWB Slips", kMpMwbSlipsVsElevation}});
    }
    leaf(group(fn, "By Azim"), "SNR", kSnrVsAzimuth);
    DataTypeNode& sky = group(fn, "By Azim/Elev");
    leaves(sky, {{"SV Path", kSvPath}, {"SNR", kSnrVsElevAzim}});
    if (multipath) {
        leaves(sky, {{"MP1", kMp1RmsVsElevAzim}, {"MP2", kMp2RmsVsElevAzim}, {"MP MWB Slips", kMpMwbSlipsVsElevAzim}});
    }
}

void TreeBuilder::build(DataTypeNode& root) const {
    using namespace DataTypeGroupBits;
    using namespace DataType;

    // Sets the root's own fields and leaves its children alone, so they must already have been
    // cleared. The id becomes 2 | 4 = 6, expand and bold.
    root.assign("DataTypes", kExpand | kBold, 1);

    DataTypeNode& receiver = group(root, "Receiver Data", kExpand | kBold);
    DataTypeNode& common = group(receiver, "Common", kExpand);
    // PVT is added unconditionally, as are Receiver Data, Common, Computed and Statistic. With no
    // flag set, the tree still has these groups, plus the General leaf under Statistic.
    buildPvt(group(common, "PVT", kExpand));
    buildSatelliteData(common);
    if (p(kAgeOfCorrections) || p(kBaseStationId)) {
        presentLeaves(group(common, "Misc"),
                      {{"Age of Corrections", kAgeOfCorrections}, {"BaseStation ID", kBaseStationId}});
    }
    buildMessages(receiver);
    buildComputed(root);
    buildStatistic(root);
}

// A message's fields run from its mark + 1 to the end given here, excluded.
void TreeBuilder::buildMessages(DataTypeNode& receiver) const {
    using namespace DataType;
    // The group's gate covers field ids as well as marks, while each run needs its own mark, so
    // the group can appear without any message below it.
    if (anyIn(kRtcm3Messages, 484)) {
        messageRuns(group(receiver, "RTCM3 Messages"), {{"1005", kRtcm1005, 322},
                                                        {"1006", kRtcm1006, 337},
                                                        {"1007", kRtcm1007, 358},
                                                        {"1008", kRtcm1008, 365},
                                                        {"1032", kRtcm1032, 374},
                                                        {"1033", kRtcm1033, 384}});
    }
    if (anyIn(kUbxMessages, 640)) {
        // Runs appear in the order written, not by id: NAV-SAT, ending at 596, comes before
        // NAV-CLOCK, ending at 538. Each end is excluded, so NAV-PVT's last field is 530.
        messageRuns(group(receiver, "UBLOX Messages"), {{"[01-07] NAV-PVT", kUbxNavPvt, 531},
                                                        {"[01-35] NAV-SAT", kUbxNavSat, 596},
                                                        {"[01-22] NAV-CLOCK", kUbxNavClock, 538},
                                                        {"[02-15] RXM-RAWX", kUbxRxmRawx, 565},
                                                        {"[01-3B] NAV-SVIN", kUbxNavSvin, 640},
                                                        {"[01-01] NAV-POSECEF", kUbxNavPosEcef, 603},
                                                        {"[01-02] NAV-POSLLH", kUbxNavPosLlh, 612},
                                                        {"[01-14] NAV-HPPOSLLH", kUbxNavHpPosLlh, 628}});
    }
    if (anyIn(kNmeaMessages, 793)) {
        messageRuns(group(receiver, "NMEA Messages"), {{"GGA", kNmeaGga, 748},
                                                       {"GSA", kNmeaGsa, 753},
                                                       {"ZDA", kNmeaZda, 761},
                                                       {"VTG", kNmeaVtg, 768},
                                                       {"HDT", kNmeaHdt, 771},
                                                       {"GST", kNmeaGst, 781},
                                                       {"RMC", kNmeaRmc, 793}});
    }
}

void TreeBuilder::buildComputed(DataTypeNode& root) const {
    using namespace DataTypeGroupBits;
    using namespace DataType;
    DataTypeNode& computed = group(root, "Computed", kBold);
    // Both accuracy leaves depend on the horizontal view, then on the coordinates they describe.
    if (p(kHorizontalView)) {
        DataTypeNode& accuracy = group(computed, "Accuracy");
        if (p(kLatitude) && p(kLongitude)) leaf(accuracy, "Horizontal", kHorizontalAccuracy);
        if (p(kAltitude)) leaf(accuracy, "Vertical", kVerticalAccuracy);
    }
    // Everything below concerns computed satellite positions, so without reckoned orbits Computed
    // holds at most Accuracy.
    if (!p(kOrbitsReckoned)) return;
    DataTypeNode& orbit = group(computed, "SV Elev/Azim");
    leaves(orbit, {{"IODE", kUsedIodeComputed},
                   {"Elevation", kElevationComputed},
                   {"Azimuth", kAzimuthComputed},
                   {"X", kSvPosXComputed},
                   {"Y", kSvPosYComputed},
                   {"Z", kSvPosZComputed},
                   {"Clock", kSvClockComputed},
                   {"Clock dx/dt", kSvClockDriftComputed}});
    // The differences need a received value to compare with the computed one; the elevation flag
    // answers for azimuth too.
    if (p(kElevation))
        leaves(orbit, {{"Elevation: RCV-CALC", kElevationRcvCalc}, {"Azimuth: RCV-CALC", kAzimuthRcvCalc}});
}

void TreeBuilder::buildStatistic(DataTypeNode& root) const {
    using namespace DataTypeGroupBits;
    using namespace DataType;
    DataTypeNode& statistic = group(root, "Statistic", kBold);
    if (p(kCode) || p(kPhase) || p(kSnr)) {
        DataTypeNode& meas = group(statistic, "Measurements");
        if (p(kSnr)) leaf(meas, "Meas Counter (SNR)", kMeasCounterSnr);
        if (p(kCode)) leaf(meas, "Meas Counter (Code)", kMeasCounterCode);
        if (p(kPhase)) leaf(meas, "Meas Counter (Phase)", kMeasCounterPhase);
        // SNR is tested a second time so that the Max and Mean leaves follow all the counters.
        if (p(kSnr)) leaves(meas, {{"Max SNR", kMaxSnr}, {"Mean SNR", kMeanSnr}});
    }
    leaf(statistic, "General", kStatGeneral);
    // 11 has no catalogue row.
    if (p(kLatitude) || p(kEcefX) || p(11)) leaf(statistic, "Positions & Accuracy", kStatPositionsAccuracy);
    if (p(kStatMessages)) leaf(statistic, "Messages", kStatMessages);
}

}  // namespace

// Adds its group even when no id lies between mark and end. With mark 544 and end 549, the leaves
// are 545, 546 and 548: the mark is not a field, 547 is skipped and 549 is excluded.
void addCatalogRun(DataTypeNode& parent, std::string_view name, i32 mark, i32 end) {
    DataTypeNode& run = parent.addChild(name, 0, 1);
    for (i32 id = mark + 1; id < end; ++id) {
        if (std::find(std::begin(kSkippedUbxIds), std::end(kSkippedUbxIds), id) != std::end(kSkippedUbxIds)) continue;
        run.addChild(catalogLabel(id).value_or("?"), id, 0);
    }
}

i32 buildDataTypeTree(const DataTypeTreeRequest* request) {
    // All checks come before the first change, so a refused request leaves an existing tree
    // untouched. The size must match exactly; a longer set of flags is refused as well.
    if (!request || !request->root || request->presence.size() != static_cast<std::size_t>(kDataTypeCount)) return 0;
    DataTypeNode& root = *request->root;
    // A rebuild replaces the previous tree rather than adding a second one.
    deleteDataTypeTree(&root);
    TreeBuilder(request->presence).build(root);
    return 1;
}

}  // namespace model
