#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/Suspension.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/input/PointerEvent.hpp"
#include "ui/input/ViewConfiguration.hpp"
#include "ui/unit/Units.hpp"

namespace orv::platform::concurrent {
class Scope;
}

namespace orv::ui::input {

namespace detail {

struct PointerWaiter {
    PointerEventPass pass = PointerEventPass::MAIN;
    std::shared_ptr<platform::concurrent::detail::Resumer> resumer;
    std::shared_ptr<std::optional<PointerEvent>> event;
};

// The shared part of one pointer-input element's gesture: where it is, and the gesture waiting for an event.
// Held by the element's state and by the running coroutine (which may unwind after the state is gone).
// Thread affinity: main thread only.
struct PointerInputScopeData {
    unit::IntRect boundsInRoot;
    // The composition's scope, for work a gesture starts that outlives one event (a fling).
    platform::concurrent::Scope* scope = nullptr;
    unit::Density density;
    ViewConfiguration viewConfiguration;
    std::shared_ptr<const void> data;
    // A watcher of a layer that leaves the events to what lies below it too (seeThroughPointerInput).
    bool seeThrough = false;
    std::optional<PointerWaiter> waiter;
    PointerEvent currentEvent;

    // Hands `event` to the gesture if it waits for `pass`; the gesture runs on this thread until it suspends.
    void offer(const PointerEvent& event, PointerEventPass pass);
};

}  // namespace detail

class PointerEventAwaiter;

// What a gesture coroutine works with: the pointer events that reach its element, the element's size, the
// density and the view configuration. A handle: copies share the element's gesture; take it by value.
class PointerInputScope {
  public:
    explicit PointerInputScope(std::shared_ptr<detail::PointerInputScopeData> data) : data_(std::move(data)) {}

    // The next event dispatched to this element in `pass`. Events dispatched while the gesture is not waiting
    // for that pass do not reach it.
    PointerEventAwaiter awaitPointerEvent(PointerEventPass pass = PointerEventPass::MAIN) const;
    // The last event this gesture received.
    const PointerEvent& currentEvent() const { return data_->currentEvent; }
    unit::IntSize size() const { return {data_->boundsInRoot.width(), data_->boundsInRoot.height()}; }
    const unit::Density& density() const { return data_->density; }
    const ViewConfiguration& viewConfiguration() const { return data_->viewConfiguration; }
    // The scope of the composition the element is in: what a gesture launches lives there.
    platform::concurrent::Scope& coroutineScope() const { return *data_->scope; }
    // The values the element carried in the latest composition (see pointerInput): read them at each use, so a
    // running gesture sees callbacks that changed without restarting.
    template <typename T>
    std::shared_ptr<const T> data() const {
        return std::static_pointer_cast<const T>(data_->data);
    }

  private:
    std::shared_ptr<detail::PointerInputScopeData> data_;
};

class PointerEventAwaiter : platform::concurrent::detail::Suspension {
  public:
    PointerEventAwaiter(std::shared_ptr<detail::PointerInputScopeData> data, PointerEventPass pass)
        : data_(std::move(data)), pass_(pass) {}
    bool await_ready() const noexcept { return false; }
    template <platform::concurrent::detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled())
            return false;
        data_->waiter = detail::PointerWaiter{pass_, resumer_, event_};
        wakeOnCancel();
        return suspendNow();
    }
    PointerEvent await_resume() {
        end();
        if (data_->waiter && data_->waiter->resumer == resumer_)
            data_->waiter.reset();
        context_->throwIfCancelled();
        if (!*event_)
            throw platform::concurrent::CancelledError{};
        return std::move(**event_);
    }

  private:
    std::shared_ptr<detail::PointerInputScopeData> data_;
    PointerEventPass pass_;
    std::shared_ptr<std::optional<PointerEvent>> event_ = std::make_shared<std::optional<PointerEvent>>();
};

inline PointerEventAwaiter PointerInputScope::awaitPointerEvent(PointerEventPass pass) const {
    return PointerEventAwaiter(data_, pass);
}

// A gesture's body: takes the scope by value, returns the coroutine to run.
using GestureBlock = std::function<platform::concurrent::Task<void>(PointerInputScope)>;

enum class RequireUnconsumed { NO, YES };

// Waits for an event where every change is a press (unconsumed ones only with RequireUnconsumed::YES) and
// returns the first change.
platform::concurrent::Task<PointerInputChange> awaitFirstDown(
    PointerInputScope scope, RequireUnconsumed requireUnconsumed = RequireUnconsumed::YES,
    PointerEventPass pass = PointerEventPass::MAIN);
// Returns once no pointer of the current gesture is pressed (at once when none is).
platform::concurrent::Task<void> awaitAllPointersUp(PointerInputScope scope);
// Runs `block` for each gesture: once it returns, waits for every pointer to be up, then runs it again. Never
// returns; ends by cancellation.
platform::concurrent::Task<void> awaitEachGesture(PointerInputScope scope, GestureBlock block);
// After a press: the release inside the element (unconsumed), or nothing when the gesture is cancelled (the
// pointer left the element, or another handler consumed a change).
platform::concurrent::Task<std::optional<PointerInputChange>> waitForUpOrCancellation(PointerInputScope scope);

}  // namespace orv::ui::input
