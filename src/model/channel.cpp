#include "model/channel.h"

#include <new>

namespace model {

namespace {
// Room for the first epochs of a list; a cleared list keeps this much.
constexpr std::size_t kFirstRoom = 1024;
}  // namespace

bool EpochList::push_back(EpochRecord&& epoch) noexcept {
    try {
        if (items_.size() == items_.capacity()) items_.reserve(items_.empty() ? kFirstRoom : items_.size() * 2);
        items_.push_back(std::make_unique<EpochRecord>(std::move(epoch)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    count_.store(items_.size(), std::memory_order_release);
    return true;
}

bool EpochList::insertRuns(std::span<const InsertRun> runs,
                           std::vector<std::unique_ptr<EpochRecord>>&& records) noexcept {
    const std::size_t old = items_.size();
    std::size_t total = 0;
    std::size_t lastBefore = 0;
    for (const InsertRun& run : runs) {
        if (run.before < lastBefore || run.before > old) return false;
        lastBefore = run.before;
        total += run.count;
    }
    if (total != records.size()) return false;
    try {
        items_.resize(old + records.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    // From the back: each epoch moves once, to its place behind the runs
    // inserted before it.
    std::size_t to = items_.size();
    std::size_t from = old;
    std::size_t taken = records.size();
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        while (from > run->before) items_[--to] = std::move(items_[--from]);
        for (std::size_t k = 0; k < run->count; ++k) items_[--to] = std::move(records[--taken]);
    }
    count_.store(items_.size(), std::memory_order_release);
    return true;
}

void EpochList::clear() noexcept {
    count_.store(0, std::memory_order_release);
    items_.clear();
    // A long list gives its room back; the first room stays for the next
    // load (a project of small files allocates it once).
    if (items_.capacity() > kFirstRoom) items_.shrink_to_fit();
}

MsgCounterBinex& binexCounter(std::vector<MsgCounterBinex>& list, u8 recordId, u8 subrecordId) {
    for (MsgCounterBinex& c : list)
        if (c.recordId == recordId && c.subrecordId == subrecordId) return c;
    return list.emplace_back(MsgCounterBinex{recordId, subrecordId, 0});
}

MsgCounterRtcm& rtcmCounter(std::vector<MsgCounterRtcm>& list, u16 messageNumber) {
    for (MsgCounterRtcm& c : list)
        if (c.messageNumber == messageNumber) return c;
    return list.emplace_back(MsgCounterRtcm{messageNumber, 0, 0});
}

MsgCounterUbx& ubxCounter(std::vector<MsgCounterUbx>& list, u8 messageClass, u8 messageId) {
    for (MsgCounterUbx& c : list)
        if (c.messageClass == messageClass && c.messageId == messageId) return c;
    return list.emplace_back(MsgCounterUbx{messageClass, messageId, 0, 0});
}

ChannelRecord::ChannelRecord() {
    reset();
    hubOpen = 0;
}

namespace {
// ChannelRecord's own fields, type for type and in order. A field added to
// ChannelRecord itself (plain values belong in ChannelState, which a reset
// assigns whole) changes its size, unless it is small enough for a padding
// hole: give it a step in reset, or say in reset's comment why a reset keeps
// it, then list it here too.
struct ChannelRecordOwnFields : ChannelState {
    EpochList epochs;
    GeneralSettings settings;
    u8 ubxDumpMode;
    std::function<void(std::string_view)> ubxDumpSink;
    LayerObject ephManager;
    std::atomic<u8> keepGoing;
    std::array<LayerObject, 10> layerObjects;  // nmeaParser .. lastStationRecords
    std::atomic<f32> progressPercent;
    std::atomic<u8> loadStage;
    std::array<std::array<u8, kSatNumberRows>, kSystemRows> satPresence;
    std::array<std::array<u8, kSlotRows>, kSystemRows> signalPresence;
    std::array<u8, kDataTypeCount> dataTypePresence;
};
static_assert(sizeof(ChannelRecord) == sizeof(ChannelRecordOwnFields),
              "a field was added to ChannelRecord: reset it in ChannelRecord::reset and list it above");
}  // namespace

void ChannelRecord::reset() {
    // A converter that still polls stops at its next look.
    keepGoing.store(0, std::memory_order_release);

    nmeaParser.resetForNewProject();
    ephManager.resetForNewProject();
    msmGroups.resetForNewProject();
    legacyGroups.resetForNewProject();
    decoderHub.resetForNewProject();
    checkFlow.resetForNewProject();
    lastStationRecords.resetForNewProject();
    gsvList.resetForNewProject();
    binexWork.resetForNewProject();
    ubxRecords.resetForNewProject();
    ubxReader.release();

    static_cast<ChannelState&>(*this) = ChannelState{};
    clearPresence();
    progressPercent.store(0.0f, std::memory_order_relaxed);
    loadStage.store(LoadStage::kWaiting, std::memory_order_relaxed);
    epochs.clear();

    keepGoing.store(1, std::memory_order_release);
}

namespace {
constexpr bool inSystemRows(int system) { return system >= 0 && system < kSystemRows; }
constexpr bool inSatRows(int sat) { return sat >= 0 && sat < kSatNumberRows; }
constexpr bool inSlotRange(int slot) { return slot > 0 && slot < kSlotRows; }
constexpr bool inDataTypes(int id) { return id >= 0 && id < kDataTypeCount; }
constexpr std::size_t at(int i) { return static_cast<std::size_t>(i); }
}  // namespace

bool ChannelRecord::satPresent(int system, int sat) const {
    return inSystemRows(system) && inSatRows(sat) && satPresence_[at(system)][at(sat)] != 0;
}

bool ChannelRecord::setSatPresent(int system, int sat, bool present) {
    if (!inSystemRows(system) || !inSatRows(sat)) return false;
    satPresence_[at(system)][at(sat)] = present ? 1 : 0;
    return true;
}

bool ChannelRecord::signalPresent(int system, int slot) const {
    return inSystemRows(system) && inSlotRange(slot) && signalPresence_[at(system)][at(slot)] != 0;
}

bool ChannelRecord::setSignalPresent(int system, int slot, bool present) {
    if (!inSystemRows(system) || !inSlotRange(slot)) return false;
    signalPresence_[at(system)][at(slot)] = present ? 1 : 0;
    return true;
}

bool ChannelRecord::dataTypePresent(int id) const { return inDataTypes(id) && dataTypePresence_[at(id)] != 0; }

bool ChannelRecord::setDataTypePresent(int id, bool present) {
    if (!inDataTypes(id)) return false;
    dataTypePresence_[at(id)] = present ? 1 : 0;
    return true;
}

void ChannelRecord::clearPresence() {
    for (auto& row : satPresence_) row.fill(0);
    for (auto& row : signalPresence_) row.fill(0);
    dataTypePresence_.fill(0);
}

i32 ChannelRecord::positionTypeCount(int code) const {
    return code >= 0 && code < kPositionTypeCodes ? positionTypeHistogram[at(code)] : 0;
}

void copySettingsToChannels(const GeneralSettings& settings, std::span<ChannelRecord> channels) {
    for (ChannelRecord& c : channels) c.settings = settings;
}

}  // namespace model
