#include "model/sat_catalog.h"

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace model;

TEST(SatCatalog, Labels) {
    struct Case {
        int system;
        int number;
        const char* label;
        const char* plain;
    };
    const Case cases[] = {
        {kSysGlonass, 1, "R01 [+1]", "R01"},
        {kSysGlonass, 30, "R30 [+25]", "R30"},
        {kSysGlonass, 10, "R10 [-7]", "R10"},
        {kSysGlonass, 0, "R00 [+99]", "R00"},
        {kSysGlonass, 33, "R33 [+99]", "R33"},
        {kSysGps, 4, "G04 (Blk-3)", "G04"},
        {kSysGps, 5, "G05", "G05"},
        {kSysSbas, 131, "S131 (WAAS)", "S131"},
        {kSysSbas, 150, "S150 (?)", "S150"},
        {kSysSbas, 183, "S183 (QZSS-SAIF)", "S183"},
        {kSysQzss, 193, "J193 (QZO)", "J193"},
        {kSysQzss, 199, "J199 (GEO)", "J199"},
        {kSysQzss, 190, "J190 (-)", "J190"},
        {kSysGalileo, 11, "E11", "E11"},
        {kSysBeidou, 59, "C59 (GEO-3)", "C59"},
        {kSysBeidou, 31, "C31 (IGSO-3S)", "C31"},
        {kSysBeidou, 64, "C64 (?)", "C64"},
        {kSysIrnss, 3, "I03 (GEO)", "I03"},
        {kSysIrnss, 9, "I09 (IGSO)", "I09"},
        // Numbers beyond the Block III flags and orbit-kind tables.
        {kSysGps, 35, "G35", "G35"},
        {kSysGps, 36, "G36", "G36"},
        {kSysGps, 255, "G255", "G255"},
        {kSysQzss, 1, "J001", "J001"},
        {kSysQzss, 181, "J181", "J181"},
        {kSysQzss, 182, "J182 (-)", "J182"},
        {kSysQzss, 203, "J203 (?)", "J203"},
        {kSysQzss, 204, "J204", "J204"},
        {kSysBeidou, 65, "C65", "C65"},
        {kSysBeidou, 255, "C255", "C255"},
        {kSysIrnss, 17, "I17 (-)", "I17"},
        {kSysIrnss, 18, "I18", "I18"},
        {kSysIrnss, 200, "I200", "I200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " number " << c.number);
        std::array<char, 24> buf;
        buf.fill('x');
        EXPECT_TRUE(satelliteLabel(c.system, c.number, buf));
        EXPECT_STREQ(buf.data(), c.label);
        EXPECT_EQ(buf.back(), '\0');  // cleared before writing
        EXPECT_TRUE(satellitePlainLabel(c.system, c.number, buf));
        EXPECT_STREQ(buf.data(), c.plain);
        EXPECT_EQ(satelliteLabel(c.system, c.number), c.label);
    }

    std::array<char, 8> buf{};
    EXPECT_FALSE(satelliteLabel(kSysNone, 1, buf));
    EXPECT_STREQ(buf.data(), "?");
    EXPECT_FALSE(satellitePlainLabel(255, 1, buf));
    EXPECT_STREQ(buf.data(), "?");
    EXPECT_EQ(satelliteLabel(kSysNone, 1), "?");
    // A buffer too short for the label is refused, not overrun.
    std::array<char, 6> shortBuf{};
    EXPECT_FALSE(satelliteLabel(kSysGps, 4, shortBuf));
    EXPECT_STREQ(shortBuf.data(), "?");
    EXPECT_FALSE(satelliteLabel(kSysGps, 4, std::span<char>{}));
}

TEST(SatCatalog, UnifiedSatNumbers) {
    struct Case {
        int system;
        int number;
        int unified;  // -1: refused
    };
    const Case cases[] = {
        {kSysGps, 5, 5},         {kSysGps, 37, 37},       {kSysGps, 38, -1},       {kSysGps, 0, -1},
        {kSysSbas, 120, 120},    {kSysSbas, 158, 158},    {kSysSbas, 119, -1},     {kSysSbas, 159, -1},
        {kSysQzss, 2, 194},      {kSysQzss, 10, 202},     {kSysQzss, 11, -1},      {kSysQzss, 193, -1},
        {kSysBeidou, 1, 203},    {kSysBeidou, 37, 239},   {kSysBeidou, 61, 242},   {kSysBeidou, 59, 240},
        {kSysBeidou, 63, 244},   {kSysBeidou, 40, -1},    {kSysBeidou, 64, -1},    {kSysBeidou, 0, -1},
        {kSysGlonass, 1, 38},    {kSysGlonass, 33, 70},   {kSysGlonass, 34, -1},   {kSysGlonass, 0, -1},
        {kSysGalileo, 1, 71},    {kSysGalileo, 36, 106},  {kSysGalileo, 37, -1},   {kSysIrnss, 1, 169},
        {kSysIrnss, 14, 182},    {kSysIrnss, 15, -1},     {kSysIrnss, 255, -1},    {kSysNone, 5, -1},
        {kSysGps, -3, -1},       {kSysGps, 261, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "system " << c.system << " number " << c.number);
        u8 out = 99;
        EXPECT_EQ(toUnifiedSatNumber(c.system, c.number, out), c.unified >= 0);
        EXPECT_EQ(out, c.unified >= 0 ? c.unified : 99);
    }
}

TEST(SatCatalog, GloFreqNumbersAndNavStatusClasses) {
    EXPECT_EQ(gloFreqNumber(1), 1);
    EXPECT_EQ(gloFreqNumber(10), -7);
    EXPECT_EQ(gloFreqNumber(26), -6);
    EXPECT_EQ(gloFreqNumber(0), kGloFreqUnknown);
    EXPECT_EQ(gloFreqNumber(27), kGloFreqUnknown);
    EXPECT_EQ(gloFreqNumber(33), kGloFreqUnknown);
    EXPECT_EQ(gloFreqNumber(-1), kGloFreqUnknown);

    EXPECT_TRUE(navStatusUsedInRtk(31));
    EXPECT_TRUE(navStatusUsedInRtk(60));
    EXPECT_FALSE(navStatusUsedInRtk(50));
    EXPECT_FALSE(navStatusUsedInRtk(56));
    EXPECT_TRUE(navStatusUsedInPpp(56));
    EXPECT_TRUE(navStatusUsedInPppFixed(33));
    EXPECT_FALSE(navStatusUsedInPppFixed(56));
    EXPECT_TRUE(navStatusSingleFreq(46));
    EXPECT_TRUE(navStatusDualFreq(59));
    EXPECT_FALSE(navStatusDualFreq(44));
    EXPECT_TRUE(navStatusTripleFreq(49));
    for (int code : {-1, 0, 65, 255}) {
        EXPECT_FALSE(navStatusUsedInRtk(code) || navStatusUsedInPpp(code) || navStatusSingleFreq(code) ||
                     navStatusDualFreq(code) || navStatusTripleFreq(code) || navStatusUsedInPppFixed(code));
    }
}

TEST(SatCatalog, FindEntries) {
    std::vector<SignalEntry> sigs(4);
    sigs[0].slot = 1;
    sigs[1].slot = 0;  // reserved, never filled
    sigs[2].slot = 77;  // corrupt
    sigs[3].slot = 1;
    std::vector<SatEntry> sats(3);
    sats[0] = {.system = kSysGps, .prn = 7};
    sats[1] = {.system = kSysGalileo, .prn = 7, .signalCount = 4, .signals = sigs.data()};
    sats[2] = {.system = kSysGalileo, .prn = 7};

    EXPECT_EQ(findSatEntry(std::span<const SatEntry>(sats), kSysGalileo, 7), &sats[1]);
    EXPECT_EQ(findSatEntry(std::span<SatEntry>(sats), kSysGps, 7), &sats[0]);
    EXPECT_EQ(findSatEntry(std::span<const SatEntry>(sats), kSysGps, 8), nullptr);
    EXPECT_EQ(findSatEntry(std::span<const SatEntry>(), kSysGps, 7), nullptr);

    EXPECT_EQ(findSignalEntry(&sats[1], 1), &sigs[0]);
    EXPECT_EQ(findSignalEntry(&sats[1], 0), nullptr);
    EXPECT_EQ(findSignalEntry(&sats[1], 77), nullptr);
    EXPECT_EQ(findSignalEntry(&sats[1], 38), nullptr);
    EXPECT_EQ(findSignalEntry(&sats[0], 1), nullptr);
    EXPECT_EQ(findSignalEntry(static_cast<const SatEntry*>(nullptr), 1), nullptr);
}
