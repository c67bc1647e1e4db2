#include "platform/concurrent/Dispatcher.hpp"

#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent {
namespace {
thread_local Dispatcher* current = nullptr;
}

Dispatcher* currentDispatcher() {
    return current;
}

namespace detail {

CurrentDispatcherScope::CurrentDispatcherScope(Dispatcher* dispatcher) : previous_(current) {
    current = dispatcher;
}

CurrentDispatcherScope::~CurrentDispatcherScope() {
    current = previous_;
}

void runTask(const std::string& dispatcherName, Runnable& task) noexcept {
    // Thread boundary: nothing may escape a task, and cancellations end quietly.
    try {
        task();
    } catch (...) {
        reportUncaught("A task on " + dispatcherName, std::current_exception());
    }
}

}  // namespace detail
}  // namespace orv::platform::concurrent
