#include "app/shell/settings_page.h"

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
    const shell::SettingsConfirm confirm = shell::confirmSettingsForm(SettingsForm{});
    ASSERT_TRUE(confirm.result);
    for (const std::string_view id : ids) {
        bool known = false;
        for (const shell::SettingsResultKey& k : shell::kSettingsResultKeys)
            known = known || k.key == std::string(id) + "=";
        EXPECT_TRUE(known) << id;
        EXPECT_NE(confirm.result->find(std::string(id) + "="), std::string::npos) << id;
    }
}

TEST(SettingsPage, FormShowsTheCopyAndConfirmBuildsTheResultInOrder) {
    shell::SettingsPage page;
    const SettingsForm form = page.show(sampleBlock());
    EXPECT_TRUE(form.UTC_LEGEND_CHECK);
    EXPECT_FALSE(form.PDB_CHECK);
    EXPECT_TRUE(form.CLOKS_METER_CHECK);
    EXPECT_EQ(form.PLOT_REF_ID, "3");
    EXPECT_EQ(form.MATH_DERIVATIVE_ORDER, "4");
    EXPECT_EQ(form.MATH_MA, "20");
    EXPECT_EQ(form.MP_MOVAVER, "600");

    const shell::SettingsConfirm confirm = shell::confirmSettingsForm(form);
    EXPECT_TRUE(confirm.alert.empty());
    EXPECT_EQ(confirm.result,
              "UTC_LEGEND_CHECK=1;PDB_CHECK=0;CODE_PHASE_METER_CHECK=0;PHASE_PHASE_CYCLE_CHECK=0;"
              "CLOKS_METER_CHECK=1;BIG_FONT_CHECK=0;EPH_ALM_SV_CHECK=0;PLOT_REF_ID=3;MATH_DERIVATIVE_ORDER=4;"
              "MATH_MA=20;MATH_FULL_DERIVATIVES=0;PHASEDD_GLOBIAS_CHECK=0;XSIG_CHECK=0;MP_MOVAVER=600;");

    // Applied unchanged, the copy is the block again.
    std::optional<std::string> finRes = confirm.result;
    EXPECT_TRUE(page.accept(finRes));
    EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
}

TEST(SettingsPage, ConfirmChecksTextsAsThePageScriptReadsNumbers) {
    const struct Case {
        std::string SettingsForm::*field;
        const char* text;
        const char* alert;  // "" when the form passes
    } cases[] = {
        {&SettingsForm::PLOT_REF_ID, "6", "Allowed reference channel ID is: [0 - 5]"},
        {&SettingsForm::PLOT_REF_ID, "-1", "Allowed reference channel ID is: [0 - 5]"},
        {&SettingsForm::PLOT_REF_ID, "0x6", "Allowed reference channel ID is: [0 - 5]"},
        {&SettingsForm::PLOT_REF_ID, " 5 ", ""},
        {&SettingsForm::PLOT_REF_ID, "", ""},      // an empty text is the number 0
        {&SettingsForm::PLOT_REF_ID, "261x", ""},  // no number: no check fails
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "1", "Derivative order allowed range is: [2 - 10]"},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "11", "Derivative order allowed range is: [2 - 10]"},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "1e1", ""},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "10.5", "Derivative order allowed range is: [2 - 10]"},
        {&SettingsForm::MATH_MA, "0", "Moving average window size is: [1 - 10000]"},
        {&SettingsForm::MATH_MA, "", "Moving average window size is: [1 - 10000]"},
        {&SettingsForm::MATH_MA, "10001", "Moving average window size is: [1 - 10000]"},
        {&SettingsForm::MATH_MA, "Infinity", "Moving average window size is: [1 - 10000]"},
        {&SettingsForm::MATH_MA, "1e999", "Moving average window size is: [1 - 10000]"},
        {&SettingsForm::MATH_MA, "10000", ""},
        {&SettingsForm::MP_MOVAVER, "1", "Allowed Moving Average Window size is: [2 - 1000]"},
        {&SettingsForm::MP_MOVAVER, "1001", "Allowed Moving Average Window size is: [2 - 1000]"},
        {&SettingsForm::MP_MOVAVER, "abc", ""},
        {&SettingsForm::MP_MOVAVER, "99999999999x", ""},
    };
    for (const Case& c : cases) {
        SettingsForm form;
        form.*c.field = c.text;
        const shell::SettingsConfirm confirm = shell::confirmSettingsForm(form);
        EXPECT_EQ(confirm.alert, c.alert) << c.text;
        EXPECT_EQ(confirm.result.has_value(), *c.alert == '\0') << c.text;
    }
    // Two refused fields: the first check alerts.
    SettingsForm form;
    form.MP_MOVAVER = "0";
    form.MATH_MA = "0";
    EXPECT_EQ(shell::confirmSettingsForm(form).alert, "Moving average window size is: [1 - 10000]");
}

TEST(SettingsPage, RefusedFormAppliesNothingEvenAfterAnEarlierApply) {
    const struct {
        std::string SettingsForm::*field;
        const char* text;
    } refused[] = {
        {&SettingsForm::PLOT_REF_ID, "9"},
        {&SettingsForm::MATH_DERIVATIVE_ORDER, "20"},
        {&SettingsForm::MATH_MA, "0"},
        {&SettingsForm::MP_MOVAVER, "5000"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        shell::SettingsPage page;
        std::optional<std::string> finRes;  // the hidden element, empty at first

        // First confirm, refused, before any apply: no result, the page stays.
        SettingsForm form = page.show(sampleBlock());
        form.*r.field = r.text;
        shell::SettingsConfirm confirm = shell::confirmSettingsForm(form);
        EXPECT_FALSE(confirm.alert.empty());
        EXPECT_FALSE(page.accept(finRes));

        // A valid apply.
        form = page.show(sampleBlock());
        form.PDB_CHECK = true;
        confirm = shell::confirmSettingsForm(form);
        ASSERT_TRUE(confirm.result);
        finRes = confirm.result;
        EXPECT_TRUE(page.accept(finRes));
        EXPECT_EQ(page.copy().PDB_CHECK, 1);

        // Shown again, edited, refused: the earlier result is not applied again.
        form = page.show(sampleBlock());
        form.UTC_LEGEND_CHECK = false;
        form.*r.field = r.text;
        confirm = shell::confirmSettingsForm(form);
        EXPECT_FALSE(confirm.alert.empty());
        EXPECT_FALSE(confirm.result);
        EXPECT_FALSE(page.accept(finRes));
        EXPECT_EQ(settingstest::describe(page.copy()), settingstest::describe(sampleBlock()));
    }
}

TEST(SettingsPage, TypedSemicolonCannotAddPairs) {
    shell::SettingsPage page;
    SettingsForm form = page.show(sampleBlock());
    form.MP_MOVAVER = "100;PLOT_REF_ID=9";
    const shell::SettingsConfirm confirm = shell::confirmSettingsForm(form);
    ASSERT_TRUE(confirm.result);
    std::optional<std::string> finRes = confirm.result;
    ASSERT_TRUE(page.accept(finRes));
    EXPECT_EQ(page.copy().MP_MOVAVER, 100u);
    EXPECT_EQ(page.copy().PLOT_REF_ID, 3);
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
