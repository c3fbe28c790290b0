#include "app/qt_dispatcher.h"

#include <QMetaObject>

namespace app {

void QtDispatcher::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

}  // namespace app
