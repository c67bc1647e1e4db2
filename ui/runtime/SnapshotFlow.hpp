#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/concurrent/Flow.hpp"
#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::runtime {

namespace detail {

// One collection of a snapshot flow: runs the reader with its reads recorded, and once a state it read is written
// posts one new run (however many writes come before that run).
template <typename T>
class SnapshotCollection final : public StateWriteListener, public std::enable_shared_from_this<SnapshotCollection<T>> {
  public:
    SnapshotCollection(std::function<T()> read, platform::concurrent::DispatcherPtr dispatcher,
                       platform::concurrent::Collector<T> collector)
        : read_(std::move(read)), dispatcher_(std::move(dispatcher)), collector_(std::move(collector)) {}
    ~SnapshotCollection() { stop(); }

    void start() {
        addWriteListener(this);
        listening_ = true;
        schedule();
    }
    void stop() {
        if (!std::exchange(listening_, false))
            return;
        removeWriteListener(this);
    }

  private:
    void onStateWritten(const void* state) override {
        if (reads_.count(state))
            schedule();
    }
    void schedule() {
        if (std::exchange(pending_, true))
            return;
        dispatcher_->post([weak = this->weak_from_this()] {
            if (auto self = weak.lock())
                self->run();
        });
    }
    void run() {
        pending_ = false;
        if (!listening_)
            return;
        ReadSet reads;
        std::optional<T> value;
        {
            ReadObservation observation(&reads);
            value.emplace(read_());
        }
        reads_ = std::move(reads);
        if (last_ && *last_ == *value)
            return;
        last_ = value;
        collector_(*value);
    }

    std::function<T()> read_;
    platform::concurrent::DispatcherPtr dispatcher_;
    platform::concurrent::Collector<T> collector_;
    ReadSet reads_;
    std::optional<T> last_;
    bool pending_ = false;
    bool listening_ = false;
};

template <typename T>
class SnapshotFlowSource final : public platform::concurrent::detail::FlowSource<T> {
  public:
    explicit SnapshotFlowSource(std::function<T()> read) : read_(std::move(read)) {}
    platform::concurrent::Subscription subscribe(platform::concurrent::DispatcherPtr dispatcher,
                                                 platform::concurrent::Collector<T> collector) override {
        auto collection = std::make_shared<SnapshotCollection<T>>(read_, std::move(dispatcher), std::move(collector));
        collection->start();
        return platform::concurrent::Subscription([collection] { collection->stop(); });
    }

  private:
    std::function<T()> read_;
};

}  // namespace detail

// The values `read` gives over time, as a flow: a collector gets its first value from a run on the collector's
// dispatcher, and once a state that run read is written, `read` runs there again (several writes before that run
// cause one run); a value equal to the last one emitted is left out. Collect and drop the subscription on the main
// thread (state writes are tracked there); the collector's dispatcher is the main dispatcher.
template <typename F>
auto snapshotFlow(F read) {
    using T = std::decay_t<std::invoke_result_t<F&>>;
    return platform::concurrent::Flow<T>(std::make_shared<detail::SnapshotFlowSource<T>>(std::function<T()>(read)));
}

}  // namespace orv::ui::runtime
