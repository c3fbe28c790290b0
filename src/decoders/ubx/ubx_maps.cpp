#include "decoders/ubx/ubx_maps.h"

#include <array>

namespace decoders {

using model::SatSystemId;
using model::SignalSlot;

namespace {

constexpr std::array<SatSystemId, 8> kSystemOfGnssId = {
    model::kSysGps,      // 0
    model::kSysSbas,     // 1
    model::kSysGalileo,  // 2
    model::kSysBeidou,   // 3
    model::kSysNone,     // 4 IMES
    model::kSysQzss,     // 5
    model::kSysGlonass,  // 6
    model::kSysIrnss,    // 7 NavIC
};

struct SvRange {
    u8 first;
    u8 last;
    u8 offset;  // added to svId
};

// By SatSystemId.
constexpr std::array<SvRange, model::kSystemCount> kSvRanges = {{
    {1, 32, 0},     // GPS
    {1, 32, 0},     // GLONASS (255: slot not yet known)
    {120, 158, 0},  // SBAS
    {1, 10, 192},   // QZSS
    {1, 36, 0},     // Galileo
    {1, 63, 0},     // BeiDou
    {1, 7, 0},      // NavIC
}};

struct SignalRow {
    SatSystemId system;
    u8 sigId;
    SignalSlot slot;  // RINEX 3 attribute in the comment
};

// Signal identifiers of the u-blox interface description (F9 and later).
constexpr SignalRow kSignalRows[] = {
    {model::kSysGps, 0, 1},       // L1 C/A       1C
    {model::kSysGps, 3, 21},      // L2 CL        2L
    {model::kSysGps, 4, 20},      // L2 CM        2S
    {model::kSysGps, 6, 37},      // L5 I         5I
    {model::kSysGps, 7, 38},      // L5 Q         5Q
    {model::kSysGlonass, 0, 1},   // L1 OF        1C
    {model::kSysGlonass, 2, 18},  // L2 OF        2C
    {model::kSysSbas, 0, 1},      // L1 C/A       1C
    {model::kSysQzss, 0, 1},      // L1 C/A       1C
    {model::kSysQzss, 1, 10},     // L1S          1Z
    {model::kSysQzss, 4, 20},     // L2 CM        2S
    {model::kSysQzss, 5, 21},     // L2 CL        2L
    {model::kSysQzss, 8, 37},     // L5 I         5I
    {model::kSysQzss, 9, 38},     // L5 Q         5Q
    {model::kSysGalileo, 0, 1},   // E1 C         1C
    {model::kSysGalileo, 1, 12},  // E1 B         1B
    {model::kSysGalileo, 3, 37},  // E5a I        5I
    {model::kSysGalileo, 4, 38},  // E5a Q        5Q
    {model::kSysGalileo, 5, 60},  // E5b I        7I
    {model::kSysGalileo, 6, 61},  // E5b Q        7Q
    {model::kSysBeidou, 0, 28},   // B1I D1       2I
    {model::kSysBeidou, 1, 28},   // B1I D2       2I
    {model::kSysBeidou, 2, 60},   // B2I D1       7I
    {model::kSysBeidou, 3, 60},   // B2I D2       7I
    {model::kSysBeidou, 5, 5},    // B1C pilot    1P
    {model::kSysBeidou, 7, 47},   // B2a pilot    5P
    {model::kSysIrnss, 0, 43},    // L5 A         5A
};

constexpr int kSigIdRows = 16;
using SignalGrid = std::array<std::array<SignalSlot, kSigIdRows>, model::kSystemCount>;

constexpr SignalGrid makeSignalGrid() {
    SignalGrid grid{};
    for (const SignalRow& r : kSignalRows) grid[r.system][r.sigId] = r.slot;
    return grid;
}
constexpr SignalGrid kSignalGrid = makeSignalGrid();

constexpr std::size_t kFixedSizes[] = {88, 0, 0, 341, 20, 40, 20, 28, 36};  // kinds 0..8; 1 and 2 counted

std::size_t countedSize(const UbxCountedLayout& layout, std::span<const u8> record) {
    if (record.size() <= layout.countOffset) return layout.head;
    return layout.head + layout.block * record[layout.countOffset];
}

}  // namespace

SatSystemId ubxGnssSystem(u8 gnssId) {
    return gnssId < kSystemOfGnssId.size() ? kSystemOfGnssId[gnssId] : model::kSysNone;
}

u8 ubxSatNumber(SatSystemId system, u8 svId) {
    if (!model::isValidSystem(system)) return 0;
    const SvRange& r = kSvRanges[system];
    if (svId < r.first || svId > r.last) return 0;
    return static_cast<u8>(svId + r.offset);
}

SignalSlot ubxSignalSlot(SatSystemId system, u8 sigId) {
    if (!model::isValidSystem(system) || sigId >= kSigIdRows) return model::kSlotNone;
    return kSignalGrid[system][sigId];
}

std::optional<std::size_t> ubxBlobRecordSize(u8 kind, std::span<const u8> record) {
    switch (static_cast<UbxBlobKind>(kind)) {
        case UbxBlobKind::NavSat: return countedSize(kNavSatLayout, record);
        case UbxBlobKind::RxmRawx: return countedSize(kRxmRawxLayout, record);
        default: break;
    }
    if (kind >= std::size(kFixedSizes)) return std::nullopt;
    return kFixedSizes[kind];
}

}  // namespace decoders
