#include "app/shell/dispatcher.h"

namespace shell {

std::intptr_t sendValueMessage(Dispatcher& dispatcher, const TargetLookup& target, ViewMessage id, int value) {
    return dispatcher.deliver(id, value, [&]() -> std::intptr_t {
        MessageTarget* receiver = target ? target() : nullptr;
        return receiver ? receiver->send(id, &value) : 0;
    });
}

}  // namespace shell
