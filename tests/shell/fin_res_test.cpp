#include "app/shell/fin_res.h"

#include <array>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "app/shell/settings_page.h"
#include "settings_test_util.h"

namespace {

using model::GeneralSettings;

TEST(LenientInt, ReadsLikeATypedNumber) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"\t\n12", 12},
        {"1 2", 1},
        {"- 5", 0},
        {"abc", 0},
        {"", 0},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"2147483648", kMax},
        {"99999999999x", kMax},
        {"-99999999999", kMin},
        {"000000000000000000000000000005", 5},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::lenientInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(ResultPairs, SplitsAtSemicolonsAndTriesKeysInOrder) {
    const std::array<std::string_view, 3> keys = {"AB=", "A=", "C="};
    const auto pairs = shell::parseResultPairs(";;A=1;X=2;AB=x=y;;C=;A=last", keys);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0].key, 1u);
    EXPECT_EQ(pairs[0].value, "1");
    EXPECT_EQ(pairs[1].key, 0u);
    EXPECT_EQ(pairs[1].value, "x=y");
    EXPECT_EQ(pairs[2].key, 2u);
    EXPECT_EQ(pairs[2].value, "");
    EXPECT_EQ(pairs[3].key, 1u);
    EXPECT_EQ(pairs[3].value, "last");
    EXPECT_TRUE(shell::parseResultPairs("", keys).empty());
    EXPECT_TRUE(shell::parseResultPairs(";;;", keys).empty());
}

TEST(ResultPairs, TakingTheResultEmptiesIt) {
    std::optional<std::string> none;
    EXPECT_EQ(shell::takeResultText(none), std::nullopt);
    EXPECT_EQ(none, std::nullopt);

    std::optional<std::string> empty{""};
    EXPECT_EQ(shell::takeResultText(empty), std::nullopt);

    std::optional<std::string> text{"PDB_CHECK=1;"};
    EXPECT_EQ(shell::takeResultText(text), "PDB_CHECK=1;");
    EXPECT_EQ(text, "");
    EXPECT_EQ(shell::takeResultText(text), std::nullopt);
}

// The copy as the page showed it: every field away from its zero.
GeneralSettings shownCopy() {
    GeneralSettings s;
    s.UTC_LEGEND_CHECK = 0;
    s.PDB_CHECK = 1;
    s.ORBITS_CALC_CHECK = 1;
    s.USE_CALC_ELAZ_CHECK = 2;
    s.XSIG_CHECK = 1;
    s.MP_MOVAVER = 300;
    s.PLOT_REF_ID = 2;
    s.MATH_MA = 20;
    s.MATH_DERIVATIVE_ORDER = 4;
    model::setFixedText(s.TPS_SKIP, "RD");
    return s;
}

TEST(SettingsResult, TableOfResults) {
    const std::string e300(300, 'a');
    std::string accents;  // 300 two-byte characters
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    const struct Case {
        const char* name;
        std::string text;
        std::function<void(GeneralSettings&)> expect;  // the changes to the shown copy
    } cases[] = {
        {"three pairs", "UTC_LEGEND_CHECK=1;PDB_CHECK=0;MP_MOVAVER=600;",
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1, s.PDB_CHECK = 0, s.MP_MOVAVER = 600; }},
        {"another order, last pair without ;", "MP_MOVAVER=600;UTC_LEGEND_CHECK=1;PDB_CHECK=0",
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1, s.PDB_CHECK = 0, s.MP_MOVAVER = 600; }},
        {"low byte", "PLOT_REF_ID=261;", [](GeneralSettings& s) { s.PLOT_REF_ID = 5; }},
        {"low byte of a negative", "MATH_DERIVATIVE_ORDER=-1;USE_CALC_ELAZ_CHECK=259;",
         [](GeneralSettings& s) { s.MATH_DERIVATIVE_ORDER = 255, s.USE_CALC_ELAZ_CHECK = 3; }},
        {"no number", "MP_MOVAVER=abc;", [](GeneralSettings& s) { s.MP_MOVAVER = 0; }},
        {"switch from any number", "ORBITS_CALC_CHECK=0;BIG_FONT_CHECK=-9;EPH_ALM_SV_CHECK=7x;",
         [](GeneralSettings& s) { s.ORBITS_CALC_CHECK = 0, s.BIG_FONT_CHECK = 1, s.EPH_ALM_SV_CHECK = 1; }},
        {"32-bit fields take the number", "XSIG_CHECK=5;MATH_FULL_DERIVATIVES=1;TPS_AGE_COR_SOURCE=1;",
         [](GeneralSettings& s) { s.XSIG_CHECK = 5, s.MATH_FULL_DERIVATIVES = 1, s.TPS_AGE_COR_SOURCE = 1; }},
        {"overflow saturates", "MATH_MA=99999999999x;MP_MOVAVER=-99999999999;",
         [](GeneralSettings& s) { s.MATH_MA = 2147483647u, s.MP_MOVAVER = 2147483648u; }},
        {"unknown keys, empty pieces, other case", ";;FOO=1;;pdb_check=0;PDB_CHECKS=0;UTC_LEGEND_CHECK =1;MATH_MA=7",
         [](GeneralSettings& s) { s.MATH_MA = 7; }},
        {"UTF-8 text", "TPS_SKIP=RD,\xE2\x82\xAC,\xC3\xA9;",
         [](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, "RD,\xE2\x82\xAC,\xC3\xA9"); }},
        {"empty text clears", "TPS_SKIP=;", [](GeneralSettings& s) { s.TPS_SKIP.fill('\0'); }},
        {"long text cut to 511 bytes", "TPS_SKIP=" + e300 + e300,
         [e = e300](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, (e + e).substr(0, 511)); }},
        {"cut at a character", "TPS_SKIP=" + accents,
         [a = accents](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, a.substr(0, 510)); }},
        {"empty result", "", [](GeneralSettings&) {}},
    };
    for (const Case& c : cases) {
        GeneralSettings copy = shownCopy();
        shell::applySettingsResult(c.text, copy);
        GeneralSettings expected = shownCopy();
        c.expect(expected);
        EXPECT_EQ(settingstest::describe(copy), settingstest::describe(expected)) << c.name;
    }
}

}  // namespace
