// LazyListState: deltas are taken up to what the last layout shows is left and kept until the next layout; a
// request replaces them. Saving keeps the handle, so a restore brings back the position it had.
#include "ui/lazy/LazyListState.hpp"

#include <algorithm>

#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::ui::lazy {

namespace detail {

float LazyListCore::dispatchRawDelta(float delta) {
    float taken = std::clamp(delta, -(remainingBackward + pendingDelta), remainingForward - pendingDelta);
    if (taken == 0.f)
        return 0.f;
    pendingDelta += taken;
    remeasure.setValue(remeasure.peek() + 1);
    return taken;
}

int LazyListCore::scrollToEnd(bool end) {
    if (end ? !forward.peek() : !backward.peek())
        return 0;
    request(end ? std::max(0, info.peek()->totalItemsCount - 1) : 0, 0);
    return end ? 1 : -1;
}

void LazyListCore::request(int index, int at) {
    stopScroll();
    requested = std::pair{index, at};
    pendingDelta = 0.f;
    remeasure.setValue(remeasure.peek() + 1);
}

}  // namespace detail

LazyListState::LazyListState(int firstVisibleItemIndex, int firstVisibleItemScrollOffset)
    : core_(std::make_shared<detail::LazyListCore>(firstVisibleItemIndex, firstVisibleItemScrollOffset)) {
    core_->window.setValue({core_->first, core_->first});
}

void LazyListState::requestScrollToItem(int index, int offset) const {
    core_->request(index, offset);
}

LazyListState rememberLazyListState(int firstVisibleItemIndex, int firstVisibleItemScrollOffset,
                                    const runtime::Site& site) {
    return runtime::rememberSaveable([&] { return LazyListState(firstVisibleItemIndex, firstVisibleItemScrollOffset); },
                                     site);
}

}  // namespace orv::ui::lazy
