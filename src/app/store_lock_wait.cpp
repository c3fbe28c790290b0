#include "app/store_lock_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include "platform/reg_store.h"
#include "platform/task_pool.h"

namespace app {

void runWhileWindowAnswers(const std::function<void()>& work, QEventLoop::ProcessEventsFlags flags) {
    QEventLoop loop;
    platform::TaskHandle task = platform::sharedTaskPool().submit([&work, &loop] {
        // The loop ends whether the work ends or throws; task.wait() rethrows.
        struct Quit {
            QEventLoop& loop;
            ~Quit() { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); }
        } quit{loop};
        work();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    loop.exec(flags);
    QApplication::restoreOverrideCursor();
    task.wait();
}

void waitOffWindowThread(const std::function<void()>& wait) {
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        wait();
        return;
    }
    // Painting, timers and posted calls go on; clicks and keys wait, so
    // that no second change starts while this one waits.
    runWhileWindowAnswers(wait, QEventLoop::ExcludeUserInputEvents);
}

void waitForLockOffWindowThread(platform::RegStore& store) { store.setLockWaitRunner(&waitOffWindowThread); }

}  // namespace app
