// The view's small HTML windows over recording pages of the program's own
// page files: templates, creation with the view, the Advanced Reckonings
// buttons, the statistic pages shown by the view's timers, command 32831.

#include "app/shell/html_forms.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/command_table.h"
#include "platform/message_sink.h"
#include "support/message_recorders.h"
#include "support/recording_html_page.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using shelltest::HeadlessView;
using testsupport::Msg;

// Reads the page file that the template names and completes the loading, so that a test can ask
// for its elements right away.
testsupport::RecordingHtmlPage pageOf(const shell::HtmlDialogTemplate& dialog) {
    testsupport::RecordingHtmlPage page(testsupport::readAll(testsupport::resourceFile(std::string(dialog.page))));
    page.finishLoading();
    return page;
}

// The expected sizes follow from 1.5 pixels per unit of width and 1.625 per unit of height,
// rounded to the nearest pixel with halves going up. For example, 545 x 321 units give 817.5 x
// 521.625, which becomes 818 x 522.
TEST(HtmlDialogs, TemplateSizesInPixelsOfTheDialogFont) {
    const struct {
        const shell::HtmlDialogTemplate& dialog;
        platform::Size pixels;
    } cases[] = {
        {shell::kAdvancedReckonTemplate, {818, 522}},    // 545 x 321 units
        {shell::kPlotStatTemplate, {1082, 621}},         // 721 x 382
        {shell::kShortInfoTemplate, {521, 281}},         // 347 x 173
        {shell::kStatisticReportTemplate, {1157, 835}},  // 771 x 514
        {shell::kChartTemplate, {1124, 767}},            // 749 x 472
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::dialogPixels(c.dialog.widthDu, c.dialog.heightDu), c.pixels) << c.dialog.id;
}

// Ties the page files to the ids that the tables list for them: an element renamed or removed in a
// page fails here.
TEST(HtmlDialogs, PagesHoldTheElementsTheProgramWrites) {
    const struct {
        const shell::HtmlDialogTemplate& dialog;
        std::vector<std::string> ids;
        std::vector<std::string> hidden;
    } cases[] = {
        {shell::kPlotStatTemplate, {"DDD"}, {}},
        {shell::kStatisticReportTemplate, {"STAT_LABEL", "DDD", "CStatisticDlg"}, {}},
        {shell::kShortInfoTemplate, {"DDD"}, {}},
        {shell::kAdvancedReckonTemplate, {"BUT_DO_ORBITS", "BUT_DO_SA_POS", "ButtonCancel", "FIN_RES"}, {"FIN_RES"}},
        {shell::kChartTemplate, {"STAT_LABEL", "STAT_STAT", "DDD", "DIV_DRAW_CANVAS_0", "CStatisticDlg"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dialog.page));
        testsupport::RecordingHtmlPage page = pageOf(c.dialog);
        for (const std::string& id : c.ids) {
            // A missing id gives a null pointer, so the test has to stop before it reads the
            // element's hidden state.
            const testsupport::PageElement* e = page.element(id);
            ASSERT_NE(e, nullptr) << id;
            // FIN_RES is the only listed element that must be hidden; the others must be visible.
            EXPECT_EQ(e->hidden, id == "FIN_RES") << id;
        }
    }
    // The Advanced Reckonings buttons and their labels.
    testsupport::RecordingHtmlPage reckon = pageOf(shell::kAdvancedReckonTemplate);
    // Labels are compared exactly, including the space at the end of the first two.
    EXPECT_EQ(reckon.element("BUT_DO_ORBITS")->value, "Do Orbits ");
    EXPECT_EQ(reckon.element("BUT_DO_SA_POS")->value, "Do Positions ");
    EXPECT_EQ(reckon.element("ButtonCancel")->value, "Cancel");
}

TEST(HtmlDialogs, AdvancedReckoningsSendTheirMessageAndClose) {
    testsupport::RecordingHtmlPage page = pageOf(shell::kAdvancedReckonTemplate);
    testsupport::RecordingViewMessages view;
    // Constructing the form loads the page and sets its title but does not show it; that takes a
    // call to show.
    shell::AdvancedReckonForm dialog(page, view);
    EXPECT_EQ(page.title(), "General Settings");
    EXPECT_EQ(page.resource(), "pages/advanced_reckon.html");
    EXPECT_FALSE(page.visible());

    dialog.show();
    page.click("BUT_DO_ORBITS");
    EXPECT_EQ(view.ids(), std::vector<Msg>{Msg::ReckonOrbits});
    EXPECT_FALSE(page.visible());

    // Shown again: the same page, nothing kept from the last use.
    dialog.show();
    EXPECT_TRUE(page.visible());
    page.click("BUT_DO_SA_POS");
    EXPECT_EQ(view.ids(), (std::vector<Msg>{Msg::ReckonOrbits, Msg::ReckonSaPosition}));
    EXPECT_FALSE(page.visible());

    dialog.show();
    page.click("ButtonCancel");
    EXPECT_FALSE(page.visible());
    // Cancel only closes the window: the count stays at the two messages sent by the other
    // buttons.
    EXPECT_EQ(view.sent.size(), 2u);
    int loadsSeen = 0;
    // Searching backwards from position 0 can match only at the start, so this counts the log
    // entries that begin with "load ". One load for three showings means that the page is reused.
    for (const std::string& op : page.log()) loadsSeen += op.rfind("load ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(loadsSeen, 1);
    EXPECT_EQ(page.showCount(), 3);
}

// Five windows exist as soon as the view does, all hidden. The plot statistic window is made by
// onInitialUpdate, which must cope with being called again.
TEST(HtmlDialogs, TheViewMakesItsWindowsHiddenAndThePlotStatisticOneAtItsFirstUpdate) {
    HeadlessView v;
    for (const auto* dialog : {&shell::kStatisticReportTemplate, &shell::kShortInfoTemplate,
                               &shell::kAdvancedReckonTemplate, &shell::kChartTemplate, &shell::kWizardTemplate}) {
        ASSERT_TRUE(v.host.windows.contains(dialog->id)) << dialog->id;
        EXPECT_FALSE(v.host.window(*dialog).visible());
        EXPECT_EQ(v.host.window(*dialog).title(), dialog->caption);
        EXPECT_EQ(v.host.window(*dialog).resource(), dialog->page);
    }
    EXPECT_FALSE(v.host.windows.contains(shell::kPlotStatTemplate.id));
    v.c().onInitialUpdate();
    v.c().onInitialUpdate();  // Ctrl+N runs it again: no second window
    // The five windows made with the view plus the plot statistic one; a second one from the
    // repeated update would make it 7.
    EXPECT_EQ(v.host.windowsMade, 6);
    EXPECT_EQ(v.host.window(shell::kPlotStatTemplate.id).title(), "Extended Plot Statistic");
    EXPECT_FALSE(v.host.window(shell::kPlotStatTemplate.id).visible());
}

// Selecting a tree entry fills the page at once, but its window appears only when the matching
// timer fires.
TEST(HtmlDialogs, StatisticPagesAreShownByTheirTimer) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;
    testsupport::RecordingHtmlPage& report = v.host.window(shell::kStatisticReportTemplate.id);
    testsupport::RecordingHtmlPage& chart = v.host.window(shell::kChartTemplate.id);
    v.c().treeSelection({816});
    EXPECT_EQ(report.element("STAT_LABEL")->innerHtml, "General Statistic");
    EXPECT_FALSE(report.visible());
    v.c().onTimer(shell::ViewTimer::kStatisticPage);
    EXPECT_TRUE(report.visible());

    v.c().treeSelection({847});
    EXPECT_EQ(chart.element("STAT_LABEL")->innerHtml, "[rF] Spectrum");
    // The spectrum has its own timer, set to 200, so it can't be mistaken for the statistic
    // page's.
    EXPECT_EQ(v.host.timers.back(), std::make_pair(shell::ViewTimer::kSpectrumPage, 200));
    v.c().onTimer(shell::ViewTimer::kSpectrumPage);
    EXPECT_TRUE(chart.visible());
    // Each timer is cancelled when it has fired, so it shows its page once per selection.
    EXPECT_EQ(v.host.killed, (std::vector<int>{1, 2}));
    EXPECT_TRUE(sink.messages().empty());

    // Without windows every fetch fails: hidden, timer cancelled, message.
    HeadlessView bare(false);
    // The failure shows up during the selection itself, without a timer firing, and the timer is
    // cancelled so that no empty page is shown later.
    bare.c().treeSelection({817});
    EXPECT_EQ(bare.host.killed, std::vector<int>{1});
    // The sink is shared with the first view, whose part ended without messages, so this one comes
    // from the view without windows.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Error! Can't access 'DDD' HTML content");
}

// Follows the command from the view to its window, and a button's message from that window back to
// the view.
TEST(HtmlDialogs, AdvancedReckoningsCommandShowsItsWindow) {
    HeadlessView v;
    v.c().runCommand(shell::CommandId::kAdvancedReckonings);
    EXPECT_TRUE(v.host.window(shell::kAdvancedReckonTemplate.id).visible());
    // Its buttons reach the view's own messages: "Do Positions" answers 1
    // and does nothing else.
    v.host.window(shell::kAdvancedReckonTemplate.id).click("BUT_DO_SA_POS");
    EXPECT_FALSE(v.host.window(shell::kAdvancedReckonTemplate.id).visible());
    EXPECT_EQ(v.c().commandUpdate(shell::CommandId::kAdvancedReckonings)->enabled, false);
}

}  // namespace
