#pragma once

#include <memory>

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

// The upstream collected on `work` (where its sources and its transforms then run), its values handed to the
// collector on the collector's own dispatcher. One waiting value: a slow collector gets the newest.
template <typename T>
Flow<T> flowOn(Flow<T> upstream, DispatcherPtr work) {
    return detail::inlineFlow<T>([upstream, work](DispatcherPtr dispatcher, Collector<T> collector) {
        auto mailbox = std::make_shared<detail::Mailbox<T>>(std::move(dispatcher), std::move(collector), 1,
                                                            detail::Overflow::DROP_OLDEST);
        auto inner =
            std::make_shared<Subscription>(upstream.collect(work, [mailbox](const T& value) { mailbox->push(value); }));
        return Subscription([inner, mailbox] {
            inner->unsubscribe();
            mailbox->close();
        });
    });
}

}  // namespace orv::platform::concurrent
