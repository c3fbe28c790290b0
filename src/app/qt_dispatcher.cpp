#include "app/qt_dispatcher.h"

#include <QMetaObject>

#include "platform/vector_state.h"

namespace app {

void QtDispatcher::post(std::function<void()> call) {
    // The call runs between Qt's own work on the user-interface thread.
    QMetaObject::invokeMethod(
        this,
        [call = std::move(call)] {
            platform::clearUpperVectorState();
            call();
        },
        Qt::QueuedConnection);
}

}  // namespace app
