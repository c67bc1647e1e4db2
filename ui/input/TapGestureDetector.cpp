#include "ui/input/TapGestureDetector.hpp"

namespace orv::ui::input {

using platform::concurrent::CancelledError;
using platform::concurrent::Task;

namespace {

Task<void> oneTap(PointerInputScope scope, std::function<TapCallbacks()> getCallbacks) {
    PointerInputChange down = co_await awaitFirstDown(scope, RequireUnconsumed::YES);
    down.consume();
    if (auto onPress = getCallbacks().onPress)
        onPress(down.position);
    std::optional<PointerInputChange> up;
    try {
        up = co_await waitForUpOrCancellation(scope);
    } catch (const CancelledError&) {
        if (auto onCancel = getCallbacks().onCancel)
            onCancel();
        throw;
    }
    if (up) {
        up->consume();
        if (auto onTap = getCallbacks().onTap)
            onTap(up->position);
    } else if (auto onCancel = getCallbacks().onCancel) {
        onCancel();
    }
}

}  // namespace

Task<void> detectTapGestures(PointerInputScope scope, std::function<TapCallbacks()> getCallbacks) {
    co_await awaitEachGesture(scope, [getCallbacks](PointerInputScope s) { return oneTap(s, getCallbacks); });
}

Task<void> detectTapGestures(PointerInputScope scope, TapCallbacks callbacks) {
    co_await detectTapGestures(scope, [callbacks] { return callbacks; });
}

}  // namespace orv::ui::input
