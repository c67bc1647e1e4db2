#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/concurrent/Suspension.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/scroll/ScrollableState.hpp"

namespace orv::ui::scroll {

// The least scroll (in pixels, positive: towards the end) that shows [start, end) in a viewport
// [viewportStart, viewportEnd): nothing when it is in view, else the distance that brings its nearer edge in; one
// larger than the viewport is aligned at its start.
int leastScrollToShow(int start, int end, int viewportStart, int viewportEnd);

// What a scrolling container leaves for the nodes inside it: its state, axis and viewport after the last layout.
class ScrollContainerState final : public layout::ScrollingContainerState {
  public:
    std::weak_ptr<ScrollableState> state;
    Orientation orientation = Orientation::VERTICAL;
    unit::IntRect viewportInRoot;

    // Stops a running scroll first; returns `rect` unmoved when nothing had to move (or the state is gone).
    unit::IntRect scrollToShow(const unit::IntRect& rect) override;
    bool scrollsVertically() const override { return orientation == Orientation::VERTICAL; }
    unit::IntRect viewport() const override { return viewportInRoot; }
    int scrollByKey(layout::ScrollKeyMove move) override;
};

// Marks a node as a scrolling container of `state` whose viewport is the node's size at this point of the chain,
// for bringIntoView of the nodes inside. verticalScroll and horizontalScroll add it; other containers (lists) add
// it themselves.
layout::Modifier scrollContainer(std::shared_ptr<ScrollableState> state, Orientation orientation);

namespace detail {
struct RequesterCore {
    std::optional<unit::IntRect> boundsInRoot;
    // Outermost first.
    std::vector<std::weak_ptr<ScrollContainerState>> containers;
    std::vector<std::shared_ptr<platform::concurrent::detail::Resumer>> waitingForLayout;

    void laidOut(const layout::AttachContext& context);
};

// Resumes after the next layout pass that reached the requester's node.
class NextLayoutAwaiter : platform::concurrent::detail::Suspension {
  public:
    explicit NextLayoutAwaiter(std::shared_ptr<RequesterCore> core) : core_(std::move(core)) {}
    bool await_ready() const noexcept { return false; }
    template <platform::concurrent::detail::HasContext P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        begin(handle);
        if (cancelled())
            return false;
        core_->waitingForLayout.push_back(resumer_);
        wakeOnCancel();
        return suspendNow();
    }
    void await_resume() {
        end();
        context_->throwIfCancelled();
    }

  private:
    std::shared_ptr<RequesterCore> core_;
};
}  // namespace detail

// Lets code bring a node into view: chain bringIntoViewRequester(requester) to the node, then
// `co_await requester.bringIntoView()` scrolls every scrolling container around it, innermost first, each by the
// least distance that shows it (a node larger than a viewport is aligned at its start), at once, and resumes after
// the layout that applied the scroll (at once when nothing had to move). A handle: copies share one requester.
// Thread affinity: main thread only.
class BringIntoViewRequester {
  public:
    BringIntoViewRequester() : core_(std::make_shared<detail::RequesterCore>()) {}
    platform::concurrent::Task<void> bringIntoView() const;
    bool operator==(const BringIntoViewRequester& other) const { return core_ == other.core_; }

  private:
    std::shared_ptr<detail::RequesterCore> core_;
    friend layout::Modifier bringIntoViewRequester(const BringIntoViewRequester& requester);
};

layout::Modifier bringIntoViewRequester(const BringIntoViewRequester& requester);

}  // namespace orv::ui::scroll
