#include "app/shell/settings_page.h"

#include "app/shell/general_settings.h"

#include <set>

#include <gtest/gtest.h>

#include "settings_test_util.h"

namespace {

using model::GeneralSettings;
using shell::SettingsForm;

// A block as the program holds it, away from the defaults.
GeneralSettings sampleBlock() {
    GeneralSettings s;
    s.UTC_LEGEND_CHECK = 1;
    s.ORBITS_CALC_CHECK = 1;  // no element on the page: passes through
    s.USE_CALC_ELAZ_CHECK = 2;
    s.CLOKS_METER_CHECK = 1;
    s.PHASEDD_MM_CHECK = 1;
    s.MP_MOVAVER = 600;
    s.PLOT_REF_ID = 3;
    s.MATH_MA = 20;
    s.MATH_DERIVATIVE_ORDER = 4;
    model::setFixedText(s.TPS_SKIP, "RD,LT");
    return s;
}

TEST(SettingsPage, ElementTableNamesEachFormFieldOnce) {
    std::set<std::string_view> ids;
    for (const shell::SettingsPageElement& e : shell::kSettingsPageElements) {
        EXPECT_NE(e.check == nullptr, e.text == nullptr) << e.id;
        EXPECT_FALSE(e.label.empty()) << e.id;
        ids.insert(e.id);
    }
    EXPECT_EQ(ids.size(), shell::kSettingsPageElements.size());
    // Every key of the result the form sends is a key the handler knows.
    const std::string result = shell::settingsFormResult(SettingsForm{});
    for (const std::string_view id : ids) {
        bool known = false;
        for (const shell::SettingsResultKey& k : shell::kSettingsResultKeys)
            known = known || k.key == std::string(id) + "=";
        EXPECT_TRUE(known) << id;
        EXPECT_NE(result.find(std::string(id) + "="), std::string::npos) << id;
    }
    // Every range is a text field of the form.
    for (const shell::SettingsRange& r : shell::kSettingsRanges) {
        EXPECT_TRUE(ids.contains(r.name)) << r.name;
        EXPECT_EQ(shell::settingsRange(r.name), &r);
    }
    EXPECT_EQ(shell::settingsRange("XSIG_CHECK"), nullptr);
}

TEST(SettingsPage, FormShowsTheCopyAndTheScriptBuildsTheResultInOrder) {
    shell::SettingsPage page;
    const SettingsForm form = page.show(sampleBlock());
    EXPECT_TRUE(form.UTC_LEGEND_CHECK);
    EXPECT_FALSE(form.PDB_CHECK);
    EXPECT_TRUE(form.CLOKS_METER_CHECK);
    EXPECT_EQ(form.PLOT_REF_ID, "3");
    EXPECT_EQ(form.MATH_DERIVATIVE_ORDER, "4");
    EXPECT_EQ(form.MATH_MA, "20");
    EXPECT_EQ(form.MP_MOVAVER, "600");

    const std::string result = shell::settingsFormResult(form);
    EXPECT_EQ(result,
              "UTC_LEGEND_CHECK=1;PDB_CHECK=0;CODE_PHASE_METER_CHECK=0;PHASE_PHASE_CYCLE_CHECK=0;"
              "CLOKS_METER_CHECK=1;BIG_FONT_CHECK=0;EPH_ALM_SV_CHECK=0;PLOT_REF_ID=3;MATH_DERIVATIVE_ORDER=4;"
              "MATH_MA=20;MATH_FULL_DERIVATIVES=0;PHASEDD_GLOBIAS_CHECK=0;XSIG_CHECK=0;MP_MOVAVER=600;");

    // Applied unchanged, the copy is the block again.
    std::optional<std::string> finRes = result;
    const shell::SettingsPage::Accepted accepted = page.accept(finRes);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(accepted.refusal, "");
    EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
}

// The range checks of the page, at and beyond the ends of each range: the
// alert first, then the field and the text.
TEST(SettingsPage, ApplyChecksEachRangeOnTheNumberItStores) {
    const struct Case {
        std::string SettingsForm::*field;
        const char* text;
        const char* refusal;  // "" when the form passes
    } cases[] = {
        {&SettingsForm::PLOT_REF_ID, "6",
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"6\" is out of range."},
        {&SettingsForm::PLOT_REF_ID, "-1",
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"-1\" is out of range."},
        {&SettingsForm::PLOT_REF_ID, "0x6",
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"0x6\" is not a number."},
        {&SettingsForm::PLOT_REF_ID, "0", ""},
        {&SettingsForm::PLOT_REF_ID, "5", ""},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "1",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"1\" is out of range."},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "11",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"11\" is out of range."},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "10.5",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"10.5\" is not a whole "
         "number."},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "1e1",
         "Derivative order allowed range is: [2 - 10]\nMath: Derivative order value \"1e1\" is not a whole "
         "number."},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "+10", ""},
        {&SettingsForm::MATH_MA, "0",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"0\" is out of range."},
        {&SettingsForm::MATH_MA, "",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value is empty."},
        {&SettingsForm::MATH_MA, "10001",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"10001\" is out of range."},
        {&SettingsForm::MATH_MA, "Infinity",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"Infinity\" is not a number."},
        {&SettingsForm::MATH_MA, "1e999",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"1e999\" is not a whole number."},
        {&SettingsForm::MATH_MA, "99999999999999999999",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"99999999999999999999\" is out of "
         "range."},
        {&SettingsForm::MATH_MA, "1", ""},
        {&SettingsForm::MATH_MA, "10000", ""},
        {&SettingsForm::MP_MOVAVER, "1",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"1\" is out "
         "of range."},
        {&SettingsForm::MP_MOVAVER, "1001",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"1001\" is "
         "out of range."},
        {&SettingsForm::MP_MOVAVER, "abc",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"abc\" is "
         "not a number."},
        {&SettingsForm::MP_MOVAVER, "2", ""},
        {&SettingsForm::MP_MOVAVER, "1000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        shell::SettingsPage page;
        SettingsForm form = page.show(sampleBlock());
        form.*c.field = c.text;
        std::optional<std::string> finRes = shell::settingsFormResult(form);
        const shell::SettingsPage::Accepted accepted = page.accept(finRes);
        EXPECT_EQ(accepted.refusal, c.refusal);
        EXPECT_EQ(static_cast<bool>(accepted), *c.refusal == '\0');
        if (!accepted) {
            EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
        }
    }
    // Two refused fields: the first in the page's order is named.
    shell::SettingsPage page;
    SettingsForm form = page.show(sampleBlock());
    form.MP_MOVAVER = "0";
    form.MATH_MA = "0";
    std::optional<std::string> finRes = shell::settingsFormResult(form);
    EXPECT_TRUE(page.accept(finRes).refusal.starts_with("Moving average window size is: [1 - 10000]\n"));
}

TEST(SettingsPage, RefusedFormAppliesNothingEvenAfterAnEarlierApply) {
    const struct {
        std::string SettingsForm::*field;
        const char* text;
    } refused[] = {
        {&SettingsForm::PLOT_REF_ID, "9"},    {&SettingsForm::MATH_DERIVATIVE_ORDER, "20"},
        {&SettingsForm::MATH_MA, "0"},        {&SettingsForm::MP_MOVAVER, "5000"},
        {&SettingsForm::MP_MOVAVER, "12abc"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        shell::SettingsPage page;
        std::optional<std::string> finRes;  // the hidden element, empty at first
        EXPECT_FALSE(page.accept(finRes));  // no result: nothing to say
        EXPECT_EQ(page.accept(finRes).refusal, "");

        // A valid apply.
        SettingsForm form = page.show(sampleBlock());
        form.PDB_CHECK = true;
        finRes = shell::settingsFormResult(form);
        EXPECT_TRUE(page.accept(finRes));
        EXPECT_EQ(page.copy().PDB_CHECK, 1);

        // Shown again, edited, refused: nothing of the result is applied.
        form = page.show(sampleBlock());
        form.UTC_LEGEND_CHECK = false;
        form.*r.field = r.text;
        finRes = shell::settingsFormResult(form);
        const shell::SettingsPage::Accepted accepted = page.accept(finRes);
        EXPECT_FALSE(accepted);
        EXPECT_FALSE(accepted.refusal.empty());
        EXPECT_EQ(finRes, "") << "taken";
        EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
    }
}

// A ";" typed into a number neither cuts it nor adds a pair: the text is
// refused whole, naming its field, and nothing of the result is taken.
TEST(SettingsPage, TypedSemicolonIsRefusedNamingTheField) {
    const struct Case {
        std::string SettingsForm::*field;
        std::string typed;
        std::string refusal;
    } cases[] = {
        {&SettingsForm::MP_MOVAVER, "100;PLOT_REF_ID=9",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value "
         "\"100;PLOT_REF_ID=9\" is not a number."},
        {&SettingsForm::MP_MOVAVER, "5;0",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"5;0\" is "
         "not a number."},
        {&SettingsForm::MATH_MA, "50;MP_MOVAVER=3",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"50;MP_MOVAVER=3\" is not a "
         "number."},
        {&SettingsForm::MATH_MA, "1,000",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"1,000\" is not a whole number."},
        {&SettingsForm::PLOT_REF_ID, "3%3B",
         "Allowed reference channel ID is: [0 - 5]\nReference channel IDx value \"3%3B\" is not a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        shell::SettingsPage page;
        SettingsForm form = page.show(sampleBlock());
        form.UTC_LEGEND_CHECK = false;
        form.*c.field = c.typed;
        std::optional<std::string> finRes = shell::settingsFormResult(form);
        const shell::SettingsPage::Accepted accepted = page.accept(finRes);
        EXPECT_FALSE(accepted);
        EXPECT_EQ(accepted.refusal, c.refusal);
        EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
    }
}

TEST(SettingsPage, CopyIsZeroAndNotStoredUntilFirstShown) {
    shell::SettingsPage page;
    EXPECT_EQ(page.shownCopy(), nullptr);
    EXPECT_EQ(page.copy().MP_MOVAVER, 0u);
    EXPECT_EQ(page.copy().MATH_MA, 0u);
    EXPECT_EQ(page.copy().MATH_DERIVATIVE_ORDER, 0);
    page.show(sampleBlock());
    ASSERT_NE(page.shownCopy(), nullptr);
    EXPECT_EQ(page.shownCopy()->MP_MOVAVER, 600u);
}

}  // namespace
