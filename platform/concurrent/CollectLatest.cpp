#include "platform/concurrent/CollectLatest.hpp"

#include "platform/concurrent/Join.hpp"

namespace orv::platform::concurrent::detail {

Task<void> runAfter(JobPtr previous, std::function<Task<void>()> next) {
    if (previous)
        co_await join(previous);
    co_await next();
}

}  // namespace orv::platform::concurrent::detail
