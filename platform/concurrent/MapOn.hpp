#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent {

namespace detail {

template <typename T, typename R, typename F>
class MapOnSource final : public FlowSource<R> {
  public:
    MapOnSource(Flow<T> upstream, DispatcherPtr worker, F transform, std::string what)
        : upstream_(std::move(upstream)),
          worker_(std::move(worker)),
          transform_(std::move(transform)),
          what_(std::move(what)) {}

    Subscription subscribe(DispatcherPtr dispatcher, Collector<R> collector) override {
        // One waiting result: a collector that falls behind gets the newest, never an older one.
        auto mailbox =
            std::make_shared<Mailbox<R>>(std::move(dispatcher), std::move(collector), 1, Overflow::DROP_OLDEST);
        auto upstream = std::make_shared<Subscription>(
            upstream_.collect(worker_, [mailbox, transform = transform_, what = what_](const T& value) {
                try {
                    mailbox->push(transform(value));
                } catch (...) {
                    reportUncaught(what, std::current_exception());
                }
            }));
        return Subscription([upstream, mailbox] {
            upstream->unsubscribe();
            mailbox->close();
        });
    }

  private:
    Flow<T> upstream_;
    DispatcherPtr worker_;
    F transform_;
    std::string what_;
};

}  // namespace detail

// Each value turned into transform(value) on `worker` (say, the IO pool for blocking work), the results handed
// to the collector on its own dispatcher, newest first when it falls behind. A failing transform is reported as
// `what` through the uncaught-error handler and that value is skipped.
template <typename T, typename F>
auto mapOn(const Flow<T>& upstream, DispatcherPtr worker, F transform, std::string what) {
    using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return Flow<R>(std::make_shared<detail::MapOnSource<T, R, F>>(upstream, std::move(worker), std::move(transform),
                                                                  std::move(what)));
}

}  // namespace orv::platform::concurrent
