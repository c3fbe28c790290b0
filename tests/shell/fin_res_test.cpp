/*
 * Checks the text protocol that carries a settings form's outcome as "KEY=value;" pairs. The first
 * tests take the layers one at a time: splitting into pairs, taking the text out of its holder,
 * and coding typed text so that it cannot break the pairs. The table test then runs whole results
 * through applySettingsResult on a copy of the settings. That call changes the copy and returns an
 * empty string, or leaves the copy alone and returns the message for the user.
 */
#include "app/shell/fin_res.h"

#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/settings_page.h"
#include "settings_test_util.h"

namespace {

using model::GeneralSettings;

// A pair's key is an index into the keys array, not a position in the text, so "A=1" gives 1 and
// "AB=x=y" gives 0. Empty pieces and pieces of no listed key ("X=2") yield no pair. Only the key's
// own "=" is cut off, a repeated key yields a pair each time, and "C=" yields an empty value.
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

// An absent text and an empty one both read as no result. After a take the holder is left with ""
// rather than nullopt, so a second take finds nothing and one result cannot be applied twice.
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

// A typed text goes whole into its pair's value and comes back as typed.
TEST(ResultPairs, ATypedTextTravelsWholeInItsValue) {
    // A typed "%3B" must come back as "%3B" and not as ";", so the percent sign has to be coded
    // along with the semicolon.
    for (const std::string typed : {"", "5;0", "50;MP_MOVAVER=3", ";;", "%", "%3B", "%25;", "a%3b;%", "\xC3\xA9;1"}) {
        SCOPED_TRACE(typed);
        const std::string value = shell::typedResultValue(typed);
        EXPECT_EQ(value.find(';'), std::string::npos) << value;
        EXPECT_EQ(shell::typedTextOfValue(value), typed);
        const std::array<std::string_view, 2> keys = {"MATH_MA=", "MP_MOVAVER="};
        // The second pair proves that the value ends where it should: a typed "50;MP_MOVAVER=3"
        // must not add a third pair or displace the 600.
        const std::string result = "MATH_MA=" + value + ";MP_MOVAVER=600;";
        const auto pairs = shell::parseResultPairs(result, keys);
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(shell::typedTextOfValue(pairs[0].value), typed);
        EXPECT_EQ(pairs[1].value, "600");
    }
    // A "%" of no code stays as it is.
    EXPECT_EQ(shell::typedTextOfValue("5%"), "5%");
    // "%4" is too short for a code, and "%20" has the form of one but is left alone, so this is
    // not general URL decoding.
    EXPECT_EQ(shell::typedTextOfValue("%4"), "%4");
    EXPECT_EQ(shell::typedTextOfValue("%20"), "%20");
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

// Each result either enters the copy whole, every number as read, or is
// refused whole, naming the first value refused.
TEST(SettingsResult, TableOfResults) {
    const std::string e300(300, 'a');
    std::string accents;  // 300 two-byte characters
    // This makes 600 bytes. The text limit of 511 would split the 256th character, so the row
    // using it expects 510 bytes, while the 600 one-byte letters of e300 twice are cut at exactly
    // 511.
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    // A row has either an expect function or a refusal. Rows with nullptr for expect demand an
    // unchanged copy. The switch rows turn 9 and +10 into 1 but refuse -9, whereas XSIG_CHECK=5
    // stays 5 because that field stores the number itself.
    const struct Case {
        const char* name;
        std::string text;
        std::function<void(GeneralSettings&)> expect;  // the changes to the shown copy
        std::string refusal{};                         // instead, the refusal
    } cases[] = {
        {"three pairs", "UTC_LEGEND_CHECK=1;PDB_CHECK=0;MP_MOVAVER=600;",
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1, s.PDB_CHECK = 0, s.MP_MOVAVER = 600; }},
        {"another order, last pair without ;", "MP_MOVAVER=600;UTC_LEGEND_CHECK=1;PDB_CHECK=0",
         [](GeneralSettings& s) { s.UTC_LEGEND_CHECK = 1, s.PDB_CHECK = 0, s.MP_MOVAVER = 600; }},
        {"a byte field beyond its range", "PLOT_REF_ID=261;", nullptr,
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"261\" is out of range."},
        {"a byte field without a range takes a byte", "USE_CALC_ELAZ_CHECK=255;",
         [](GeneralSettings& s) { s.USE_CALC_ELAZ_CHECK = 255; }},
        {"and no more", "USE_CALC_ELAZ_CHECK=256;", nullptr, "USE_CALC_ELAZ_CHECK value \"256\" is out of range."},
        {"no number", "PDB_CHECK=1;MP_MOVAVER=abc;", nullptr,
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"abc\" is "
         "not a number."},
        {"switch from any number that fits", "ORBITS_CALC_CHECK=0;BIG_FONT_CHECK=9;EPH_ALM_SV_CHECK=+10;",
         [](GeneralSettings& s) { s.ORBITS_CALC_CHECK = 0, s.BIG_FONT_CHECK = 1, s.EPH_ALM_SV_CHECK = 1; }},
        {"a negative switch", "BIG_FONT_CHECK=-9;", nullptr, "Bigger fonts value \"-9\" is out of range."},
        {"a switch with letters", "EPH_ALM_SV_CHECK=7x;", nullptr,
         "Apply SVs selection on EPH / ALM messages data value \"7x\" is not a number."},
        {"32-bit fields take the number", "XSIG_CHECK=5;MATH_FULL_DERIVATIVES=1;TPS_AGE_COR_SOURCE=4294967295;",
         [](GeneralSettings& s) { s.XSIG_CHECK = 5, s.MATH_FULL_DERIVATIVES = 1, s.TPS_AGE_COR_SOURCE = 4294967295u; }},
        {"beyond 32 bits", "TPS_AGE_COR_SOURCE=4294967296;", nullptr,
         "TPS_AGE_COR_SOURCE value \"4294967296\" is out of range."},
        {"a huge window", "MATH_MA=99999999999;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"99999999999\" is out of range."},
        {"unknown keys, empty pieces, other case", ";;FOO=1;;pdb_check=0;PDB_CHECKS=0;UTC_LEGEND_CHECK =1;MATH_MA=7",
         [](GeneralSettings& s) { s.MATH_MA = 7; }},
        {"UTF-8 text", "TPS_SKIP=RD,\xE2\x82\xAC,\xC3\xA9;",
         [](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, "RD,\xE2\x82\xAC,\xC3\xA9"); }},
        {"empty text clears", "TPS_SKIP=;", [](GeneralSettings& s) { s.TPS_SKIP.fill('\0'); }},
        {"long text cut to 511 bytes", "TPS_SKIP=" + e300 + e300,
         [e = e300](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, (e + e).substr(0, 511)); }},
        {"cut at a character", "TPS_SKIP=" + accents,
         [a = accents](GeneralSettings& s) { model::setFixedText(s.TPS_SKIP, a.substr(0, 510)); }},
        {"a refusal after a text keeps the text out", "TPS_SKIP=X;MATH_MA=0;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"0\" is out of range."},
        {"empty result", "", [](GeneralSettings&) {}},
        // What the page writes for a ";" typed: the text whole, refused.
        {"a typed ; in a number", "PDB_CHECK=0;MP_MOVAVER=5%3B0;", nullptr,
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"5;0\" is "
         "not a number."},
        {"a typed ; and a pair after it", "MATH_MA=50%3bMP_MOVAVER=3;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"50;MP_MOVAVER=3\" is not a "
         "number."},
        {"a typed %", "MATH_MA=50%25;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"50%\" is not a number."},
        {"a grouping comma in a whole number", "MATH_MA=1,000;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"1,000\" is not a whole number."},
        {"an exponent in a whole number", "PDB_CHECK=0;MATH_MA=1e3;", nullptr,
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"1e3\" is not a whole number."},
        {"a decimal point in a whole number", "MP_MOVAVER=600.0;", nullptr,
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"600.0\" "
         "is not a whole number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneralSettings copy = shownCopy();
        // An empty refusal in the row means the result must be accepted. For a refused row the
        // earlier valid pairs must stay out too: "TPS_SKIP=X;MATH_MA=0;" may not leave X behind,
        // so values have to be checked before the copy is touched.
        EXPECT_EQ(shell::applySettingsResult(c.text, copy), c.refusal);
        GeneralSettings expected = shownCopy();
        // A nullptr makes an empty std::function, which tests false; calling it would throw
        // std::bad_function_call.
        if (c.expect) c.expect(expected);
        EXPECT_EQ(settingstest::describe(copy), settingstest::describe(expected));
    }
}

}  // namespace
