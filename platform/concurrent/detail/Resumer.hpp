#pragma once

#include <atomic>
#include <coroutine>
#include <memory>

#include "platform/concurrent/Dispatcher.hpp"

namespace orv::platform::concurrent::detail {

// Resumes one suspended coroutine exactly once, on its own dispatcher, whoever asks first (a timer, a finished
// blocking call, a cancellation, an unlock). An awaiter sets up its wake-up sources and then arm()s it as its last
// step: a fire() that comes before arm() does not resume; arm() then reports it and the coroutine does not suspend.
// This keeps a wake-up on another thread from resuming the coroutine while await_suspend is still running.
class Resumer {
  public:
    // The dispatcher is held weakly: a resumer left in a dispatcher's own timer queue must not keep it alive.
    Resumer(std::coroutine_handle<> handle, const DispatcherPtr& dispatcher)
        : handle_(handle), dispatcher_(dispatcher) {}

    // False when the resumer fired already: the caller must not suspend.
    bool arm() {
        State expected = State::IDLE;
        return state_.compare_exchange_strong(expected, State::ARMED, std::memory_order_acq_rel);
    }

    // Posts the resumption to the coroutine's dispatcher. True for the one caller that won.
    bool fire() {
        State previous = state_.exchange(State::FIRED, std::memory_order_acq_rel);
        if (previous == State::ARMED) {
            if (auto dispatcher = dispatcher_.lock())
                dispatcher->post([handle = handle_] { handle.resume(); });
        }
        return previous != State::FIRED;
    }

    // As fire(), but resumes on the calling thread: only from a task already running on the coroutine's dispatcher.
    bool fireInline() {
        State previous = state_.exchange(State::FIRED, std::memory_order_acq_rel);
        if (previous == State::ARMED)
            handle_.resume();
        return previous != State::FIRED;
    }

    bool fired() const { return state_.load(std::memory_order_acquire) == State::FIRED; }

  private:
    enum class State { IDLE, ARMED, FIRED };
    std::coroutine_handle<> handle_;
    std::weak_ptr<Dispatcher> dispatcher_;
    std::atomic<State> state_{State::IDLE};
};

}  // namespace orv::platform::concurrent::detail
