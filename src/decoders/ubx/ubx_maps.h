#pragma once
// The UBX numbering of systems, satellites and signals (gnssId, svId, sigId of
// the u-blox interface description) in the program's terms, and the sizes of
// the items of a UBX channel's message blob.

#include <cstddef>
#include <optional>
#include <span>

#include "model/gnss_ids.h"

namespace decoders {

using model::u8;

// SatSystemId of a UBX gnssId; kSysNone for IMES (4) and unknown ids.
model::SatSystemId ubxGnssSystem(u8 gnssId);

// Satellite number of the store for a UBX svId, 0 when the system does not
// accept it (GLONASS 255, an unidentified slot, included). QZSS 1..10 become
// 193..202.
u8 ubxSatNumber(model::SatSystemId system, u8 svId);

// SignalSlot of a UBX sigId, 0 when the pair has no slot.
model::SignalSlot ubxSignalSlot(model::SatSystemId system, u8 sigId);

// Kind byte of an item of a UBX channel's message blob; the record after it
// is the message payload (NAV-PVT repacked to 88 bytes, MON-VER as a 341-byte
// record).
enum class UbxBlobKind : u8 {
    NavPvt = 0,
    NavSat = 1,
    RxmRawx = 2,
    MonVer = 3,
    NavClock = 4,
    NavSvin = 5,
    NavPosEcef = 6,
    NavPosLlh = 7,
    NavHpPosLlh = 8,
};

// Counted payloads: a head, then one block per satellite or measurement,
// the count being a byte of the head.
struct UbxCountedLayout {
    std::size_t head;
    std::size_t countOffset;
    std::size_t block;
};
inline constexpr UbxCountedLayout kNavSatLayout{8, 5, 12};     // numSvs
inline constexpr UbxCountedLayout kRxmRawxLayout{16, 11, 32};  // numMeas

// Record size after a UBX kind byte, for walking blobs (model/message_blob.h):
// fixed for kinds 0 and 3-8, head + count x block for NAV-SAT and RXM-RAWX
// (the head alone when the record is too short to hold its count, so that the
// walk stops there); none for kinds 9 and up.
std::optional<std::size_t> ubxBlobRecordSize(u8 kind, std::span<const u8> record);

}  // namespace decoders
