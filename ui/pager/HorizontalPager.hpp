#pragma once

#include <functional>
#include <memory>

#include "platform/concurrent/Task.hpp"
#include "ui/animation/Spring.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/lazy/LazyListState.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::pager {

// How a page change springs: critically damped, stiffness 400.
inline constexpr animation::SpringSpec PAGE_SPRING{.dampingRatio = 1.f, .stiffness = 400.f};

namespace detail {
struct PagerCore {
    PagerCore(int initialPage, int pageCount)
        : list(std::max(0, initialPage)),
          pageCount(pageCount),
          settled(std::max(0, initialPage)),
          target(std::max(0, initialPage)) {}
    lazy::LazyListState list;
    int pageCount;
    runtime::MutableState<int> settled;
    runtime::MutableState<int> target;
    std::shared_ptr<runtime::FrameClock> clock;
};
}  // namespace detail

// The position of a HorizontalPager: which page shows, where a motion goes and where it last came to rest. A
// handle: copies share one state. Thread affinity: main thread only.
class PagerState {
  public:
    explicit PagerState(int initialPage = 0, int pageCount = 1);

    int pageCount() const { return core_->pageCount; }
    // Observable: the page nearest to the position.
    int currentPage() const;
    // Observable: the page the last motion ended on (set once it ended).
    int settledPage() const { return core_->settled.value(); }
    // Observable: where the running motion goes; the settled page at rest.
    int targetPage() const { return core_->target.value(); }
    bool isScrollInProgress() const { return core_->list.isScrollInProgress(); }

    // Shows `page` at the next layout without animation, stopping a running one.
    void requestScrollToPage(int page) const;
    // Springs to `page` frame by frame, as the pager's scroll (a press or a new scroll stops it).
    platform::concurrent::Task<void> animateScrollToPage(int page, animation::SpringSpec spec = PAGE_SPRING) const;

    const lazy::LazyListState& listState() const { return core_->list; }
    const std::shared_ptr<detail::PagerCore>& core() const { return core_; }
    bool operator==(const PagerState& other) const { return core_ == other.core_; }

  private:
    std::shared_ptr<detail::PagerCore> core_;
};

// A PagerState kept across recompositions and saved in the saveable-state registry.
PagerState rememberPagerState(int initialPage, int pageCount, const runtime::Site& site = runtime::Site::current());

struct PagerOptions {
    // Whether drags move it (the state can always be moved by code).
    bool userScrollEnabled = true;
};

// Pages as wide and high as the pager side by side, only the visible ones composed (one at rest). A release
// faster than 400 dp/s moves one page its way from where it is, a slower one springs to the nearest page.
void HorizontalPager(const PagerState& state, const layout::Modifier& modifier, const PagerOptions& options,
                     const std::function<void(int page)>& pageContent,
                     const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::pager
