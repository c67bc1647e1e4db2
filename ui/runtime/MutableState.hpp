#pragma once

#include <concepts>
#include <memory>
#include <utility>

#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::runtime {

// An observable value. Reading it inside composition, layout or drawing subscribes that phase; writing a different
// value invalidates the phases that read it (composition -> recompose, layout -> relayout, drawing -> redraw).
// Writing an equal value does nothing. A handle: copies share one value.
// Thread affinity: main thread only.
template <typename T>
class MutableState {
  public:
    explicit MutableState(T initial = T{}) : record_(std::make_shared<Record>(std::move(initial))) {}

    const T& value() const {
        detail::recordRead(record_.get());
        return record_->value;
    }
    void setValue(T next) const {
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

// The read-only view handed to readers that must not write.
template <typename T>
using State = MutableState<T>;

template <typename T>
MutableState<T> mutableStateOf(T initial) {
    return MutableState<T>(std::move(initial));
}

}  // namespace orv::ui::runtime
