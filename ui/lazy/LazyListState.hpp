#pragma once

#include <climits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/animation/Animatable.hpp"
#include "ui/input/Interaction.hpp"
#include "ui/runtime/AnyKey.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollableState.hpp"

namespace orv::ui::lazy {

// One item the last layout showed: offsets are along the list's axis from the start of the content (after the
// leading padding), so the first item of a list at rest is at 0.
struct LazyListItemInfo {
    int index = 0;
    runtime::AnyKey key;
    runtime::AnyKey contentType;
    int offset = 0;
    int size = 0;
    bool operator==(const LazyListItemInfo&) const = default;
};

// What the last layout pass showed. The viewport runs from minus the leading padding to the list's size less it.
struct LazyListLayoutInfo {
    std::vector<LazyListItemInfo> visibleItemsInfo;
    int totalItemsCount = 0;
    int viewportStartOffset = 0;
    int viewportEndOffset = 0;
    int beforeContentPadding = 0;
    int afterContentPadding = 0;
    int mainAxisItemSpacing = 0;
    bool operator==(const LazyListLayoutInfo&) const = default;
};

namespace detail {
struct AnyKeyHash {
    size_t operator()(const runtime::AnyKey& key) const { return key.hash(); }
};

// An item composed with animateItem: how far from its laid-out place it is drawn (springing back to 0).
struct ItemPlacement {
    ItemPlacement(animation::Animatable<float> shift, animation::SpringSpec spec)
        : shift(std::move(shift)), spec(spec) {}
    animation::Animatable<float> shift;
    animation::SpringSpec spec;
};

// The shared part of a LazyListState: the position the list lays out from, the window composition reads and what
// the last layout learnt. Only the list's measure policy moves the position; deltas and requests wait for it.
class LazyListCore final : public scroll::ScrollableState {
  public:
    LazyListCore(int index, int offset) : first(std::max(0, index)), offset(std::max(0, offset)) {}
    float dispatchRawDelta(float delta) override;
    bool canScrollForward() const override { return forward.value(); }
    bool canScrollBackward() const override { return backward.value(); }
    // A jump to the first or the last item (the layout aligns the last with the end).
    int scrollToEnd(bool end) override;
    void request(int index, int offset);

    // The position: the first visible item, how far its start is scrolled above the content start, and its key
    // (followed when the items change).
    int first;
    int offset;
    runtime::AnyKey firstKey;
    float pendingDelta = 0.f;
    std::optional<std::pair<int, int>> requested;
    // Bumped by deltas and requests; read by the list's measure policy, so they lay out again.
    runtime::MutableState<uint64_t> remeasure{0};
    // The first and last item composition composes.
    runtime::MutableState<std::pair<int, int>> window{{0, 0}};
    runtime::MutableState<std::shared_ptr<const LazyListLayoutInfo>> info{std::make_shared<const LazyListLayoutInfo>()};
    runtime::MutableState<int> firstIndexState{0};
    runtime::MutableState<int> firstOffsetState{0};
    runtime::MutableState<bool> forward{true};
    runtime::MutableState<bool> backward{false};
    // How far the last layout could still move each way (later deltas take no more).
    float remainingForward = static_cast<float>(INT_MAX);
    float remainingBackward = static_cast<float>(INT_MAX);
    // The list's size in the layout pass under way (fillParentMax* items read it).
    int viewportWidth = 0;
    int viewportHeight = 0;
    // The mean measured size of each content type, for items not composed yet.
    std::vector<std::pair<runtime::AnyKey, float>> typeSizes;
    input::MutableInteractionSource interactions;
    // Along which axis the list lays its items out.
    bool vertical = true;
    // The composed items that animate their placement, by key, and where the last layout put each visible item
    // (index, offset) by key.
    std::unordered_map<runtime::AnyKey, std::shared_ptr<ItemPlacement>, AnyKeyHash> placements;
    std::unordered_map<runtime::AnyKey, std::pair<int, int>, AnyKeyHash> lastPlaces;
};
}  // namespace detail

// The scroll position of a LazyColumn or LazyRow: the first visible item and how far it is scrolled off, and what
// the last layout showed. Moving it (requestScrollToItem, scrollBy, drags, flings) lays the list out again, and
// composes only when the visible items change. A handle: copies share one state. Thread affinity: main thread only.
class LazyListState {
  public:
    explicit LazyListState(int firstVisibleItemIndex = 0, int firstVisibleItemScrollOffset = 0);

    // Observable.
    int firstVisibleItemIndex() const { return core_->firstIndexState.value(); }
    int firstVisibleItemScrollOffset() const { return core_->firstOffsetState.value(); }
    // Observable; a new object exactly when a layout pass changed what it holds.
    std::shared_ptr<const LazyListLayoutInfo> layoutInfo() const { return core_->info.value(); }
    bool canScrollForward() const { return core_->canScrollForward(); }
    bool canScrollBackward() const { return core_->canScrollBackward(); }
    bool isScrollInProgress() const { return core_->isScrollInProgress(); }

    // Shows `index` with its start `offset` pixels above the content start at the next layout, without animation,
    // clamped to the items and to the end of the content; stops a running fling. Wins over the key-following of
    // changed items in the same pass; drops the scrollBy deltas given before it, and those after it move on from it.
    void requestScrollToItem(int index, int offset = 0) const;
    // The same, as a direct call (the next layout applies it).
    void scrollToItem(int index, int offset = 0) const { requestScrollToItem(index, offset); }
    // Scrolls by up to `delta` pixels (positive: towards the end) at the next layout and returns what the last
    // layout shows is left to take of it; the layout clamps the rest.
    float scrollBy(float delta) const { return core_->dispatchRawDelta(delta); }

    // Where drags of the list are reported (DRAG_START, DRAG_STOP, DRAG_CANCEL).
    const input::MutableInteractionSource& interactionSource() const { return core_->interactions; }
    std::shared_ptr<scroll::ScrollableState> scrollableState() const { return core_; }
    const std::shared_ptr<detail::LazyListCore>& core() const { return core_; }

    bool operator==(const LazyListState& other) const { return core_ == other.core_; }

  private:
    std::shared_ptr<detail::LazyListCore> core_;
};

// A LazyListState kept across recompositions and saved in the saveable-state registry (restored with its
// position).
LazyListState rememberLazyListState(int firstVisibleItemIndex = 0, int firstVisibleItemScrollOffset = 0,
                                    const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::lazy
