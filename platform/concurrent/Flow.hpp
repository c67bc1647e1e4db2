#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Subscription.hpp"

namespace orv::platform::concurrent {

template <typename T>
using Collector = std::function<void(const T&)>;

namespace detail {
// What every flow is underneath: something a collector can subscribe to.
template <typename T>
class FlowSource {
  public:
    virtual ~FlowSource() = default;
    virtual Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) = 0;
};
}  // namespace detail

// A stream of values handed to collectors. Each collect() starts a collection of its own (operators such as map
// run once per collector); the collector is called on `dispatcher`, one value at a time, in order, until its
// Subscription is dropped. Flow is a handle: copies share the same source.
// Thread affinity: collect from any thread.
template <typename T>
class Flow {
  public:
    using value_type = T;

    explicit Flow(std::shared_ptr<detail::FlowSource<T>> source) : source_(std::move(source)) {
        if (!source_)
            throw std::invalid_argument("A flow needs a source");
    }

    [[nodiscard]] Subscription collect(DispatcherPtr dispatcher, Collector<T> collector) const {
        if (!dispatcher)
            throw std::invalid_argument("A collector needs a dispatcher");
        return source_->subscribe(std::move(dispatcher), std::move(collector));
    }

    const std::shared_ptr<detail::FlowSource<T>>& source() const { return source_; }

  protected:
    std::shared_ptr<detail::FlowSource<T>> source_;
};

}  // namespace orv::platform::concurrent
