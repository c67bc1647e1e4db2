// Bring-into-view: containers and requesters are attached elements. After each layout pass a container writes its
// viewport into its element state; a requester (attached later, inside it) takes its own bounds and the container
// states among its ancestors and wakes what waits for that layout. bringIntoView() works on the last layout: from
// the innermost container out, it scrolls by the least distance that shows the node's rectangle and moves the
// rectangle by what was taken, so each outer container sees where the node now is.
#include "ui/scroll/BringIntoView.hpp"

#include <algorithm>

namespace orv::ui::scroll {

using platform::concurrent::Task;

// With a viewport of 0 to 100, a node at 120 to 150 gives 50 and one at -20 to 10 gives -20.
int leastScrollToShow(int start, int end, int viewportStart, int viewportEnd) {
    if (start >= viewportStart && end <= viewportEnd)
        return 0;
    // A node larger than the viewport takes this branch even when it covers the whole viewport:
    // -50 to 200 in 0 to 100 gives -50.
    if (end - start > viewportEnd - viewportStart || start < viewportStart)
        return start - viewportStart;
    return end - viewportEnd;
}

namespace {

class ScrollContainerElement final : public layout::AttachedElement {
  public:
    ScrollContainerElement(std::shared_ptr<ScrollableState> state, Orientation orientation)
        : state_(std::move(state)), orientation_(orientation) {}
    // Reuses the state object from an earlier pass when there is one, because requesters hold only
    // weak pointers to it between layouts. The fields are written again each time, so a changed
    // state, axis or size takes effect.
    void attach(std::shared_ptr<layout::ElementState>& state, const layout::AttachContext& context) const override {
        auto* container = dynamic_cast<ScrollContainerState*>(state.get());
        if (!container) {
            auto made = std::make_shared<ScrollContainerState>();
            container = made.get();
            state = std::move(made);
        }
        container->state = state_;
        container->orientation = orientation_;
        container->viewportInRoot = context.boundsInRoot;
    }

  private:
    std::shared_ptr<ScrollableState> state_;
    Orientation orientation_;
};

// Carries no data: it only fills the element's state slot, while the layout results go to the core
// shared with the requester handle.
class RequesterState final : public layout::ElementState {};

class RequesterElement final : public layout::AttachedElement {
  public:
    explicit RequesterElement(std::shared_ptr<detail::RequesterCore> core) : core_(std::move(core)) {}
    void attach(std::shared_ptr<layout::ElementState>& state, const layout::AttachContext& context) const override {
        if (!dynamic_cast<RequesterState*>(state.get()))
            state = std::make_shared<RequesterState>();
        core_->laidOut(context);
    }

  private:
    std::shared_ptr<detail::RequesterCore> core_;
};

// Takes the core by value, so the coroutine keeps it alive across its suspensions even if every
// requester handle is gone.
Task<void> bring(std::shared_ptr<detail::RequesterCore> core) {
    // Before the node's first layout there are no bounds to work from, so the request waits for
    // one.
    if (!core->boundsInRoot)
        co_await detail::NextLayoutAwaiter(core);
    unit::IntRect rect = *core->boundsInRoot;
    bool moved = false;
    // The list is outermost first, hence the reverse walk. For example, a node at 500 to 550 in an
    // inner viewport of 100 to 400 scrolls by 150 and is then at 350 to 400; an outer viewport of
    // 0 to 300 then needs 100 more.
    for (auto it = core->containers.rbegin(); it != core->containers.rend(); ++it) {
        auto container = it->lock();
        if (!container)
            continue;
        unit::IntRect now = container->scrollToShow(rect);
        moved = moved || !(now == rect);
        rect = now;
    }
    // Waits only after a real move, since without one there may be no further layout to resume
    // this task.
    if (moved)
        co_await detail::NextLayoutAwaiter(core);
}

}  // namespace

unit::IntRect ScrollContainerState::scrollToShow(const unit::IntRect& rect) {
    auto scrolled = state.lock();
    if (!scrolled)
        return rect;
    bool vertical = orientation == Orientation::VERTICAL;
    const auto& viewport = viewportInRoot;
    int delta = vertical ? leastScrollToShow(rect.top, rect.bottom, viewport.top, viewport.bottom)
                         : leastScrollToShow(rect.left, rect.right, viewport.left, viewport.right);
    // Returning before stopScroll() leaves a running scroll alone when the node is already in
    // view.
    if (delta == 0)
        return rect;
    scrolled->stopScroll();
    // The container may take less than asked near its end: if 50 is wanted and 30 is left, the
    // rectangle moves by 30, which is where the node will be.
    int taken = unit::roundHalfUp(scrolled->dispatchRawDelta(static_cast<float>(delta)));
    return vertical ? rect.translate(0, -taken) : rect.translate(-taken, 0);
}

// Returns the whole pixels actually scrolled, negative towards the start, and 0 when the state is
// gone.
int ScrollContainerState::scrollByKey(layout::ScrollKeyMove move) {
    auto scrolled = state.lock();
    if (!scrolled)
        return 0;
    scrolled->stopScroll();
    using layout::ScrollKeyMove;
    if (move == ScrollKeyMove::START || move == ScrollKeyMove::END)
        return scrolled->scrollToEnd(move == ScrollKeyMove::END);
    const bool vertical = orientation == Orientation::VERTICAL;
    const int extent =
        vertical ? viewportInRoot.bottom - viewportInRoot.top : viewportInRoot.right - viewportInRoot.left;
    // A page keeps an eighth of the viewport in sight: 800 pixels scroll by 700. The lower bound
    // of 1 keeps the step from being zero when the viewport is empty.
    const int page = std::max(1, extent - extent / 8);
    return unit::roundHalfUp(
        scrolled->dispatchRawDelta(static_cast<float>(move == ScrollKeyMove::PAGE_ON ? page : -page)));
}

// Bounds and containers are replaced before any waiter fires, so a resumed task reads this layout
// and not the last one. The containers keep the order of the ancestors, and ancestors of other
// kinds are skipped.
void detail::RequesterCore::laidOut(const layout::AttachContext& context) {
    boundsInRoot = context.boundsInRoot;
    containers.clear();
    for (const auto& ancestor : context.ancestors) {
        if (auto container = std::dynamic_pointer_cast<ScrollContainerState>(ancestor))
            containers.push_back(container);
    }
    // Emptying the list first means that a waiter added while these fire stays for the next layout
    // and does not disturb the loop.
    for (auto& waiting : std::exchange(waitingForLayout, {}))
        waiting->fire();
}

layout::Modifier scrollContainer(std::shared_ptr<ScrollableState> state, Orientation orientation) {
    return layout::Modifier().then(std::make_shared<const ScrollContainerElement>(std::move(state), orientation));
}

Task<void> BringIntoViewRequester::bringIntoView() const {
    return bring(core_);
}

layout::Modifier bringIntoViewRequester(const BringIntoViewRequester& requester) {
    return layout::Modifier().then(std::make_shared<const RequesterElement>(requester.core_));
}

}  // namespace orv::ui::scroll
