#include "app/store_lock_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include "platform/reg_store.h"
#include "platform/task_pool.h"

namespace app {

void waitOffWindowThread(const std::function<void()>& wait) {
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        wait();
        return;
    }
    QEventLoop loop;
    platform::TaskHandle task = platform::sharedTaskPool().submit([&wait, &loop] {
        // The loop ends whether the wait ends or throws; task.wait() rethrows.
        struct Quit {
            QEventLoop& loop;
            ~Quit() { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); }
        } quit{loop};
        wait();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painting, timers and posted calls go on; clicks and keys wait, so
    // that no second change starts while this one waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    task.wait();
}

void waitForLockOffWindowThread(platform::RegStore& store) { store.setLockWaitRunner(&waitOffWindowThread); }

}  // namespace app
