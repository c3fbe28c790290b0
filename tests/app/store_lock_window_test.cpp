// A settings save while another window (a process of its own) holds the
// store's lock and is stopped: the save waits off the window's thread, the
// window keeps answering (its timers run) and the save ends with a message
// naming the store, nothing written, the page open with what was typed;
// once the holder goes on, the next apply waits for it and is written.

#include <QAction>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_window.h"
#include "app/shell/command_table.h"
#include "app/web_page_host.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/stopped_lock_holder.h"
#include "support/test_data.h"
#include "web_page_test_util.h"

namespace app {
namespace {

// Opens the General Settings page on the stored settings, ticks one box,
// types a window size and presses OK: a save of those two values.
void applyTicked(SkarvelinWindow& window, std::string_view box, const QString& windowSize) {
    QAction* settings = window.frame().commandAction(shell::CommandId::kSettings);
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    WebPageHost& page = window.settingsPage();
    page.click(box);  // a box without a handler of ours: runs before the next click
    apptest::evaluate(page, QStringLiteral("document.getElementById('MP_MOVAVER').value = '%1'").arg(windowSize));
    apptest::clickAndSettle(page, "ButtonOK");
}

TEST(StoreLockWindow, ASaveWaitingForAStoppedWindowKeepsThisOneAnswering) {
    apptest::ScopedXdgFolders folders;
    const std::string path = platform::defaultRegStorePath().value();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string before =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
        "\"MP_MOVAVER\"=dword:0000007b\r\n\r\n";
    std::ofstream(path, std::ios::binary) << before;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    // Not started: a start's New Project dialog would open inside the wait.
    SkarvelinWindow window;

    // The window's timer ticks while the save waits.
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();

    testsupport::StoppedLockHolder holder(platform::RegStore(path).lockPath());
    ASSERT_GT(holder.pid, 0);
    applyTicked(window, "CLOKS_METER_CHECK", QStringLiteral("456"));
    EXPECT_GT(ticks, 0) << "the window did not answer while the save waited";
    ASSERT_EQ(sink.messages().size(), 1u);
    const std::string text = sink.messages()[0].text;
    EXPECT_NE(text.find(path + ": another window or program has held its lock"), std::string::npos) << text;
    EXPECT_NE(text.find("nothing was written"), std::string::npos) << text;
    EXPECT_EQ(testsupport::readAll(path), before);
    // The page stays open with what was typed, to apply again.
    WebPageHost& page = window.settingsPage();
    EXPECT_TRUE(page.visible());
    const auto checked = [&page](const char* id) {
        return apptest::evaluate(page, QStringLiteral("document.getElementById('%1').checked").arg(id)).toBool();
    };
    EXPECT_TRUE(checked("CLOKS_METER_CHECK"));
    EXPECT_EQ(apptest::evaluate(page, QStringLiteral("document.getElementById('MP_MOVAVER').value")).toString(), "456");
    apptest::savePagePicture(page, "settings_page_after_refused_save.png");

    // The holder goes on a few ticks into the next apply of the open page:
    // that save waits for it and writes the box ticked before with the new one.
    ticks = 0;
    QTimer::singleShot(50, [&holder] { holder.resume(); });
    sink.clear();
    page.click("BIG_FONT_CHECK");
    apptest::clickAndSettle(page, "ButtonOK");
    EXPECT_TRUE(sink.messages().empty()) << sink.messages()[0].text;
    EXPECT_FALSE(page.visible());
    EXPECT_GT(ticks, 0);
    EXPECT_TRUE(holder.reap());
    const std::string stored = testsupport::readAll(path);
    EXPECT_NE(stored.find("\"BIG_FONT_CHECK\"=dword:00000001\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"CLOKS_METER_CHECK\"=dword:00000001\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"MP_MOVAVER\"=dword:000001c8\r\n"), std::string::npos) << stored;
    tick.stop();
    window.close();
}

}  // namespace
}  // namespace app
