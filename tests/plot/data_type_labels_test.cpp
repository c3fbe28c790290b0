#include "plot/data_type_labels.h"

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

using namespace plot;

namespace {

// Flags by the catalogue's bit positions, in the record's order.
constexpr DataTypeLabelFlags kNone{};
constexpr DataTypeLabelFlags kReference{.fromReference = true};
constexpr DataTypeLabelFlags kLatLon{.latLon = true};
constexpr DataTypeLabelFlags kCount{.counted = true, .countedOrHeight = true};
constexpr DataTypeLabelFlags kHeight{.countedOrHeight = true};
constexpr DataTypeLabelFlags kSignal{.signalMeasurement = true};
constexpr DataTypeLabelFlags kSp3Clock{.sp3Clock = true};

constexpr std::string_view kPassed = "as passed";

struct LabelCase {
    int id;
    bool clocksInMetres;
    bool codePhaseInMetres;
    bool phasePhaseInCycles;
    std::string_view label;
    DataTypeLabelFlags flags;
};

const LabelCase kLabelCases[] = {
    {5, false, false, false, "Altitude, m", kNone},
    {177, false, false, false, "dE, m", kReference},
    {6, false, false, false, "Latitude, deg", kLatLon},
    {86, false, false, false, "Num of Sat Used Totally", kCount},
    {330, false, false, false, "[1006] DF028: Antenna height", kHeight},
    {197, false, false, false, "SNR, dbHz", kSignal},
    {244, false, false, false, "SP3:: clock [us]", kSp3Clock},
    {165, false, false, false, "Clock Offset, msec", kNone},
    {165, true, false, false, "Clock Offset, m", kNone},
    {166, true, false, false, "Clock Offset Derivative, ppm", kNone},
    {167, false, false, false, "[GPS] Clock Offset, ms", kNone},
    {170, false, false, false, "[QZSS] Clock Offset, ms", kNone},
    {170, true, false, false, "[QZSS] Clock Offset, m", kNone},
    {173, true, false, false, "[IRNS] Clock Offset, m", kNone},
    {190, false, false, false, "SV Clock, us (computed)", kNone},
    {190, true, false, false, "SV Clock, m (computed)", kNone},
    {191, false, false, false, "SV Clock Derivative, ps (computed)", kNone},
    {191, true, false, false, "SV Clock Derivative, m (computed)", kNone},
    {219, false, true, false, "Code - Phase, m", kSignal},
    {219, false, false, false, "Code - Phase, cycles", kSignal},
    {221, false, false, true, "Phase - Phase, cycles", kSignal},
    {221, false, false, false, "Phase - Phase, m", kSignal},
    {221, true, true, false, "Phase - Phase, m", kSignal},
    {425, false, false, false, "[MSM_GAL] DF409: IODS \u2013 Issue of Data Station", kCount},
    {436, false, false, false, "[MSM_SBAS] DF003: Base station ID", kCount},
    {406, false, false, false, kPassed, kNone},
    {484, false, false, false, kPassed, kNone},
    {0, false, false, false, kPassed, kNone},
    {176, true, true, true, kPassed, kNone},
    {9999, false, false, false, kPassed, kNone},
    {-1, false, false, false, kPassed, kNone},
};

TEST(DataTypeLabels, CatalogueSettingsAndMsmLabels) {
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        model::GeneralSettings settings;
        settings.CLOKS_METER_CHECK = c.clocksInMetres;
        settings.CODE_PHASE_METER_CHECK = c.codePhaseInMetres;
        settings.PHASE_PHASE_CYCLE_CHECK = c.phasePhaseInCycles;
        std::string label(kPassed);
        const DataTypeLabelFlags flags = dataTypeLabel(c.id, label, settings);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST(DataTypeLabels, MsmFamiliesHaveElevenFieldsThirteenIdsApart) {
    const std::array<std::string_view, 7> systems = {"GPS", "GLO", "GAL", "SBAS", "QZSS", "BDS", "IRNS"};
    const std::array<std::string_view, 11> fields = {
        "Message ID",
        "Message Lenght, bytes",
        "DF003: Base station ID",
        "GNSS Epoch Time",
        "DF409: IODS \u2013 Issue of Data Station",
        "DF411: Clock Steering Indicator",
        "DF412: External Clock Indicator",
        "Total number of SVs",
        "DF393: MBit",
        "DF417: Smooth Type",
        "DF418: Smooth Interval",
    };
    for (std::size_t family = 0; family < systems.size(); ++family) {
        for (int offset = 0; offset < 13; ++offset) {
            const int id = 395 + 13 * static_cast<int>(family) + offset;
            std::string label(kPassed);
            const DataTypeLabelFlags flags = dataTypeLabel(id, label, {});
            if (offset < 11) {
                EXPECT_EQ(label, "[MSM_" + std::string(systems[family]) + "] " + std::string(fields[offset])) << id;
                EXPECT_EQ(flags, kCount) << id;
            } else {
                EXPECT_EQ(label, kPassed) << id;
                EXPECT_EQ(flags, kNone) << id;
            }
        }
    }
}

TEST(DataTypeLabels, EnDashIsUtf8) {
    std::string label;
    dataTypeLabel(412, label, {});  // GLONASS, offset 4
    EXPECT_NE(label.find("IODS \xE2\x80\x93 Issue"), std::string::npos) << label;
    EXPECT_EQ(label.find('\x96'), std::string::npos);  // the dash of a single-byte code page
}

TEST(DataTypeLabels, SuffixOfTheFirstMathsSwitchInOrder) {
    struct Case {
        const char* what;
        PanelMathOptions options;
        std::string_view suffix;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"derivative before smoothing", {.firstDerivative = 1, .smoothing = 1, .smoothingWindow = 5}, "   dx/dt"},
        {"derivative before N-th", {.firstDerivative = 1, .nthDerivative = 1, .derivativeOrder = 3}, "   dx/dt"},
        {"N-th, order byte 0", {.nthDerivative = 1}, "   d2x/dt2"},
        {"N-th, order 3", {.nthDerivative = 1, .derivativeOrder = 3}, "   d3x(dt3)"},
        {"N-th before mean", {.nthDerivative = 1, .subtractMean = 1, .derivativeOrder = 2}, "   d2x(dt2)"},
        {"mean before first", {.subtractMean = 1, .subtractFirst = 1}, "   -MEAN"},
        {"first before delta", {.subtractFirst = 1, .deltaPlot = 1, .deltaRefChannel = 2}, "   -1st"},
        {"delta before smoothing", {.deltaPlot = 1, .deltaRefChannel = 2, .smoothing = 1}, "   -PLOT(2)"},
        {"delta of channel 0", {.deltaPlot = 1}, "   -PLOT(0)"},
        {"smoothing before outliers", {.smoothing = 1, .smoothingWindow = 50, .outlierRemoval = 1}, "   -Smooth(50)"},
        {"outliers", {.outlierRemoval = 1}, "   -OUT"},
        {"window without its switch", {.smoothingWindow = 50, .derivativeOrder = 4}, ""},
    };
    for (const Case& c : cases) {
        std::string label = "Code, m";
        seriesSuffix(label, &c.options);
        EXPECT_EQ(label, "Code, m" + std::string(c.suffix)) << c.what;
    }
    std::string label = "Code, m";
    seriesSuffix(label, nullptr);
    EXPECT_EQ(label, "Code, m");
}

}  // namespace
