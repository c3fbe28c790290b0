// A settings save while another window (a process of its own) holds the
// store's lock and is stopped: the save waits off the window's thread, the
// window keeps answering (its timers run) and the save ends with a message
// naming the store, nothing written; once the holder goes on, a save waits
// for it and is written.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "app/plot_view.h"
#include "app/shell/view_controller.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/test_data.h"
#include "web_page_test_util.h"

namespace app {
namespace {

// A process that takes the lock and stops itself holding it; after SIGCONT
// it ends, and the lock with it.
pid_t stoppedLockHolder(const std::string& lockPath) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) return -1;
    return pid;
}

// Opens the General Settings page on the stored settings, ticks one box and
// presses OK: a save of that one value.
void applyTicked(SkarvelinWindow& window, std::string_view box) {
    QAction* settings = window.frame().commandAction(shell::CommandId::kSettings);
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    WebPageHost& page = window.settingsPage();
    page.click(box);  // a box without a handler of ours: runs before the next click
    apptest::clickAndSettle(page, "ButtonOK");
}

TEST(StoreLockWindow, ASaveWaitingForAStoppedWindowKeepsThisOneAnswering) {
    apptest::ScopedXdgFolders folders;
    const std::string path = platform::defaultRegStorePath().value();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const std::string before = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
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

    const pid_t holder = stoppedLockHolder(platform::RegStore(path).lockPath());
    ASSERT_GT(holder, 0);
    applyTicked(window, "CLOKS_METER_CHECK");
    EXPECT_GT(ticks, 0) << "the window did not answer while the save waited";
    ASSERT_EQ(sink.messages().size(), 1u);
    const std::string text = sink.messages()[0].text;
    EXPECT_NE(text.find(path + ": another window or program has held its lock"), std::string::npos) << text;
    EXPECT_NE(text.find("nothing was written"), std::string::npos) << text;
    EXPECT_EQ(testsupport::readAll(path), before);

    // The holder goes on a few ticks into the next save: that save waits for it and is written.
    ticks = 0;
    QTimer::singleShot(50, [holder] { ::kill(holder, SIGCONT); });
    sink.clear();
    applyTicked(window, "BIG_FONT_CHECK");
    EXPECT_TRUE(sink.messages().empty()) << sink.messages()[0].text;
    EXPECT_GT(ticks, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(holder, &status, 0), holder);
    const std::string stored = testsupport::readAll(path);
    EXPECT_NE(stored.find("\"BIG_FONT_CHECK\"=dword:00000001\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"MP_MOVAVER\"=dword:0000007b\r\n"), std::string::npos) << stored;
    tick.stop();
    window.close();
}

}  // namespace
}  // namespace app
