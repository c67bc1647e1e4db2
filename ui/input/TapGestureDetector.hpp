#pragma once

#include <functional>

#include "ui/input/PointerInputScope.hpp"

namespace orv::ui::input {

// What a tap gesture reports, in the element's coordinates. Every onPress is followed by exactly one onTap (the
// release inside) or one onCancel (the pointer left, another handler consumed the gesture, or the gesture was
// cancelled, e.g. by its element leaving or its keys changing).
struct TapCallbacks {
    std::function<void(Offset)> onPress{};
    std::function<void(Offset)> onTap{};
    std::function<void()> onCancel{};
};

// For each gesture: an unconsumed press (consumed here), then the release inside the element. `callbacks` is
// read through `getCallbacks` at each use when given, so the latest composition's callbacks are called.
platform::concurrent::Task<void> detectTapGestures(PointerInputScope scope, TapCallbacks callbacks);
platform::concurrent::Task<void> detectTapGestures(PointerInputScope scope, std::function<TapCallbacks()> getCallbacks);

}  // namespace orv::ui::input
