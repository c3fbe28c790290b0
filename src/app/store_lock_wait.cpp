#include "app/store_lock_wait.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <thread>

#include "platform/reg_store.h"

namespace app {

void waitOffWindowThread(const std::function<void()>& wait) {
    if (QCoreApplication::instance() == nullptr || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        wait();
        return;
    }
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread waiter([&wait, &loop, &failure] {
        try {
            wait();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Painting, timers and posted calls go on; clicks and keys wait, so
    // that no second change starts while this one waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    waiter.join();
    if (failure) std::rethrow_exception(failure);
}

void waitForLockOffWindowThread(platform::RegStore& store) { store.setLockWaitRunner(&waitOffWindowThread); }

}  // namespace app
