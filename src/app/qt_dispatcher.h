#pragma once
// The dispatcher of the application: a posted call becomes a queued call on
// the user-interface thread, run by its event loop after the calls posted
// before it. Calls still queued when the dispatcher goes are dropped.

#include <QObject>

#include "app/shell/dispatcher.h"

namespace app {

class QtDispatcher : public QObject, public shell::Dispatcher {
public:
    // Lives on the thread that creates it, which must be the user-interface thread.
    explicit QtDispatcher(QObject* parent = nullptr) : QObject(parent) {}

    void post(std::function<void()> call) override;
};

}  // namespace app
