#pragma once

#include <limits>
#include <memory>

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

// `first` to every collector before the upstream's own values, which all follow in order: for a flow that has
// nothing to say until a slow first answer, so that what combines it need not wait.
template <typename T>
Flow<T> startWith(Flow<T> upstream, T first) {
    return detail::inlineFlow<T>([upstream, first](DispatcherPtr dispatcher, Collector<T> collector) {
        auto mailbox = std::make_shared<detail::Mailbox<T>>(
            dispatcher, std::move(collector), std::numeric_limits<size_t>::max(), detail::Overflow::DROP_OLDEST);
        mailbox->push(first);
        auto inner = std::make_shared<Subscription>(
            upstream.collect(std::move(dispatcher), [mailbox](const T& value) { mailbox->push(value); }));
        return Subscription([inner, mailbox] {
            inner->unsubscribe();
            mailbox->close();
        });
    });
}

}  // namespace orv::platform::concurrent
