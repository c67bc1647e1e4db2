#pragma once

#include <utility>

#include "platform/concurrent/StateFlow.hpp"

namespace orv::platform::concurrent {

// Sets a state flow to `during` for the guard's lifetime and to `after` when it goes, on every way out (a
// job's "working" state around the job). Not copyable; any thread.
template <typename T>
class ScopedState {
  public:
    ScopedState(MutableStateFlow<T> state, T during, T after) : state_(std::move(state)), after_(std::move(after)) {
        state_.setValue(std::move(during));
    }
    ScopedState(const ScopedState&) = delete;
    ScopedState& operator=(const ScopedState&) = delete;
    ~ScopedState() { state_.setValue(after_); }

  private:
    MutableStateFlow<T> state_;
    T after_;
};

}  // namespace orv::platform::concurrent
