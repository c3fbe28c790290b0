// The analysis wizard's page in Qt WebEngine: the form's defaults, the
// divisions the radios show, Select/UnSelect ALL, the alert without an
// analysis, and FIN_RES in its order through the dialog to the request. A
// picture of the page is written under build/pictures.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/wizard_form.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "support/message_recorders.h"
#include "web_page_test_util.h"

namespace app {
namespace {

using namespace apptest;
using testsupport::Msg;

// The wizard template's size in dialog units turned into pixels, so that the page in the tests is
// laid out at the size the real dialog would have.
QSize wizardSize() {
    const platform::Size s = shell::dialogPixels(shell::kWizardTemplate.widthDu, shell::kWizardTemplate.heightDu);
    return {s.width, s.height};
}

// The selector is pasted between single quotes of the script, so it must hold none itself; the
// callers below leave attribute values unquoted for that reason.
int count(WebPageHost& host, const QString& selector) {
    return evaluate(host, QStringLiteral("document.querySelectorAll('%1').length").arg(selector)).toInt();
}

// Asks for the computed style, so hiding by a style sheet counts as much as an inline style. It
// looks at the element's own display value: a hidden parent would go unnoticed.
bool shown(WebPageHost& host, const QString& id) {
    return evaluate(host, QStringLiteral("getComputedStyle(document.getElementById('%1')).display != 'none'").arg(id))
        .toBool();
}

// The order of the members matters. The recording sink is in place before the page and the dialog
// are built, so messages from their construction are caught too, and the dialog, which refers to
// host and view, is destroyed before them.
struct WizardPage : ::testing::Test {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope{sink};
    testsupport::RecordingViewMessages view;
    WebPageHost host{nullptr, wizardSize()};
    shell::WizardForm dialog{host, view};
};

TEST_F(WizardPage, FormDivisionsAndTheirBoxes) {
    EXPECT_EQ(host.windowTitle(), "General Settings");
    EXPECT_EQ(evaluate(host, "document.getElementById('DIR_NAME').value").toString(), "PLRM_WIZARD");
    EXPECT_EQ(evaluate(host, "document.getElementById('DESCRIPTION').value").toString(),
              "GNSS Raw measurements quality verification");
    EXPECT_EQ(evaluate(host, "document.getElementById('GRIL_SCRIPT').type").toString(), "file");
    // The empty choice and seven test sites.
    EXPECT_EQ(count(host, "#LOCATION_SELECT option"), 8);
    // Until a site is chosen the select's value is 100, not an empty string.
    EXPECT_EQ(evaluate(host, "document.getElementById('LOCATION_SELECT').value").toString(), "100");
    EXPECT_EQ(evaluate(host, "document.getElementById('LOCATION_SELECT').options[0].text").toString(), "....");

    // For each division: its element id, the name its checkboxes share, and how many of them there
    // must be.
    const struct {
        const char* division;
        const char* group;
        int boxes;
    } divisions[] = {
        {"DIV_MEAS_SET", "MEAS_DRAW_TYPE", 24},
        {"DIV_MEAS_DUAL", "MEAS_DUAL_DRAW_TYPE", 26},
        {"DIV_PVT_SA", "PVT_SA_DRAW_TYPE", 25},
        {"DIV_PVT_PPP_LBAND", "PVT_PPP_LBAND_DRAW_TYPE", 26},
        {"DIV_EPH_ALM", "MSG_TPS_EPH_ALM_TYPE", 2},
        {"DIV_MSG_TPS_GNSS", "MSG_TPS_GNSS_TYPE", 4},
        {"DIV_PVT_RTK", "PVT_RTK_DRAW_TYPE", 66},
        {"DIV_UHF_RADIO", "UHF_RADIO_DRAW_TYPE", 2},
        {"DIV_RTK_HEADING", "PVT_RTK_HEAD_DRAW_TYPE", 50},
    };
    for (const auto& d : divisions) {
        SCOPED_TRACE(d.division);
        // The selector asks for the division and the group name together, so a box placed in
        // another division or given another name lowers the count.
        const QString boxes = QStringLiteral("#%1 input[type=checkbox][name=%2]").arg(d.division, d.group);
        EXPECT_EQ(count(host, boxes), d.boxes);
        EXPECT_EQ(count(host, boxes + ":checked"), d.boxes);
        // The divisions start hidden although their boxes are already checked; a radio has to be
        // clicked to show one.
        EXPECT_FALSE(shown(host, d.division));
    }
    // Radios of the table, three of them disabled; none for DIV_MEAS_DUAL.
    EXPECT_EQ(count(host, "input[name=WIZARD_TYPE]"), 8);
    // The table above has nine divisions, and DIV_MEAS_DUAL has no radio, which leaves eight.
    EXPECT_EQ(count(host, "input[name=WIZARD_TYPE]:disabled"), 3);
    EXPECT_EQ(count(host, "input[name=WIZARD_TYPE][value=DIV_MEAS_DUAL]"), 0);

    // A radio shows its division only; UnSelect and Select ALL act on it.
    evaluateInPage(host, "document.querySelector('input[value=DIV_PVT_RTK]').click(), 0");
    EXPECT_TRUE(shown(host, "DIV_PVT_RTK"));
    // click() returns undefined; the trailing ", 0" gives the script a plain number as its result.
    evaluateInPage(host, "document.querySelector('input[value=DIV_UHF_RADIO]').click(), 0");
    EXPECT_TRUE(shown(host, "DIV_UHF_RADIO"));
    EXPECT_FALSE(shown(host, "DIV_PVT_RTK"));
    // DIV_PVT_RTK is hidden at this point, since the UHF radio was clicked last. Its buttons must
    // still act on their own division and not on the one being shown.
    evaluateInPage(host, "document.querySelector('#DIV_PVT_RTK input[value=\"UnSelect ALL\"]').click(), 0");
    EXPECT_EQ(count(host, "#DIV_PVT_RTK input:checked"), 0);
    EXPECT_EQ(count(host, "#DIV_PVT_SA input[type=checkbox]:checked"), 25) << "other groups keep theirs";
    evaluateInPage(host, "document.querySelector('#DIV_PVT_RTK input[value=\"Select ALL\"]').click(), 0");
    EXPECT_EQ(count(host, "#DIV_PVT_RTK input:checked"), 66);
}

TEST_F(WizardPage, ApplyWithoutAnAnalysisAlertsAndSendsNothing) {
    clickAndSettle(host, "ButtonOK");
    // An assertion that ends the test, because the next line indexes the first message.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Looks like analysis programm has not been selected :(");
    EXPECT_TRUE(view.sent.empty());
    // The refusal comes before anything is written: no partial result may stay in FIN_RES.
    EXPECT_EQ(readText(host, "FIN_RES"), "");
}

TEST_F(WizardPage, ApplyWritesTheResultInItsOrderAndTheRequestFollows) {
    evaluateInPage(host,
                   "document.querySelector('input[value=DIV_UHF_RADIO]').click();"
                   "document.getElementById('LOCATION_SELECT').selectedIndex = 2;"
                   "document.getElementById('DIR_NAME').value = 'Run <1>;two';"
                   "document.getElementById('RCV_USED').value = 'A & B';"
                   "document.getElementById('FW_USED').value = '4.2';"
                   "document.querySelector('#DIV_UHF_RADIO input[id=DRAW_POS_TYPE]').checked = false; 0");
    // The page's own script: the pairs in their order.
    EXPECT_EQ(evaluateInPage(host, "applyChanges(); document.getElementById('FIN_RES').innerText").toString(),
              "TYPE=DIV_UHF_RADIO;LOCATION=TSB (Test site B);DIR_NAME=Run <1>;two;RCV_USED=A & B;FW_USED=4.2;"
              "PRJ_DESC=GNSS Raw measurements quality verification;GRIL_SCRIPT=;DRAW_TYPES=DRAW_DL_MSG_START;");
    // The script was run by hand above without sending anything: the single WizardResult expected
    // below belongs to this click.
    clickAndSettle(host, "ButtonOK");
    EXPECT_EQ(view.ids(), std::vector<Msg>{Msg::WizardResult});
    const shell::WizardRequest& r = dialog.request();
    EXPECT_EQ(r.analysisType, shell::WizardType::kUhfRadio);
    // The semicolon separates the pairs, so a value that contains one is cut there: "Run <1>;two"
    // arrives as "Run <1>", and the loose piece "two" is dropped.
    EXPECT_EQ(model::fixedText(r.DIR_NAME), "Run <1>");
    EXPECT_EQ(model::fixedText(r.LOCATION), "TSB (Test site B)");
    // This pair stands after the loose piece, so the piece did not stop the reading. The ampersand
    // must arrive as typed and not as an HTML entity.
    EXPECT_EQ(model::fixedText(r.RCV_USED), "A & B");
    EXPECT_TRUE(r.drawTypes.empty()) << "the page's names are no known draw types";
    EXPECT_EQ(readText(host, "FIN_RES"), "") << "taken";
    EXPECT_TRUE(sink.messages().empty());

    // The page as the user sees it with an analysis chosen.
    evaluateInPage(host, "document.querySelector('input[value=DIV_MEAS_SET]').click(), 0");
    host.show();
    savePagePicture(host, QStringLiteral("wizard_page.png"));
    // Called directly on the dialog rather than through a click in the page; cancelling has to
    // hide the window.
    dialog.ButtonCancel();
    EXPECT_FALSE(host.isVisible());
}

}  // namespace
}  // namespace app
