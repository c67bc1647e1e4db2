#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/concurrent/Suspension.hpp"

namespace orv::ui::runtime {

// The clock frames are drawn by. A coroutine waits for the next frame with `co_await clock->nextFrame()`, which
// gives the frame time in ms (the main dispatcher's clock); waiting asks the host for a frame.
// Thread affinity: main thread only.
class FrameClock {
  public:
    class FrameAwaiter;

    // `requestFrame` is called when a coroutine starts waiting and no frame was requested yet.
    explicit FrameClock(std::function<void()> requestFrame = {}) : requestFrame_(std::move(requestFrame)) {}
    void setFrameRequester(std::function<void()> requestFrame) { requestFrame_ = std::move(requestFrame); }

    FrameAwaiter nextFrame();
    // Wakes every coroutine waiting now with `frameTimeMs`; they resume on their dispatcher.
    void sendFrame(int64_t frameTimeMs);
    bool hasAwaiters() const { return !waiters_.empty(); }

  private:
    struct Waiter {
        std::shared_ptr<platform::concurrent::detail::Resumer> resumer;
        std::shared_ptr<int64_t> time;
    };
    void enqueue(Waiter waiter);

    std::function<void()> requestFrame_;
    std::vector<Waiter> waiters_;

  public:
    class FrameAwaiter : platform::concurrent::detail::Suspension {
      public:
        explicit FrameAwaiter(FrameClock& clock) : clock_(clock) {}
        bool await_ready() const noexcept { return false; }
        template <platform::concurrent::detail::HasContext P>
        bool await_suspend(std::coroutine_handle<P> handle) {
            begin(handle);
            if (cancelled())
                return false;
            clock_.enqueue({resumer_, time_});
            wakeOnCancel();
            return suspendNow();
        }
        int64_t await_resume() {
            end();
            context_->throwIfCancelled();
            return *time_;
        }

      private:
        FrameClock& clock_;
        std::shared_ptr<int64_t> time_ = std::make_shared<int64_t>(0);
    };
};

inline FrameClock::FrameAwaiter FrameClock::nextFrame() {
    return FrameAwaiter(*this);
}

}  // namespace orv::ui::runtime
