// HorizontalPager: a LazyRow of pages with the pager's release in place of the decaying fling. The release picks
// the page from the position (first page and offset of the last layout plus the deltas not laid out yet) and the
// velocity, then springs there by dispatching each frame's step; the settled page is set only when the spring
// ends (a cancelled motion leaves it).
#include "ui/pager/HorizontalPager.hpp"

#include <algorithm>
#include <cmath>

#include "ui/animation/Animatable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::ui::pager {

using platform::concurrent::Task;

namespace {

constexpr unit::Dp SNAP_VELOCITY{400.f};

float position(const detail::PagerCore& core) {
    const auto& list = *core.list.core();
    return static_cast<float>(list.first * list.viewportWidth + list.offset) + list.pendingDelta;
}

Task<void> springTo(std::shared_ptr<detail::PagerCore> core, int page, float velocity, animation::SpringSpec spec) {
    page = std::clamp(page, 0, std::max(0, core->pageCount - 1));
    core->target.setValue(page);
    auto list = core->list.core();
    float from = position(*core);
    float to = static_cast<float>(page * list->viewportWidth);
    if (core->clock && from != to) {
        animation::Animatable<float> travelled(from, core->clock);
        auto last = std::make_shared<float>(from);
        co_await travelled.animateTo(to, spec, velocity, [list, last](const float& at) {
            float step = at - *last;
            *last = at;
            float taken = list->dispatchRawDelta(step);
            return std::abs(taken - step) < 0.5f;
        });
    }
    core->settled.setValue(page);
}

Task<void> release(std::shared_ptr<detail::PagerCore> core, float velocity, float threshold) {
    int width = core->list.core()->viewportWidth;
    if (width <= 0)
        co_return;
    float pages = position(*core) / static_cast<float>(width);
    int page = velocity > threshold    ? static_cast<int>(std::floor(pages)) + 1
               : velocity < -threshold ? static_cast<int>(std::ceil(pages)) - 1
                                       : static_cast<int>(std::lround(pages));
    co_await springTo(core, page, velocity, PAGE_SPRING);
}

}  // namespace

PagerState::PagerState(int initialPage, int pageCount)
    : core_(std::make_shared<detail::PagerCore>(initialPage, pageCount)) {}

int PagerState::currentPage() const {
    int first = core_->list.firstVisibleItemIndex();
    int offset = core_->list.firstVisibleItemScrollOffset();
    int width = core_->list.core()->viewportWidth;
    return width > 0 && offset * 2 >= width ? first + 1 : first;
}

void PagerState::requestScrollToPage(int page) const {
    page = std::clamp(page, 0, std::max(0, core_->pageCount - 1));
    core_->list.requestScrollToItem(page);
    core_->target.setValue(page);
    core_->settled.setValue(page);
}

Task<void> PagerState::animateScrollToPage(int page, animation::SpringSpec spec) const {
    auto core = core_;
    co_await scroll::ScrollableState::scroll(core->list.scrollableState(), springTo(core, page, 0.f, spec));
}

PagerState rememberPagerState(int initialPage, int pageCount, const runtime::Site& site) {
    auto clock = runtime::currentComposer().frameClock();
    auto& state = runtime::rememberSaveable([&] { return PagerState(initialPage, pageCount); }, site);
    state.core()->clock = clock;
    state.core()->pageCount = pageCount;
    return state;
}

void HorizontalPager(const PagerState& state, const layout::Modifier& modifier, const PagerOptions& options,
                     const std::function<void(int page)>& pageContent, const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    auto core = state.core();
    if (!core->clock)
        core->clock = runtime::currentComposer().frameClock();
    float threshold = layout::detail::currentDensity().toPx(SNAP_VELOCITY).value;
    lazy::LazyListOptions list{
        .state = state.listState(),
        .userScrollEnabled = options.userScrollEnabled,
        .fling = [core, threshold](float velocity) { return release(core, velocity, threshold); }};
    lazy::LazyRow(modifier, list, [&](lazy::LazyListScope& pages) {
        pages.items(core->pageCount, [&](const lazy::LazyItemScope& item, int page) {
            layout::Box(layout::Modifier().then(item.fillParentMaxWidth()).then(item.fillParentMaxHeight()),
                        [&] { pageContent(page); });
        });
    });
}

}  // namespace orv::ui::pager
