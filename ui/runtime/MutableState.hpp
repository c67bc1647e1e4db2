#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::runtime {

// An observable value. Reading it inside composition, layout or drawing subscribes that phase; writing a different
// value invalidates the phases that read it (composition -> recompose, layout -> relayout, drawing -> redraw).
// Writing an equal value does nothing. A handle: copies share one value.
// Thread affinity: main thread only (the thread that composes). A write on another thread would never be redrawn:
// in a debug build it fails an assertion while a composition listens on some other thread.
template <typename T>
class MutableState {
  public:
    explicit MutableState(T initial = T{}) : record_(std::make_shared<Record>(std::move(initial))) {}

    const T& value() const {
        detail::recordRead(record_.get());
        return record_->value;
    }
    void setValue(T next) const {
        detail::assertWriteOnCompositionThread();
        if constexpr (std::equality_comparable<T>) {
            if (record_->value == next)
                return;
        }
        record_->value = std::move(next);
        detail::notifyWrite(record_.get());
    }
    template <typename F>
    void update(F&& transform) const {
        setValue(transform(record_->value));
    }
    // Reads without subscribing.
    const T& peek() const { return record_->value; }
    bool operator==(const MutableState& other) const { return record_ == other.record_; }

  private:
    struct Record {
        explicit Record(T v) : value(std::move(v)) {}
        T value;
    };
    std::shared_ptr<Record> record_;
};

// The read-only view handed to readers that must not write: the value of a MutableState (read as the state is
// read), or a fixed value of its own. A handle like MutableState; it has no setValue.
template <typename T>
class State {
  public:
    explicit State(T fixed = T{}) : state_(std::move(fixed)) {}
    State(const MutableState<T>& state) : state_(state) {}

    const T& value() const { return state_.value(); }
    // Reads without subscribing.
    const T& peek() const { return state_.peek(); }
    bool operator==(const State& other) const { return state_ == other.state_; }

  private:
    MutableState<T> state_;
};

}  // namespace orv::ui::runtime
