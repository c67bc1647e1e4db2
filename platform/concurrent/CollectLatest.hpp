#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Scope.hpp"

namespace orv::platform::concurrent {

namespace detail {
// One value's job: `next` starts once `previous` (the job of the value before) has unwound.
Task<void> runAfter(JobPtr previous, std::function<Task<void>()> next);
}  // namespace detail

// Collects `flow` on the scope's dispatcher and runs `block(value)` as a job of `scope` for each value. A new value
// cancels the job of the one before it, and its block starts only after that job has unwound (its clean-up ran),
// so the latest value wins and two blocks never overlap. Dropping the subscription stops the collection and
// cancels the running job. Keep the subscription no longer than the scope.
template <typename T>
[[nodiscard]] Subscription collectLatest(const Flow<T>& flow, Scope& scope, std::function<Task<void>(T)> block) {
    struct Latest {
        std::mutex mutex;  // guards job and stopped
        JobPtr job;
        bool stopped = false;
    };
    auto latest = std::make_shared<Latest>();
    auto upstream = std::make_shared<Subscription>(
        flow.collect(scope.dispatcher(), [latest, &scope, block = std::move(block)](const T& value) {
            std::lock_guard lock(latest->mutex);
            if (latest->stopped)
                return;
            JobPtr previous = latest->job;
            if (previous)
                previous->cancel();
            latest->job = scope.launch(detail::runAfter(previous, [block, value] { return block(value); }));
        }));
    return Subscription([latest, upstream] {
        upstream->unsubscribe();
        std::lock_guard lock(latest->mutex);
        latest->stopped = true;
        if (latest->job)
            latest->job->cancel();
    });
}

}  // namespace orv::platform::concurrent
