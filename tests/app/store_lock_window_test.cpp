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

#include <QTimer>

#include <string>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/plot_view.h"
#include "app/shell/view_controller.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"
#include "support/test_data.h"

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

TEST(StoreLockWindow, ASaveWaitingForAStoppedWindowKeepsThisOneAnswering) {
    apptest::ScopedXdgFolders folders;
    const std::string path = platform::defaultRegStorePath().value();
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    // Not started: a start's New Project dialog would open inside the wait.
    SkarvelinWindow window;
    shell::ViewController& controller = window.view().controller();
    window.workspace().settings.MP_MOVAVER = 123;
    controller.onSettingsChanged();
    ASSERT_TRUE(sink.messages().empty());
    const std::string before = testsupport::readAll(path);

    // The window's timer ticks while the save waits.
    int ticks = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();

    const pid_t holder = stoppedLockHolder(platform::RegStore(path).lockPath());
    ASSERT_GT(holder, 0);
    window.workspace().settings.MP_MOVAVER = 456;
    controller.onSettingsChanged();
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
    controller.onSettingsChanged();
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_GT(ticks, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_NE(testsupport::readAll(path).find("\"MP_MOVAVER\"=dword:000001c8\r\n"), std::string::npos);
    tick.stop();
    window.close();
}

}  // namespace
}  // namespace app
