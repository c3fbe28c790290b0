#include "model/signal_catalog.h"

#include <span>

#include "model/units.h"

namespace model {
namespace {

struct NamedSlot {
    SignalSlot slot;
    std::string_view name;
};

constexpr NamedSlot kGpsNames[] = {
    {1, "L1CA"},   {2, "L1C(D)"},       {3, "L1C(P)"}, {4, "L1C(D+P)"}, {5, "L1P"},
    {6, "L1P"},    {7, "L1Y"},          {8, "L1M"},    {9, "L1-Codeless"}, {17, "L1M"},
    {18, "L2CA"},  {19, "L1CA+P2-P1"},  {20, "L2C(M)"}, {21, "L2C(L)"}, {22, "L2P"},
    {23, "L2P"},   {24, "L2Y"},         {25, "L2M"},   {26, "L2-Codeless"}, {27, "L2C(L+M)"},
    {30, "L2M"},   {37, "L5I"},         {38, "L5Q"},   {39, "L5(I+Q)"}};
static_assert(std::size(kGpsNames) == 24);

// 6B is the pilot (L2OCp) of the L2 CDMA open-service signal, beside its
// data component L2CSI (6A).
constexpr NamedSlot kGloNames[] = {
    {1, "L1CA"},      {5, "L1P"},      {18, "L2CA"},      {22, "L2P"},
    {31, "L3I"},      {32, "L3Q"},     {33, "L3(I+Q)"},   {34, "L1OC(D)"},
    {35, "L1OC(P)"},  {36, "L1OC(D+P)"}, {50, "L2(I+P)"}, {51, "L2CS(I)"},
    {52, "L2OC(P)"}};
static_assert(std::size(kGloNames) == 13);

constexpr NamedSlot kSbasNames[] = {
    {1, "L1CA"}, {10, "L1-SAIF"}, {37, "L5I"}, {38, "L5Q"}, {39, "L5(I+Q)"}};
static_assert(std::size(kSbasNames) == 5);

constexpr NamedSlot kQzssNames[] = {
    {1, "L1CA"},     {2, "L1C(D)"},   {3, "L1C(P)"},   {4, "L1C(D+P)"},  {10, "L1-SAIF"},
    {12, "L1Sb"},    {16, "L1C/B"},   {20, "L2C(M)"},  {21, "L2C(L)"},   {27, "L2C(L+M)"},
    {37, "L5I"},     {38, "L5Q"},     {39, "L5(I+Q)"}, {40, "L5S(I+Q)"}, {46, "L5S(I)"},
    {47, "L5S(Q)"},  {48, "L6D"},     {49, "L6P"},     {50, "L6(D+P)"},  {54, "L6Z(D+E)"},
    {57, "L6E"}};
static_assert(std::size(kQzssNames) == 21);

constexpr NamedSlot kGalNames[] = {
    {1, "E1C"},        {4, "E1(B+C)"},    {10, "E1(A+B+C)"}, {11, "E1A"},
    {12, "E1B"},       {37, "E5A(I)"},    {38, "E5A(Q)"},    {39, "E5A(I+Q)"},
    {50, "E6(B+C)"},   {51, "E6A"},       {52, "E6B"},       {53, "E6C"},
    {54, "E6(A+B+C)"}, {60, "E5B(I)"},    {61, "E5B(Q)"},    {62, "E5B(I+Q)"},
    {67, "E5(A+B)(I)"}, {68, "E5(A+B)(Q)"}, {69, "E5(A+B)(I+Q)"}};
static_assert(std::size(kGalNames) == 19);

// B2a+b: 8X and 8Z both carry data and pilot; 8Z keeps the Z of the other
// newer BeiDou combined signals in its name so the two stay apart.
constexpr NamedSlot kBdsNames[] = {
    {2, "B1A(D)"},    {3, "B1A(P)"},    {4, "B1C(D+P)"},  {5, "B1C(P)"},    {10, "B1A(D+P)"},
    {15, "B1C(D)"},   {27, "B1(I+Q)"},  {28, "B1I"},      {29, "B1Q"},      {39, "B2a(D+P)"},
    {46, "B2a(D)"},   {47, "B2a(P)"},   {50, "B3(I+Q)"},  {54, "B3a(D+P)"}, {55, "B3I"},
    {56, "B3Q"},      {58, "B3a(D)"},   {59, "B3a(P)"},   {60, "B2I"},      {61, "B2Q"},
    {62, "B2(I+Q)"},  {63, "B2b(D)"},   {64, "B2b(P)"},   {65, "B2b(D+P)"}, {69, "B2ab(D+P)"},
    {70, "B2ab(D)"},  {71, "B2ab(P)"},  {72, "B2abZ(D+P)"}};
static_assert(std::size(kBdsNames) == 28);

constexpr NamedSlot kIrnssNames[] = {
    {4, "L1(D+P)"}, {5, "L1(P)"}, {15, "L1(D)"}, {39, "L5X"}, {43, "L5A"}, {44, "L5B"},
    {45, "L5C"},    {73, "S(A)"}, {74, "S(B)"},  {75, "S(C)"}, {76, "S(B+C)"}};
static_assert(std::size(kIrnssNames) == 11);

using NameGrid = std::array<std::array<std::string_view, kSlotRows>, kSystemCount>;

constexpr NameGrid makeNameGrid() {
    NameGrid grid{};
    const std::span<const NamedSlot> perSystem[kSystemCount] = {kGpsNames, kGloNames,  kSbasNames, kQzssNames,
                                                                kGalNames, kBdsNames, kIrnssNames};
    for (int sys = 0; sys < kSystemCount; ++sys)
        for (const NamedSlot& row : perSystem[sys]) grid[sys][row.slot] = row.name;
    return grid;
}
constexpr NameGrid kSignalNames = makeNameGrid();

// Carrier frequencies. GLONASS FDMA bands are marked and computed per
// satellite from its frequency number.
constexpr f64 kGloL1Fdma = -10.0;
constexpr f64 kGloL2Fdma = -20.0;

struct FrequencyBand {
    SatSystemId system;
    SignalSlot first;
    SignalSlot last;
    f64 hz;  // or one of the FDMA marks
};

constexpr f64 kL1 = 1575.42e6, kL2 = 1227.6e6, kL5 = 1176.45e6, kE6 = 1278.75e6, kE5b = 1207.14e6,
              kE5 = 1191.795e6, kB1I = 1561.098e6, kB3 = 1268.52e6, kS = 2492.028e6;

constexpr FrequencyBand kBands[] = {
    {kSysGps, 1, 9, kL1},           {kSysGps, 17, 17, kL1},         {kSysGps, 18, 27, kL2},
    {kSysGps, 30, 30, kL2},         {kSysGps, 37, 39, kL5},
    {kSysGlonass, 1, 1, kGloL1Fdma}, {kSysGlonass, 5, 5, kGloL1Fdma}, {kSysGlonass, 18, 18, kGloL2Fdma},
    {kSysGlonass, 22, 22, kGloL2Fdma}, {kSysGlonass, 31, 33, 1202.025e6}, {kSysGlonass, 34, 36, 1600.995e6},
    {kSysGlonass, 50, 52, 1248.06e6},
    {kSysSbas, 1, 1, kL1},          {kSysSbas, 10, 10, kL1},        {kSysSbas, 37, 39, kL5},
    {kSysQzss, 1, 4, kL1},          {kSysQzss, 10, 10, kL1},        {kSysQzss, 12, 12, kL1},
    {kSysQzss, 16, 16, kL1},        {kSysQzss, 20, 21, kL2},        {kSysQzss, 27, 27, kL2},
    {kSysQzss, 37, 40, kL5},        {kSysQzss, 46, 47, kL5},        {kSysQzss, 48, 50, kE6},
    {kSysQzss, 54, 54, kE6},        {kSysQzss, 57, 57, kE6},
    {kSysGalileo, 1, 1, kL1},       {kSysGalileo, 4, 4, kL1},       {kSysGalileo, 10, 12, kL1},
    {kSysGalileo, 37, 39, kL5},     {kSysGalileo, 50, 54, kE6},     {kSysGalileo, 60, 62, kE5b},
    {kSysGalileo, 67, 69, kE5},
    {kSysBeidou, 2, 5, kL1},        {kSysBeidou, 10, 10, kL1},      {kSysBeidou, 15, 15, kL1},
    {kSysBeidou, 27, 29, kB1I},     {kSysBeidou, 39, 39, kL5},      {kSysBeidou, 46, 47, kL5},
    {kSysBeidou, 50, 50, kB3},      {kSysBeidou, 54, 56, kB3},      {kSysBeidou, 58, 59, kB3},
    {kSysBeidou, 60, 65, kE5b},     {kSysBeidou, 69, 72, kE5},  // B2a+b, 8X with 8D/8P/8Z
    {kSysIrnss, 4, 5, kL1},         {kSysIrnss, 15, 15, kL1},       {kSysIrnss, 39, 39, kL5},
    {kSysIrnss, 43, 45, kL5},       {kSysIrnss, 73, 76, kS}};

using WavelengthGrid = std::array<std::array<f64, kSlotRows>, kSystemCount>;

constexpr WavelengthGrid makeWavelengthGrid() {
    WavelengthGrid grid{};
    for (auto& row : grid)
        for (f64& w : row) w = -1.0;
    for (const FrequencyBand& b : kBands)
        for (int slot = b.first; slot <= b.last; ++slot)
            grid[b.system][slot] = b.hz > 0 ? kSpeedOfLight / b.hz : b.hz;
    return grid;
}
constexpr WavelengthGrid kWavelengths = makeWavelengthGrid();

static_assert(kWavelengths[kSysGps][1] > 0.1902936727983 && kWavelengths[kSysGps][1] < 0.1902936727984);
static_assert(kWavelengths[kSysGps][10] == -1.0);

// RTCM 3 MSM signal masks (RTCM 10403.3 signal ID tables), first match wins.
struct MsmRow {
    SatSystemId system;
    u8 maskPosition;
    SignalSlot slot;
};

constexpr MsmRow kMsmRows[] = {
    {kSysGps, 2, 1},      {kSysGps, 3, 5},      {kSysGps, 4, 6},      {kSysGps, 8, 18},     {kSysGps, 9, 22},
    {kSysGps, 10, 23},    {kSysGps, 15, 20},    {kSysGps, 16, 21},    {kSysGps, 17, 27},    {kSysGps, 22, 37},
    {kSysGps, 23, 38},    {kSysGps, 24, 39},    {kSysGps, 30, 2},     {kSysGps, 31, 3},     {kSysGps, 32, 4},
    {kSysGlonass, 2, 1},  {kSysGlonass, 3, 5},  {kSysGlonass, 8, 18}, {kSysGlonass, 9, 22},
    {kSysGalileo, 2, 1},  {kSysGalileo, 3, 11}, {kSysGalileo, 4, 12}, {kSysGalileo, 5, 4},  {kSysGalileo, 6, 10},
    {kSysGalileo, 8, 53}, {kSysGalileo, 9, 51}, {kSysGalileo, 10, 52}, {kSysGalileo, 11, 50}, {kSysGalileo, 12, 54},
    {kSysGalileo, 14, 60}, {kSysGalileo, 15, 61}, {kSysGalileo, 16, 62}, {kSysGalileo, 18, 67}, {kSysGalileo, 19, 68},
    {kSysGalileo, 20, 69}, {kSysGalileo, 22, 37}, {kSysGalileo, 23, 38}, {kSysGalileo, 24, 39},
    {kSysSbas, 2, 1},     {kSysSbas, 22, 37},   {kSysSbas, 23, 38},   {kSysSbas, 24, 39},
    {kSysQzss, 2, 1},     {kSysQzss, 9, 48},    {kSysQzss, 10, 49},   {kSysQzss, 11, 50},   {kSysQzss, 15, 20},
    {kSysQzss, 16, 21},   {kSysQzss, 17, 27},   {kSysQzss, 22, 37},   {kSysQzss, 23, 38},   {kSysQzss, 24, 39},
    {kSysQzss, 30, 2},    {kSysQzss, 31, 3},    {kSysQzss, 32, 4},
    {kSysBeidou, 2, 28},  {kSysBeidou, 3, 29},  {kSysBeidou, 4, 27},  {kSysBeidou, 8, 55},  {kSysBeidou, 9, 56},
    {kSysBeidou, 10, 50}, {kSysBeidou, 14, 60}, {kSysBeidou, 15, 61}, {kSysBeidou, 16, 62}, {kSysBeidou, 22, 46},
    {kSysBeidou, 23, 47}, {kSysBeidou, 24, 39}, {kSysBeidou, 25, 63}, {kSysBeidou, 30, 15}, {kSysBeidou, 31, 5},
    {kSysBeidou, 32, 4},
    {kSysIrnss, 8, 73},   {kSysIrnss, 22, 43}};
static_assert(std::size(kMsmRows) == 73);

constexpr int kMsmPositions = 33;  // mask positions 1..32
using MsmGrid = std::array<std::array<SignalSlot, kMsmPositions>, kSystemCount>;

constexpr MsmGrid makeMsmGrid() {
    MsmGrid grid{};
    for (const MsmRow& r : kMsmRows)
        if (grid[r.system][r.maskPosition] == 0) grid[r.system][r.maskPosition] = r.slot;
    return grid;
}
constexpr MsmGrid kMsmSlots = makeMsmGrid();

// BINEX observation codes (record 0x7F-05) per system.
struct BinexRow {
    u8 code;
    SignalSlot slot;
};

constexpr BinexRow kBinexGps[] = {
    {1, 1},   {2, 5},   {3, 6},   {4, 7},   {5, 8},   {6, 3},   {7, 9},   {8, 2},
    {9, 4},   {11, 18}, {12, 19}, {13, 20}, {14, 21}, {15, 27}, {16, 22}, {17, 23},
    {18, 24}, {19, 25}, {20, 26}, {24, 37}, {25, 38}, {26, 39}};
constexpr BinexRow kBinexGlo[] = {{1, 1},   {2, 5},   {5, 34},  {6, 35},  {7, 36},  {11, 18}, {12, 22},
                                  {14, 31}, {15, 32}, {16, 33}, {20, 51}, {21, 52}, {22, 50}};
constexpr BinexRow kBinexSbas[] = {{1, 1}, {7, 37}, {8, 38}, {9, 39}};
constexpr BinexRow kBinexQzss[] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 16},  {8, 20},  {9, 21},
                                   {10, 27}, {14, 37}, {15, 38}, {16, 39}, {20, 48}, {21, 49}, {22, 50},
                                   {23, 57}, {24, 54}, {25, 46}, {26, 47}, {27, 40}, {30, 10}, {31, 12}};
constexpr BinexRow kBinexGal[] = {{1, 11},  {2, 12},  {3, 1},   {4, 4},   {5, 10},  {7, 37},  {8, 38},
                                  {9, 39},  {11, 60}, {12, 61}, {13, 62}, {15, 67}, {16, 68}, {17, 69},
                                  {19, 51}, {20, 52}, {21, 53}, {22, 50}, {23, 54}};
constexpr BinexRow kBinexBds[] = {{1, 28},  {2, 29},  {3, 27},  {5, 60},  {6, 61},  {7, 62},  {9, 55},
                                  {10, 56}, {11, 50}, {13, 15}, {14, 5},  {15, 4},  {17, 46}, {18, 47},
                                  {19, 39}, {20, 2},  {21, 3},  {22, 10}, {23, 63}, {24, 64}, {25, 65},
                                  {26, 70}, {27, 71}, {28, 72}, {29, 58}, {30, 59}, {31, 54}};
constexpr BinexRow kBinexIrnss[] = {{1, 43}, {2, 44}, {3, 45}, {4, 39}, {6, 73}, {7, 74}, {8, 75}, {9, 76}};
static_assert(std::size(kBinexGps) == 22 && std::size(kBinexGlo) == 13 && std::size(kBinexSbas) == 4 &&
              std::size(kBinexQzss) == 21 && std::size(kBinexGal) == 19 && std::size(kBinexBds) == 27 &&
              std::size(kBinexIrnss) == 8);

constexpr int kBinexCodes = 32;
using BinexGrid = std::array<std::array<SignalSlot, kBinexCodes>, kSystemCount>;

constexpr BinexGrid makeBinexGrid() {
    BinexGrid grid{};
    const std::span<const BinexRow> perSystem[kSystemCount] = {kBinexGps, kBinexGlo,  kBinexSbas, kBinexQzss,
                                                               kBinexGal, kBinexBds, kBinexIrnss};
    for (int sys = 0; sys < kSystemCount; ++sys)
        for (const BinexRow& r : perSystem[sys]) grid[sys][r.code] = r.slot;
    return grid;
}
constexpr BinexGrid kBinexSlots = makeBinexGrid();

}  // namespace

std::string_view signalNameView(int system, int slot) {
    if (!isValidSystem(system) || !isValidSlot(slot)) return {};
    return kSignalNames[system][slot];
}

bool signalName(int system, int slot, std::string& text) {
    const std::string_view name = signalNameView(system, slot);
    if (name.empty()) return false;
    text.assign(name);
    return true;
}

f64 carrierWavelength(SatKey sat, int slot) {
    if (!isValidSystem(sat.system) || !isValidSlot(slot)) return -1.0;
    const f64 w = kWavelengths[sat.system][slot];
    if (w == kGloL1Fdma || w == kGloL2Fdma) {
        if (sat.gloFreq == kGloFreqUnknown) return -1.0;
        // GLONASS ICD: L1 1602 MHz + k * 562.5 kHz, L2 1246 MHz + k * 437.5 kHz.
        const f64 hz = w == kGloL1Fdma ? 1602.0e6 + sat.gloFreq * 562500.0 : 1246.0e6 + sat.gloFreq * 437500.0;
        return kSpeedOfLight / hz;
    }
    return w;
}

SignalSlot msmSignalSlot(int system, int maskPosition) {
    if (!isValidSystem(system) || maskPosition < 0 || maskPosition >= kMsmPositions) return kSlotNone;
    return kMsmSlots[system][maskPosition];
}

SignalSlot binexSignalSlot(int binexCode, int system) {
    if (!isValidSystem(system) || binexCode < 0 || binexCode >= kBinexCodes) return kSlotNone;
    return kBinexSlots[system][binexCode];
}

}  // namespace model
