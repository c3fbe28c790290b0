#include "model/signal_catalog.h"

#include "model/channel.h"

#include <string>

#include <gtest/gtest.h>

using namespace model;

namespace {
constexpr double kC = 299792458.0;
}

TEST(SignalCatalog, CodesAndNames) {
    EXPECT_EQ(signalCode(1), "1C");
    EXPECT_EQ(signalCode(66), "7i");
    EXPECT_EQ(signalCode(76), "9X");
    EXPECT_EQ(signalCode(0), "?");
    EXPECT_EQ(signalCode(77), "?");
    EXPECT_EQ(SignalCodeTable[77], "?");
    EXPECT_EQ(systemShortName(kSysIrnss), "IRNS");
    EXPECT_EQ(systemShortName(9), "?");

    struct Case {
        int system;
        int slot;
        const char* name;  // nullptr: no name
    };
    const Case cases[] = {
        {kSysGps, 2, "L1C(D)"},        {kSysGps, 10, nullptr},          {kSysGps, 19, "L1CA+P2-P1"},
        {kSysGlonass, 52, "L2OC(P)"},  {kSysGlonass, 51, "L2CS(I)"},    {kSysQzss, 54, "L6Z(D+E)"},
        {kSysGalileo, 69, "E5(A+B)(I+Q)"}, {kSysBeidou, 69, "B2ab(D+P)"}, {kSysBeidou, 70, "B2ab(D)"},
        {kSysBeidou, 71, "B2ab(P)"},   {kSysIrnss, 76, "S(B+C)"},       {kSysSbas, 2, nullptr},
        {kSysNone, 1, nullptr},        {kSysGps, 0, nullptr},           {kSysGps, 77, nullptr},
        {-1, 1, nullptr},              {kSysGps, 300, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " slot " << c.slot);
        std::string text = "unchanged";
        EXPECT_EQ(signalName(c.system, c.slot, text), c.name != nullptr);
        EXPECT_EQ(text, c.name ? c.name : "unchanged");
    }
    // 8Z has a name of its own, distinct from 8X.
    std::string z;
    ASSERT_TRUE(signalName(kSysBeidou, 72, z));
    EXPECT_NE(z, signalNameView(kSysBeidou, 69));
}

TEST(SignalCatalog, CarrierWavelengths) {
    struct Case {
        SatKey sat;
        int slot;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {{kSysGps, 5, 0}, 1, 0.190293672798365, 1e-15},
        {{kSysGps, 5, 0}, 22, kC / 1227.6e6, 0},
        {{kSysGps, 5, 0}, 31, -1, 0},
        {{kSysGlonass, 10, -7}, 1, kC / 1598062500.0, 0},
        {{kSysGlonass, 10, -7}, 5, kC / 1598062500.0, 0},
        {{kSysGlonass, 4, 6}, 22, kC / (1246e6 + 6 * 437500.0), 0},
        {{kSysGlonass, 1, kGloFreqUnknown}, 1, -1, 0},
        {{kSysGlonass, 1, kGloFreqUnknown}, 18, -1, 0},
        {{kSysGlonass, 1, kGloFreqUnknown}, 31, 0.249406175412325, 1e-15},
        {{kSysGlonass, 1, 3}, 31, 0.249406175412325, 1e-15},
        {{kSysGlonass, 1, kGloFreqUnknown}, 52, kC / 1248.06e6, 0},
        {{kSysGalileo, 11, 0}, 62, kC / 1207.14e6, 0},
        {{kSysBeidou, 30, 0}, 69, kC / 1191.795e6, 0},
        {{kSysBeidou, 30, 0}, 72, kC / 1191.795e6, 0},
        {{kSysBeidou, 30, 0}, 28, kC / 1561.098e6, 0},
        {{kSysIrnss, 3, 0}, 73, kC / 2492.028e6, 0},
        {{kSysSbas, 131, 0}, 18, -1, 0},
        {{kSysNone, 1, 0}, 1, -1, 0},
        {{kSysGps, 5, 0}, 0, -1, 0},
        {{kSysGps, 5, 0}, 77, -1, 0},
        {{200, 5, 0}, 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << int(c.sat.system) << " k " << int(c.sat.gloFreq) << " slot "
                                        << c.slot);
        const double w = carrierWavelength(c.sat, c.slot);
        if (c.tolerance > 0)
            EXPECT_NEAR(w, c.expected, c.tolerance);
        else
            EXPECT_DOUBLE_EQ(w, c.expected);
    }
    SatEntry e;
    e.system = kSysGlonass;
    e.gloFreq = -7;
    EXPECT_DOUBLE_EQ(carrierWavelength(e, 1), kC / 1598062500.0);
}

TEST(SignalCatalog, MsmAndBinexMaps) {
    EXPECT_EQ(msmSignalSlot(kSysGps, 2), 1);
    EXPECT_EQ(msmSignalSlot(kSysGlonass, 4), 0);
    EXPECT_EQ(msmSignalSlot(kSysGalileo, 20), 69);
    EXPECT_EQ(msmSignalSlot(kSysBeidou, 25), 63);
    EXPECT_EQ(msmSignalSlot(kSysIrnss, 8), 73);
    EXPECT_EQ(msmSignalSlot(kSysGps, 33), 0);
    EXPECT_EQ(msmSignalSlot(kSysGps, -1), 0);
    EXPECT_EQ(msmSignalSlot(kSysNone, 2), 0);

    EXPECT_EQ(binexSignalSlot(28, kSysBeidou), 72);
    EXPECT_EQ(binexSignalSlot(21, kSysGlonass), 52);
    EXPECT_EQ(binexSignalSlot(12, kSysGps), 19);
    EXPECT_EQ(binexSignalSlot(10, kSysGps), 0);
    EXPECT_EQ(binexSignalSlot(255, kSysGps), 0);
    EXPECT_EQ(binexSignalSlot(1, kSysNone), 0);
}

// Every slot that an input map or the combined-signal merge can put into an
// epoch must have a name and a wavelength in its system.
TEST(SignalCatalog, EveryProducedSlotHasNameAndWavelength) {
    auto check = [](int system, int slot, const char* source) {
        SCOPED_TRACE(testing::Message() << source << ": system " << system << " slot " << slot);
        EXPECT_FALSE(signalNameView(system, slot).empty());
        EXPECT_GT(carrierWavelength(SatKey{static_cast<SatSystemId>(system), 1, 0}, slot), 0.0);
    };
    int produced = 0;
    for (int sys = 0; sys < kSystemCount; ++sys) {
        for (int pos = -1; pos <= 64; ++pos)
            if (const SignalSlot s = msmSignalSlot(sys, pos)) check(sys, s, "MSM"), ++produced;
        for (int code = -1; code <= 256; ++code)
            if (const SignalSlot s = binexSignalSlot(code, sys)) check(sys, s, "BINEX"), ++produced;
    }
    EXPECT_EQ(produced, 73 + 22 + 13 + 4 + 21 + 19 + 27 + 8);

    // The combined slot of every component that the signal merge replaces.
    int merged = 0;
    for (int sys = 0; sys < kSystemRows; ++sys)
        for (int slot = 0; slot < kSlotRows; ++slot)
            if (const SignalSlot s = combinedSignalSlot(sys, slot)) check(sys, s, "merge"), ++merged;
    EXPECT_GT(merged, 0);
}
