#pragma once
// The record of one input file (a channel): its epochs, presence flags,
// message counters, header texts, time span and data interval, the working
// state of its converters, and the reference-station state of RTCM 3 input.

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/epoch.h"
#include "model/fixed_text.h"
#include "model/geodesy.h"
#include "model/gnss_ids.h"
#include "model/layer_object.h"
#include "model/project.h"

namespace model {

// The epochs of a channel in append order (gap epochs, once filled, in their
// places), each a heap record with a stable address. The count is atomic:
// the progress dialog reads it while the loading thread appends.
class EpochList {
public:
    template <class Ptr, class Ref>
    class Iter {
    public:
        using difference_type = std::ptrdiff_t;
        using value_type = EpochRecord;
        Iter() = default;
        explicit Iter(Ptr p) : p_(p) {}
        Ref operator*() const { return **p_; }
        auto operator->() const { return &operator*(); }
        Iter& operator++() { ++p_; return *this; }
        Iter operator++(int) { Iter t = *this; ++p_; return t; }
        bool operator==(const Iter& o) const { return p_ == o.p_; }
    private:
        Ptr p_{};
    };
    using iterator = Iter<const std::unique_ptr<EpochRecord>*, EpochRecord&>;
    using const_iterator = Iter<const std::unique_ptr<EpochRecord>*, const EpochRecord&>;

    EpochList() = default;
    EpochList(const EpochList&) = delete;
    EpochList& operator=(const EpochList&) = delete;

    std::size_t size() const noexcept { return count_.load(std::memory_order_acquire); }
    bool empty() const noexcept { return size() == 0; }
    EpochRecord& operator[](std::size_t i) { return *items_[i]; }
    const EpochRecord& operator[](std::size_t i) const { return *items_[i]; }
    EpochRecord& front() { return *items_.front(); }
    const EpochRecord& front() const { return *items_.front(); }
    EpochRecord& back() { return *items_.back(); }
    const EpochRecord& back() const { return *items_.back(); }
    iterator begin() { return iterator(items_.data()); }
    iterator end() { return iterator(items_.data() + items_.size()); }
    const_iterator begin() const { return const_iterator(items_.data()); }
    const_iterator end() const { return const_iterator(items_.data() + items_.size()); }

    // Moves the record to the heap and appends it; false (and the record left
    // as it was) when memory runs out.
    bool push_back(EpochRecord&& epoch) noexcept;

    // Records to insert before the epoch at position `before` of the list as
    // it is now.
    struct InsertRun {
        std::size_t before = 0;
        std::size_t count = 0;
    };
    // Inserts, for each run in ascending `before` order, its `count` records
    // taken in order from `records` (which holds exactly their sum). All or
    // nothing: false, and the list unchanged, when memory runs out. Linear in
    // the list's length.
    bool insertRuns(std::span<const InsertRun> runs, std::vector<std::unique_ptr<EpochRecord>>&& records) noexcept;
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() noexcept;

private:
    std::vector<std::unique_ptr<EpochRecord>> items_;
    std::atomic<std::size_t> count_{0};
};

// Message counters, kept in order of first appearance.
struct MsgCounterBinex {
    u8 recordId = 0;
    u8 subrecordId = 0;
    u32 count = 0;
};
struct MsgCounterRtcm {
    u16 messageNumber = 0;
    u32 good = 0;
    u32 bad = 0;
};
struct MsgCounterUbx {
    u8 messageClass = 0;
    u8 messageId = 0;
    u32 good = 0;
    u32 bad = 0;
};

// The counter of a key, added zeroed at the end when missing (linear search:
// a file holds a few dozen message kinds).
MsgCounterBinex& binexCounter(std::vector<MsgCounterBinex>& list, u8 recordId, u8 subrecordId);
MsgCounterRtcm& rtcmCounter(std::vector<MsgCounterRtcm>& list, u16 messageNumber);
MsgCounterUbx& ubxCounter(std::vector<MsgCounterUbx>& list, u8 messageClass, u8 messageId);

// Reference-station state of an RTCM 3 channel. A value-initialised record is
// the initial (and reset) state.
struct StationInfo {
    using Xyz = std::array<f64, 3>;
    static constexpr int kSeen1005 = 0, kSeen1006 = 1, kSeen1007 = 2, kSeen1008 = 3, kSeen1033 = 4;
    std::array<u8, 5> seen{};          // messages 1005, 1006, 1007, 1008, 1033 met
    std::array<u8, 3> stationFlags{};  // indicator bits of the last 1005/1006
    i16 stationId = -1;
    std::vector<i16> stationIdHistory;
    Xyz arpPosition{};                 // antenna reference point, ECEF m
    std::vector<Xyz> arpHistory;       // an entry each time the ARP moves by more than 1 mm
    f64 antennaHeight = 0;             // message 1006
    std::vector<f64> antennaHeightHistory;
    std::array<FixedText<32>, 5> descriptors{};  // antenna, receiver descriptors and serial numbers
    u8 physicalStationSeen = 0;        // message 1032 met
    Xyz physicalStationPosition{};
    std::vector<Xyz> physicalStationPositionHistory;
    i16 physicalStationId = -1;
    std::vector<i16> physicalStationIdHistory;

    void reset() { *this = StationInfo{}; }
};

inline constexpr int kPositionTypeCodes = 256;

// How often the interval probe settled on each step: the data interval is
// the step it settled on most often, so that a burst of odd epochs cannot
// set it.
struct IntervalVotes {
    // Settlings of steps that agree within a clock step, by the first step
    // settled: how often, and the sum and number of their steps.
    struct Step {
        i32 count = 0;
        i64 sum = 0;
        i64 steps = 0;
    };
    std::map<i32, Step> settled;
    i32 leader = 0;                 // key of the step the interval follows
    std::size_t firstFillable = 0;  // epochs in the channel when the probe first settled
};

// Where the loading worker is with a channel's input.
namespace LoadStage {
inline constexpr u8 kWaiting = 0;  // not begun (or no load running)
inline constexpr u8 kReading = 1;
inline constexpr u8 kDone = 2;  // read, skipped or failed
}  // namespace LoadStage

// The plain values of a channel: every field that a reset returns to the
// value it is declared with. ChannelRecord::reset assigns the whole group, so
// a field added here is reset with it; fields that need more than assignment
// (layer objects, atomics, the epoch list) or that a reset keeps live in
// ChannelRecord itself.
struct ChannelState {
    u8 orbitsComputed = 0;
    EpochRecord pendingEpoch;  // epoch under construction by the NMEA conversion
    u8 dateSeedValid = 1;
    EpochTime dateSeed;        // date of the epochs of time-only inputs
    u32 ubxPendingMask = 0;
    f64 ubxPrevTime = -1;      // s; -1 none
    f64 ubxEpochStep = -1;     // s; -1 unknown
    std::string issueText;     // problems met while reading a RINEX file
    std::string loadNote;      // a line for the progress log: the input's last epoch cut off; empty for none
    u8 hubOpen = 0;
    i32 rtcmEpochMs = -1;      // ms of day of the RTCM 3 epoch being collected; -1 none
    StationInfo station;
    u32 rtcmPendingMask = 0;
    u8 meanPositionValid = 0;
    std::array<f64, 3> meanPosition{};  // latitude, longitude (rad), height (m)
    u8 referenceSource = 0;             // ReferenceSource code
    u8 referenceValid = 0;
    u8 offsetsStale = 0;
    std::array<f64, 3> referencePosition{};
    GeoVector scratchGeodetic;  // latitude, longitude, height handed to geodeticToEcef
    GeoVector scratchEcef;      // its Earth-centred result
    std::array<i32, kPositionTypeCodes> positionTypeHistogram{};  // appended epochs per PositionType
    std::vector<MsgCounterBinex> binexCounters;
    std::vector<MsgCounterRtcm> rtcmCounters;
    std::vector<MsgCounterUbx> ubxCounters;
    i64 fileSize = 0;  // bytes; -1 when it could not be measured
    EpochTime firstEpochTime;
    EpochTime lastEpochTime;
    i32 jumpBackEpochs = 0;  // epochs whose time did not advance
    i32 missedEpochs = 0;    // gap epochs inserted
    SourceTypeCode sourceType = 0;
    FixedText<32> receiverNumber{};
    FixedText<64> receiverVersion{};
    FixedText<256> receiverType{};
    FixedText<128> antennaNumber{};
    FixedText<128> antennaType{};
    std::array<f64, 3> approxPosition{};  // ECEF m
    std::array<f64, 3> antennaDelta{};    // H, E, N m
    f32 rateHz = 0;
    std::array<i32, 3> intervalProbe{};
    IntervalVotes intervalVotes;
    i32 intervalMs = 0;  // data interval, ms; 0 unknown
    std::array<u8, 3> rinexVersion{};  // Compact RINEX flag, major, minor
    EpochTime lastAppendedTime;
    u8 dayRollovers = 0;
    u8 nmeaDateKnown = 0;
    i32 noGapFilling = 0;  // 1: insertGapEpochs inserts none
};

// One input file. Six exist, owned by the Workspace; channel i holds input i.
// Not copyable: its epochs and layer objects are owned.
struct ChannelRecord : ChannelState {
    // Construction is the channel's initial state: empty, keepGoing 1,
    // dateSeedValid 1, rtcmEpochMs -1, no layer objects.
    ChannelRecord();
    ~ChannelRecord() = default;
    ChannelRecord(const ChannelRecord&) = delete;
    ChannelRecord& operator=(const ChannelRecord&) = delete;

    // Returns the channel to its empty state (New Project). It first clears
    // keepGoing so that a converter still polling it stops; the caller must
    // nevertheless have joined any loading thread that may touch this channel
    // before calling, since the records carry no lock. Layer objects with a
    // reset hook are reset through it, the others are released. `settings`,
    // `ubxDumpMode` and `ubxDumpSink` are kept. Safe to call repeatedly.
    void reset();

    EpochList epochs;
    GeneralSettings settings;  // copy of the general settings
    u8 ubxDumpMode = 0;
    std::function<void(std::string_view)> ubxDumpSink;  // receiver of the UBX text dump
    LayerObject ephManager;    // the channel's ephemeris manager (orbits layer)
    std::atomic<u8> keepGoing{1};  // cleared by the progress dialog's skip; converters poll it
    LayerObject nmeaParser;    // NMEA 0183 byte parser (decoders layer)
    LayerObject gsvList;       // satellites of the GSV sentences of the pending epoch
    LayerObject binexWork;     // BINEX observation record being decoded
    LayerObject ubxReader;     // UBX frame reader
    LayerObject ubxRecords;    // UBX records of the epoch under construction
    LayerObject decoderHub;    // decoder hub (decoders layer)
    LayerObject checkFlow;     // event sink fed by the decoder hub
    LayerObject msmGroups;     // MSM messages of the current RTCM 3 epoch
    LayerObject legacyGroups;  // legacy observation messages of the current RTCM 3 epoch
    LayerObject lastStationRecords;  // last 1005, 1006, 1007, 1008, 1032, 1033
    std::atomic<f32> progressPercent{0.0f};  // 0..100; converters write, the progress dialog reads
    std::atomic<u8> loadStage{0};            // LoadStage; the loading worker writes, the progress dialog reads

    // Presence flags behind range checks: an index outside the array (system
    // 8 and above, satellite 255, slot 0 or above 76, data type outside
    // 0..854) is refused: setters return false, getters false.
    bool satPresent(int system, int sat) const;
    bool setSatPresent(int system, int sat, bool present = true);
    bool signalPresent(int system, int slot) const;
    bool setSignalPresent(int system, int slot, bool present = true);
    bool dataTypePresent(int id) const;
    bool setDataTypePresent(int id, bool present = true);
    void clearPresence();

    // Epochs of a position type (0 for codes outside 0..255).
    i32 positionTypeCount(int code) const;

private:
    std::array<std::array<u8, kSatNumberRows>, kSystemRows> satPresence_{};
    std::array<std::array<u8, kSlotRows>, kSystemRows> signalPresence_{};
    std::array<u8, kDataTypeCount> dataTypePresence_{};
};

// Number of epochs, gap epochs included (safe to read while loading runs).
inline std::size_t channelEpochCount(const ChannelRecord& channel) { return channel.epochs.size(); }

// The cleared epoch that converters start from (position type 19).
inline void clearEpoch(EpochRecord& epoch) { epoch = EpochRecord{}; }

// ---- Appending ------------------------------------------------------------

// Appends an epoch: counts day changes and steps back in time, merges signal
// slots (XSIG_CHECK), computes UTM, counts the position type, learns the data
// interval and remembers the last time. The record (with its satellites, blob
// and heading) moves into the channel; the caller's record is left empty and
// may be reused. False when memory runs out (steps before the copy stay done).
// Gaps in time are filled once the channel's epochs are all in
// (insertGapEpochs), when its data interval is final.
bool appendEpoch(ChannelRecord& channel, EpochRecord&& epoch);

// The steps of appendEpoch, usable on their own.
void countDayRollover(ChannelRecord& channel, EpochTime& time);
void countJumpBack(ChannelRecord& channel, const EpochTime& time);
void mergeSignalSlots(ChannelRecord& channel, EpochRecord& epoch);
// Feeds the step from the last time to the interval probe; each time three
// steps that agree within a clock step settle it, that step gets a vote, and
// the mean of the step with the most votes (of equal counts, the one that got
// there first) is `intervalMs`: jittered time tags vote for one step.
void estimateDataInterval(ChannelRecord& channel, const EpochTime& time);

// Most gap epochs one gap may take, and all gaps per epoch of the channel.
// A receiver logging an hour on, nearly three (the longest gap) off, takes
// under three gap epochs per epoch; an interval that odd epochs set takes
// thousands.
inline constexpr i64 kMaxGapEpochsPerGap = 10'800;
inline constexpr i64 kMaxGapEpochsPerEpoch = 4;

// Settles the data interval of a loaded channel and fills its gaps in time
// at it. The interval is the probe's, as the file writes it: the middle step
// of its rate among the epochs in time order (jittered tags and a clock step
// do not move it); a probe that never settled in file order (every pair
// swapped) takes the rate that the epochs settle on in time order. Gaps lie
// between the epochs that take a row (placeEpochs: a stray or a repeated
// time opens none, an epoch out of place in the file counts where it stands
// in time), on absolute times and within one day: a step of d gives
// round(d / interval) - 1 placeholder epochs (position type 200) at the
// interval after the earlier epoch, none under one and a half intervals,
// each dated by its own time. Left open are a gap across midnight, a gap
// that would take more than kMaxGapEpochsPerGap, the gaps met before the
// interval probe first settled (no interval was known then), and all of
// them when together they would take more than kMaxGapEpochsPerEpoch per
// epoch of the channel and more than one longest gap: such a channel is no
// steady series with outages. With noGapFilling set, or without an
// interval, no gap is filled. The loader calls it once per input, after
// the converter.
void insertGapEpochs(ChannelRecord& channel);

// The combined slot of a component signal slot of a system, or 0 when the
// slot has none.
SignalSlot combinedSignalSlot(int system, int slot);

// Copies the general settings into every channel.
void copySettingsToChannels(const GeneralSettings& settings, std::span<ChannelRecord> channels);

}  // namespace model
