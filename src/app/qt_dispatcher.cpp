#include "app/qt_dispatcher.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace app {

std::intptr_t QtDispatcher::invoke(const std::function<std::intptr_t()>& call) {
    if (QThread::currentThread() == thread()) return call();
    std::intptr_t result = 0;
    QMetaObject::invokeMethod(this, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

void QtDispatcher::serveWaitingCalls() { QCoreApplication::sendPostedEvents(this, QEvent::MetaCall); }

}  // namespace app
