#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

namespace detail {

// Operators that transform values in the upstream's call, on the collector's dispatcher: they add no queue, so
// the order and the one-at-a-time calls of the upstream carry through.
template <typename T, typename R, typename Subscribe>
class InlineSource final : public FlowSource<R> {
  public:
    explicit InlineSource(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}
    Subscription subscribe(DispatcherPtr dispatcher, Collector<R> collector) override {
        return subscribe_(std::move(dispatcher), std::move(collector));
    }

  private:
    Subscribe subscribe_;
};

template <typename R, typename Subscribe>
Flow<R> inlineFlow(Subscribe subscribe) {
    return Flow<R>(std::make_shared<InlineSource<void, R, Subscribe>>(std::move(subscribe)));
}

// combine: every source is collected on the collector's dispatcher into the latest values; once each source has
// one, a change queues a tick in a one-slot mailbox, and the tick computes the result from the newest values.
// A slow collector so skips intermediate results, and an older result never follows a newer one.
template <typename R, typename F, typename... Ts>
class CombineSource final : public FlowSource<R> {
  public:
    CombineSource(std::tuple<Flow<Ts>...> flows, F transform)
        : flows_(std::move(flows)), transform_(std::move(transform)) {}

    Subscription subscribe(DispatcherPtr dispatcher, Collector<R> collector) override {
        auto state = std::make_shared<State>();
        std::weak_ptr<State> weak = state;
        state->ticks = std::make_shared<Mailbox<char>>(
            dispatcher,
            [weak, transform = transform_, collector = std::move(collector)](const char&) {
                auto state = weak.lock();
                if (!state)
                    return;
                std::tuple<std::shared_ptr<const Ts>...> latest;
                {
                    std::lock_guard lock(state->mutex);
                    latest = state->latest;
                }
                collector(std::apply([&](const auto&... values) { return transform(*values...); }, latest));
            },
            1, Overflow::DROP_OLDEST);
        subscribeAll(state, dispatcher, std::index_sequence_for<Ts...>{});
        return Subscription([state] {
            for (auto& inner : state->inner)
                inner.unsubscribe();
            state->ticks->close();
        });
    }

  private:
    struct State {
        std::mutex mutex;  // guards latest
        std::tuple<std::shared_ptr<const Ts>...> latest;
        std::shared_ptr<Mailbox<char>> ticks;
        std::vector<Subscription> inner;
    };

    template <size_t... I>
    void subscribeAll(const std::shared_ptr<State>& state, const DispatcherPtr& dispatcher, std::index_sequence<I...>) {
        (subscribeOne<I>(state, dispatcher), ...);
    }

    template <size_t I>
    void subscribeOne(const std::shared_ptr<State>& state, const DispatcherPtr& dispatcher) {
        using T = std::tuple_element_t<I, std::tuple<Ts...>>;
        std::weak_ptr<State> weak = state;
        state->inner.push_back(std::get<I>(flows_).collect(dispatcher, [weak](const T& value) {
            auto state = weak.lock();
            if (!state)
                return;
            bool complete;
            {
                std::lock_guard lock(state->mutex);
                std::get<I>(state->latest) = std::make_shared<const T>(value);
                complete =
                    std::apply([](const auto&... values) { return (static_cast<bool>(values) && ...); }, state->latest);
            }
            if (complete)
                state->ticks->push(0);
        }));
    }

    std::tuple<Flow<Ts>...> flows_;
    F transform_;
};

template <typename F, typename... Ts>
auto combineFlows(F transform, const Flow<Ts>&... flows) {
    using R = std::decay_t<std::invoke_result_t<F&, const Ts&...>>;
    return Flow<R>(std::make_shared<CombineSource<R, F, Ts...>>(std::make_tuple(flows...), std::move(transform)));
}

}  // namespace detail

// Each value turned into transform(value).
template <typename T, typename F>
auto map(const Flow<T>& upstream, F transform) {
    using R = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return detail::inlineFlow<R>([upstream, transform](DispatcherPtr dispatcher, Collector<R> collector) {
        return upstream.collect(std::move(dispatcher), [transform, collector = std::move(collector)](const T& value) {
            collector(transform(value));
        });
    });
}

// Values that `same(last, value)` finds the same as the one passed on last are left out.
template <typename T, typename Same>
Flow<T> distinctUntilChanged(const Flow<T>& upstream, Same same) {
    return detail::inlineFlow<T>([upstream, same](DispatcherPtr dispatcher, Collector<T> collector) {
        return upstream.collect(std::move(dispatcher), [same, collector = std::move(collector),
                                                        last = std::optional<T>{}](const T& value) mutable {
            if (last && same(*last, value))
                return;
            last = value;
            collector(value);
        });
    });
}

// Values equal to the one before them are left out.
template <typename T>
Flow<T> distinctUntilChanged(const Flow<T>& upstream) {
    return distinctUntilChanged(upstream, [](const T& last, const T& value) { return last == value; });
}

// Each value of `upstream` turned into a flow by `next`, which is collected until the upstream's next value: then
// that collection ends (once it has, none of its values follows) before the new value's starts. What a value's flow
// delivers is so never mixed with an older value's, and nothing is kept of either once it is passed on.
template <typename T, typename F>
auto flatMapLatest(const Flow<T>& upstream, F next) {
    using R = typename std::decay_t<std::invoke_result_t<F&, const T&>>::value_type;
    return detail::inlineFlow<R>([upstream, next](DispatcherPtr dispatcher, Collector<R> collector) {
        struct Inner {
            std::mutex mutex;  // guards the two below
            Subscription collection;
            bool stopped = false;
        };
        auto inner = std::make_shared<Inner>();
        auto outer = std::make_shared<Subscription>(
            upstream.collect(dispatcher, [inner, next, dispatcher, collector](const T& value) {
                Subscription ended;
                {
                    std::lock_guard lock(inner->mutex);
                    if (inner->stopped)
                        return;
                    ended = std::move(inner->collection);
                }
                ended.unsubscribe();
                Subscription started = next(value).collect(dispatcher, collector);
                std::lock_guard lock(inner->mutex);
                if (!inner->stopped)
                    inner->collection = std::move(started);
                else
                    ended = std::move(started);  // ended after the lock is given back
            }));
        return Subscription([inner, outer] {
            outer->unsubscribe();
            Subscription ended;
            {
                std::lock_guard lock(inner->mutex);
                inner->stopped = true;
                ended = std::move(inner->collection);
            }
        });
    });
}

// The latest values of all sources, combined by `transform` once every source has emitted.
template <typename A, typename B, typename F>
auto combine(const Flow<A>& a, const Flow<B>& b, F transform) {
    return detail::combineFlows(std::move(transform), a, b);
}
template <typename A, typename B, typename C, typename F>
auto combine(const Flow<A>& a, const Flow<B>& b, const Flow<C>& c, F transform) {
    return detail::combineFlows(std::move(transform), a, b, c);
}
template <typename A, typename B, typename C, typename D, typename F>
auto combine(const Flow<A>& a, const Flow<B>& b, const Flow<C>& c, const Flow<D>& d, F transform) {
    return detail::combineFlows(std::move(transform), a, b, c, d);
}
template <typename A, typename B, typename C, typename D, typename E, typename F>
auto combine(const Flow<A>& a, const Flow<B>& b, const Flow<C>& c, const Flow<D>& d, const Flow<E>& e, F transform) {
    return detail::combineFlows(std::move(transform), a, b, c, d, e);
}

}  // namespace orv::platform::concurrent
