// The analysis wizard: the ButtonOK parse of FIN_RES into the request, the
// known draw types, the cut of long texts, and the dialog over its page with
// one WM_WIZARD_RESULT per parse and none for a refused form.

#include "app/shell/wizard_form.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/command_table.h"
#include "model/fixed_text.h"
#include "support/message_recorders.h"
#include "support/recording_html_page.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using model::fixedText;
using shell::WizardDrawType;
using shell::WizardRequest;
using testsupport::Msg;

WizardRequest parsed(std::string_view text) {
    WizardRequest r;
    shell::parseWizardResult(text, r);
    return r;
}

TEST(WizardResult, TypesDrawTypesAndTexts) {
    const std::string longName(200, 'n');
    // 126 ASCII bytes and a two-byte letter across the 127-byte limit.
    const std::string cutLetter = std::string(126, 'd') + "\xC3\xA9" + "tail";
    const struct Case {
        std::string text;
        shell::u8 type;
        std::vector<int> drawTypes;
        std::string dirName;
        std::string location;
    } cases[] = {
        {"TYPE=DIV_PVT_RTK;", 7, {}, "", ""},
        {"TYPE=div_pvt_rtk;", 0, {}, "", ""},
        {"TYPE=DIV_MEAS_DUAL;TYPE=DIV_RTK_HEADING;", 9, {}, "", ""},
        {"TYPE=;", 0, {}, "", ""},
        // The page's names are no known draw types; Dummy is, exactly so.
        {"TYPE=DIV_UHF_RADIO;DRAW_TYPES=DRAW_POS_TYPE,DRAW_DL_MSG_START;", 8, {}, "", ""},
        {"DRAW_TYPES=Dummy;", 0, {855}, "", ""},
        {"DRAW_TYPES=DRAW_POS_TYPE,Dummy,dummy,Dummy,;", 0, {855, 855}, "", ""},
        // A semicolon in the project name ends its pair; the rest is a piece
        // of its own, ignored unless it begins with a key.
        {"DIR_NAME=My;Project;LOCATION=TSA (Test site A);", 0, {}, "My", "TSA (Test site A)"},
        {"DIR_NAME=" + longName + ";", 0, {}, std::string(127, 'n'), ""},
        {"DIR_NAME=" + cutLetter + ";", 0, {}, std::string(126, 'd'), ""},
        {"DIR_NAME=a=b;LOCATION=", 0, {}, "a=b", ""},
        {"NOTHING=1;;dir_name=x;", 0, {}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WizardRequest r = parsed(c.text);
        EXPECT_EQ(r.analysisType, c.type);
        std::vector<int> ids;
        for (const WizardDrawType& d : r.drawTypes) ids.push_back(d.id);
        EXPECT_EQ(ids, c.drawTypes);
        EXPECT_EQ(fixedText(r.DIR_NAME), c.dirName);
        EXPECT_EQ(fixedText(r.LOCATION), c.location);
    }
}

TEST(WizardResult, EveryTextOfThePagesResultAndAResetBefore) {
    WizardRequest r = parsed("TYPE=DIV_MEAS_SET;DRAW_TYPES=Dummy;DIR_NAME=old;");
    shell::parseWizardResult(
        "TYPE=DIV_PVT_SA;LOCATION=TSB (Test site B);DIR_NAME=PLRM_WIZARD;RCV_USED=two receivers;"
        "FW_USED=4.2 beta;PRJ_DESC=GNSS Raw measurements quality verification;"
        "GRIL_SCRIPT=C:\\fakepath\\run.gril;DRAW_TYPES=DRAW_POS_TYPE,Dummy;",
        r);
    EXPECT_EQ(r.analysisType, shell::WizardType::kPvtStandAlone);
    EXPECT_EQ(r.drawTypes, (std::vector<WizardDrawType>{{855, "Dummy"}}));
    EXPECT_EQ(fixedText(r.LOCATION), "TSB (Test site B)");
    EXPECT_EQ(fixedText(r.DIR_NAME), "PLRM_WIZARD");
    EXPECT_EQ(fixedText(r.RCV_USED), "two receivers");
    EXPECT_EQ(fixedText(r.FW_USED), "4.2 beta");
    EXPECT_EQ(fixedText(r.PRJ_DESC), "GNSS Raw measurements quality verification");
    EXPECT_EQ(fixedText(r.GRIL_SCRIPT), "C:\\fakepath\\run.gril");
    // The next result starts from an empty request.
    shell::parseWizardResult("FW_USED=5;", r);
    EXPECT_EQ(r.analysisType, 0);
    EXPECT_TRUE(r.drawTypes.empty());
    EXPECT_EQ(fixedText(r.DIR_NAME), "");
    EXPECT_EQ(fixedText(r.FW_USED), "5");
}

// The wizard of a headless view over a recording page of the program's wizard page.
struct WizardView : ::testing::Test {
    shelltest::HeadlessView v;
    testsupport::RecordingHtmlPage& page() { return v.host.window(shell::kWizardTemplate); }
};

TEST_F(WizardView, MadeHiddenShownByItsCommandAndClosedByCancel) {
    ASSERT_NE(v.c().wizardDialog(), nullptr);
    EXPECT_EQ(page().resource(), "pages/wizard.html");
    EXPECT_EQ(page().title(), "General Settings");
    EXPECT_FALSE(page().visible());
    // The command is always disabled; called directly it shows the page.
    v.c().runCommand(shell::CommandId::kWizard);
    EXPECT_TRUE(page().visible());
    page().click("ButtonCancel");
    EXPECT_FALSE(page().visible());
    // The advanced reckonings window keeps its own page on the same template.
    EXPECT_EQ(v.host.window(shell::kAdvancedReckonTemplate.id).resource(), "pages/advanced_reckon.html");
}

TEST(WizardDialog, EachParseTellsTheViewOnceAndARefusedFormNothing) {
    testsupport::RecordingHtmlPage page(testsupport::readAll(testsupport::resourceFile("pages/wizard.html")));
    testsupport::RecordingViewMessages messages;
    shell::WizardForm dialog(page, messages);
    page.finishLoading();
    // Stands in for the page's "Apply Changes" script.
    const auto pageWrites = [&page](std::string result) {
        page.setPageScript("ButtonOK", [result](testsupport::RecordingHtmlPage& p) {
            if (!result.empty()) p.element("FIN_RES")->innerHtml = result;
        });
    };
    // Nothing in FIN_RES (as at first, or after the page's alert): nothing sent.
    page.click("ButtonOK");
    EXPECT_TRUE(messages.sent.empty());

    pageWrites("TYPE=DIV_PVT_RTK;DIR_NAME=run 1;DRAW_TYPES=Dummy;");
    page.click("ButtonOK");
    EXPECT_EQ(messages.ids(), std::vector<Msg>{Msg::WizardResult});
    EXPECT_EQ(dialog.request().analysisType, 7);
    EXPECT_EQ(fixedText(dialog.request().DIR_NAME), "run 1");
    EXPECT_EQ(page.element("FIN_RES")->innerHtml, "") << "taken";

    // The page refuses the next Apply: its earlier result is not sent again
    // and the request stays.
    pageWrites("");
    page.click("ButtonOK");
    EXPECT_EQ(messages.sent.size(), 1u);
    EXPECT_EQ(dialog.request().analysisType, 7);

    pageWrites("TYPE=DIV_UHF_RADIO;");
    page.click("ButtonOK");
    EXPECT_EQ(messages.sent.size(), 2u);
    EXPECT_EQ(dialog.request().analysisType, 8);
}

TEST_F(WizardView, TheViewsResultLeavesTheDialogOpen) {
    page().setPageScript("ButtonOK",
                         [](testsupport::RecordingHtmlPage& p) { p.element("FIN_RES")->innerHtml = "TYPE=x;"; });
    v.c().showWizardPage();
    page().click("ButtonOK");
    EXPECT_EQ(v.c().wizardDialog()->request().analysisType, 0);
    v.c().wizardResult();
    EXPECT_TRUE(page().visible()) << "the dialog stays open";
}

}  // namespace
