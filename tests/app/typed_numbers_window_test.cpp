// The program offscreen with typed numbers it cannot take: a settings page
// text that is a number only in its start, and a stored window far beyond the
// page's range. Each message box names the field and is pictured.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/plot_view.h"
#include "app/qt_message_sink.h"
#include "app/web_page_host.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "web_page_test_util.h"

namespace app {
namespace {

TEST(TypedNumbersWindow, StartNamesAStoredWindowBeyondThePageRangeAndUsesTheDefault) {
    apptest::ScopedXdgFolders folders;
    const std::filesystem::path path = apptest::writeSettingsStore(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
        "\"UTC_LEGEND_CHECK\"=dword:00000001\r\n\"MP_MOVAVER\"=dword:ffffffff\r\n\"MATH_MA\"=dword:00000014\r\n");
    ASSERT_FALSE(path.empty());

    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    apptest::MessageBoxAnswerer answerer("settings_reset_value_message.png");
    SkarvelinWindow window;
    window.start();  // the box runs inside
    ASSERT_EQ(answerer.texts.size(), 1u);
    const std::string& text = answerer.texts[0];
    EXPECT_TRUE(text.starts_with("Settings in regestry are corrupted!\n\nFile: " + path.string())) << text;
    EXPECT_NE(text.find("Line 5: MP_MOVAVER is 4294967295, not in [2 - 1000]; 900 is used."), std::string::npos)
        << text;
    EXPECT_EQ(window.workspace().settings.MP_MOVAVER, 900u);
    EXPECT_EQ(window.workspace().settings.UTC_LEGEND_CHECK, 1);
    EXPECT_EQ(window.workspace().settings.MATH_MA, 20u);
    window.close();
}

TEST(TypedNumbersWindow, SettingsPageRefusesATextThatIsNoNumberNamingTheField) {
    apptest::ScopedXdgFolders folders;
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    apptest::MessageBoxAnswerer answerer("settings_refusal_message.png");
    SkarvelinWindow window;
    window.view().controller().showSettings();
    WebPageHost& page = window.settingsPage();
    ASSERT_TRUE(page.visible());

    shell::PageFields edit;
    edit.texts = {{"MATH_MA", "12abc"}};
    page.putFields(edit);
    apptest::clickAndSettle(page, "ButtonOK");
    ASSERT_TRUE(apptest::runUntil([&] { return !answerer.texts.empty(); }, [] {}, 30000));
    EXPECT_EQ(answerer.texts[0],
              "Moving average window size is: [1 - 10000]\nMath: Moving average value \"12abc\" is not a number.");
    EXPECT_EQ(answerer.captions[0], "General Settings");
    EXPECT_TRUE(page.visible());
    EXPECT_EQ(window.workspace().settings.MATH_MA, 50u);

    // Digits with blanks around are the number they say.
    edit.texts = {{"MATH_MA", "1000"}, {"MP_MOVAVER", " 12"}};
    page.putFields(edit);
    apptest::clickAndSettle(page, "ButtonOK");
    EXPECT_FALSE(page.visible());
    EXPECT_EQ(answerer.texts.size(), 1u);
    EXPECT_EQ(window.workspace().settings.MATH_MA, 1000u);
    EXPECT_EQ(window.workspace().settings.MP_MOVAVER, 12u);
    window.close();
}

// Through the page's own script: a ";" typed into a number reaches the
// program with the text whole and is refused naming the field (never 5 of
// "5;0", never a pair of its own), and so is a grouping comma in a whole
// number (never 1 of "1,000").
TEST(TypedNumbersWindow, SettingsPageRefusesASemicolonAndAGroupingCommaNamingTheField) {
    apptest::ScopedXdgFolders folders;
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    apptest::MessageBoxAnswerer answerer("settings_semicolon_message.png");
    SkarvelinWindow window;
    window.view().controller().showSettings();
    WebPageHost& page = window.settingsPage();
    ASSERT_TRUE(page.visible());
    const struct Case {
        const char* field;
        const char* text;
        std::string said;
    } cases[] = {
        {"MP_MOVAVER", "5;0",
         "Allowed Moving Average Window size is: [2 - 1000]\nMP1/MP2 Moving Average Window Size value \"5;0\" is not "
         "a number."},
        {"MATH_MA", "50;MP_MOVAVER=3",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"50;MP_MOVAVER=3\" is not a "
         "number."},
        {"MATH_MA", "1,000",
         "Moving average window size is: [1 - 10000]\nMath: Moving average value \"1,000\" is not a whole number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t before = answerer.texts.size();
        shell::PageFields edit;
        edit.texts = {{c.field, c.text}};
        page.putFields(edit);
        apptest::clickAndSettle(page, "ButtonOK");
        ASSERT_TRUE(apptest::runUntil([&] { return answerer.texts.size() > before; }, [] {}, 30000));
        EXPECT_EQ(answerer.texts.back(), c.said);
        EXPECT_EQ(answerer.captions.back(), "General Settings");
        EXPECT_TRUE(page.visible());
        EXPECT_EQ(window.workspace().settings.MP_MOVAVER, 900u);
        EXPECT_EQ(window.workspace().settings.MATH_MA, 50u);
        edit.texts = {{c.field, c.field == std::string("MATH_MA") ? "50" : "900"}};
        page.putFields(edit);
    }
    EXPECT_EQ(answerer.texts.size(), std::size(cases));
    window.close();
}

}  // namespace
}  // namespace app
