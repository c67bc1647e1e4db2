#pragma once

#include <memory>

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/detail/Mailbox.hpp"

namespace orv::core::catalogdata::detail {

// The upstream collected on `work` (where its sources and its transforms then run), its values handed to the
// collector on the collector's own dispatcher. One waiting value: a slow collector gets the newest.
template <typename T>
platform::concurrent::Flow<T> flowOn(platform::concurrent::Flow<T> upstream, platform::concurrent::DispatcherPtr work) {
    namespace pc = platform::concurrent;
    return pc::detail::inlineFlow<T>([upstream, work](pc::DispatcherPtr dispatcher, pc::Collector<T> collector) {
        auto mailbox = std::make_shared<pc::detail::Mailbox<T>>(std::move(dispatcher), std::move(collector), 1,
                                                                pc::detail::Overflow::DROP_OLDEST);
        auto inner = std::make_shared<pc::Subscription>(
            upstream.collect(work, [mailbox](const T& value) { mailbox->push(value); }));
        return pc::Subscription([inner, mailbox] {
            inner->unsubscribe();
            mailbox->close();
        });
    });
}

}  // namespace orv::core::catalogdata::detail
