#include "platform/load_steps.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<LoadStepListener*> g_listener{nullptr};
}  // namespace

LoadStepListener* setLoadStepListener(LoadStepListener* listener) { return g_listener.exchange(listener); }

LoadStepScope::LoadStepScope(LoadStep step) : step_(step), listener_(g_listener.load(std::memory_order_acquire)) {
    if (listener_) listener_->stepBegins(step_);
}

LoadStepScope::~LoadStepScope() {
    if (listener_) listener_->stepEnds(step_);
}

}  // namespace platform
