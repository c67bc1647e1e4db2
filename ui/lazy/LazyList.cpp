// LazyColumn and LazyRow: composition emits the items of the state's window, each under its key, and records
// which children each item emitted. The measure policy then
// - resolves the position: a request, else the first item followed by its key (searched within FOLLOW_RANGE of
//   its old index; a list resting at its very start stays there, so rows reordered or inserted at the top are
//   seen), plus the pending delta, moved item by item until the offset lies inside the first item;
// - walks forward from there until the viewport is full, with measured sizes for composed items and the mean
//   size of their content type for the others; at the end of the content it moves back so the last item ends at
//   the viewport's end, and at the start it stops at 0;
// - writes a new window when a visible item is not composed (the scene composes again in the same frame), places
//   the visible items and publishes what it showed, as a new object only when that changed;
// - starts the placement spring of each visible item composed with animateItem whose index changed since the last
//   pass, from where it was drawn then.
// An item whose key repeats one composed before it in the window fails debug builds; release builds log it and
// drop the item (it is not composed and takes no space).
#include "ui/lazy/LazyList.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>

#include "platform/concurrent/Scope.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/log/ProcessLog.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/scroll/BringIntoView.hpp"
#include "ui/scroll/Scrollable.hpp"

namespace orv::ui::lazy {

namespace {

using runtime::AnyKey;
using scroll::Orientation;
using unit::Constraints;

// Bounds the key search to 200 lookups per pass. A first item that moved further than this is not
// followed; the list then stays at its old index, clamped to the new count.
constexpr int FOLLOW_RANGE = 100;

#ifdef NDEBUG
constexpr bool FAIL_ON_DUPLICATE_KEY = false;
#else
constexpr bool FAIL_ON_DUPLICATE_KEY = true;
#endif

// Maps an item to its run of children in the measure call. An item may emit several layouts, or
// none, in which case childCount is 0 and the item measures as size 0.
struct ComposedItem {
    int index = 0;
    size_t firstChild = 0;
    size_t childCount = 0;
};

// Both sizes are the maximum over the item's children, not their sum, since all of them are placed
// at the same point.
struct MeasuredItem {
    int size = 0;
    int cross = 0;
    std::vector<layout::Placeable*> placeables;
};

// Built anew by each composition of the list, so it holds only that composition's items and
// options. Whatever must survive, such as position, learned sizes and placement springs, lives in
// the shared core.
class LazyListPolicy final : public layout::MeasurePolicy {
  public:
    LazyListPolicy(std::shared_ptr<detail::LazyListCore> core, std::shared_ptr<const LazyListItems> items,
                   Orientation orientation, layout::PaddingValues padding, unit::Dp spacing,
                   platform::concurrent::Scope& effects)
        : core_(std::move(core)),
          items_(std::move(items)),
          vertical_(orientation == Orientation::VERTICAL),
          padding_(padding),
          spacing_(spacing),
          effects_(effects) {}

    // Filled by the content lambda in lazyList while it composes the window, and read by measure
    // afterwards; the child ranges are valid only for the children emitted in that same
    // composition.
    std::vector<ComposedItem> composed;
    // Window items left out for a duplicate key.
    std::unordered_set<int> dropped;

    layout::MeasureResult measure(layout::MeasureScope& s, std::span<layout::Measurable* const> children,
                                  const Constraints& c) override;

  private:
    std::optional<float> estimate(const AnyKey& type) const;
    void learnSizes(const std::map<int, MeasuredItem>& measured);
    void animatePlacements(const std::vector<LazyListItemInfo>& visible);

    std::shared_ptr<detail::LazyListCore> core_;
    std::shared_ptr<const LazyListItems> items_;
    bool vertical_;
    layout::PaddingValues padding_;
    unit::Dp spacing_;
    // The composition's effect scope (it outlives the list's node): where placement springs run.
    platform::concurrent::Scope& effects_;
};

// The animatable and its spec are taken by value, so the coroutine's frame keeps its own copies
// and does not depend on the map entry it was started from.
platform::concurrent::Task<void> springToPlace(animation::Animatable<float> shift, animation::SpringSpec spec) {
    co_await shift.animateTo(0.f, spec);
}

// Compares each visible item's place with the one stored by the previous pass. Offsets that change
// while the index stays the same, as in plain scrolling, start no spring.
void LazyListPolicy::animatePlacements(const std::vector<LazyListItemInfo>& visible) {
    std::unordered_map<AnyKey, std::pair<int, int>, detail::AnyKeyHash> places;
    for (const LazyListItemInfo& item : visible) {
        places.emplace(item.key, std::pair{item.index, item.offset});
        auto placement = core_->placements.find(item.key);
        auto last = core_->lastPlaces.find(item.key);
        if (placement == core_->placements.end() || last == core_->lastPlaces.end() || last->second.first == item.index)
            continue;
        const animation::Animatable<float>& shift = placement->second->shift;
        // The distance back to where the item was last drawn, including what is left of a running
        // spring. An item that was at 100 with 10 still to go and is now laid out at 40 gives 100
        // - 40 + 10 = 70, so it is still drawn at 110.
        const float from = static_cast<float>(last->second.second - item.offset) + shift.value();
        // Less than half a pixel is not worth a spring, but one already running must still be
        // restarted, because its target place has moved.
        if (std::abs(from) < 0.5f && !shift.isRunning())
            continue;
        // The snap comes before the launch so that the animation starts from the old place rather
        // than from the new one.
        shift.snapTo(from);
        effects_.launch(springToPlace(shift, placement->second->spec));
    }
    // Replaced only after the loop, which still needs the old places. Items that were not visible
    // in this pass drop out, so they appear without a spring when they come back.
    core_->lastPlaces = std::move(places);
    // Items no longer composed forget their spring.
    std::unordered_set<AnyKey, detail::AnyKeyHash> composedKeys;
    for (const ComposedItem& item : composed)
        composedKeys.insert(items_->keyAt(item.index));
    std::erase_if(core_->placements, [&](const auto& entry) {
        if (composedKeys.contains(entry.first))
            return false;
        entry.second->shift.stop();
        return true;
    });
}

// Looks for the mean of exactly this type, then falls back to the plain average over all known
// types, each counting once however many items it had. Means of 40 and 60 give 50 for an unknown
// type. Before anything was measured there is no estimate.
std::optional<float> LazyListPolicy::estimate(const AnyKey& type) const {
    for (const auto& [known, size] : core_->typeSizes)
        if (known == type)
            return size;
    if (core_->typeSizes.empty())
        return std::nullopt;
    float sum = 0.f;
    for (const auto& entry : core_->typeSizes)
        sum += entry.second;
    return sum / static_cast<float>(core_->typeSizes.size());
}

// Averages this pass's items by type and overwrites the stored mean, so old measurements carry no
// weight: items of 40 and 60 store 50 whatever was there before. Types with no composed item keep
// their last mean.
void LazyListPolicy::learnSizes(const std::map<int, MeasuredItem>& measured) {
    std::vector<std::pair<AnyKey, std::pair<float, int>>> sums;
    for (const auto& [index, item] : measured) {
        AnyKey type = items_->typeAt(index);
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& e) { return e.first == type; });
        if (it == sums.end())
            sums.push_back({type, {static_cast<float>(item.size), 1}});
        else
            it->second = {it->second.first + static_cast<float>(item.size), it->second.second + 1};
    }
    for (const auto& entry : sums) {
        const AnyKey& type = entry.first;
        float mean = entry.second.first / static_cast<float>(entry.second.second);
        auto it = std::find_if(core_->typeSizes.begin(), core_->typeSizes.end(),
                               [&](const auto& e) { return e.first == type; });
        if (it == core_->typeSizes.end())
            core_->typeSizes.emplace_back(type, mean);
        else
            it->second = mean;
    }
}

// Reads the core's state, settles first and offset, and writes them back for the next pass. The
// discarded read of remeasure makes this layout depend on that state, so writing it brings another
// pass without a recomposition.
layout::MeasureResult LazyListPolicy::measure(layout::MeasureScope& s, std::span<layout::Measurable* const> children,
                                              const Constraints& c) {
    int mainMax = vertical_ ? c.maxHeight : c.maxWidth;
    // The list takes the whole main extent and fills it with items; with an infinite one the walk
    // would have no viewport end to stop at.
    if (mainMax == Constraints::INFINITE)
        throw platform::errors::StateError(vertical_ ? "A lazy list needs a bounded height"
                                                     : "A lazy list needs a bounded width");
    (void)core_->remeasure.value();
    int crossMax = vertical_ ? c.maxWidth : c.maxHeight;
    int before = s.roundToPx(vertical_ ? padding_.top : padding_.start);
    int after = s.roundToPx(vertical_ ? padding_.bottom : padding_.end);
    int crossStart = s.roundToPx(vertical_ ? padding_.start : padding_.top);
    int crossPadding = crossStart + s.roundToPx(vertical_ ? padding_.end : padding_.bottom);
    int gap = s.roundToPx(spacing_);
    int mainSize = mainMax;
    int crossSize = crossMax == Constraints::INFINITE ? 0 : crossMax;
    core_->viewportWidth = vertical_ ? crossSize - crossPadding : mainSize;
    core_->viewportHeight = vertical_ ? mainSize : crossSize - crossPadding;

    // The composed items' sizes.
    std::map<int, MeasuredItem> measured;
    // Items may be as long as they like along the main axis, while across it they get what the
    // padding leaves, never below 0.
    Constraints itemConstraints =
        vertical_ ? Constraints{0, crossMax == Constraints::INFINITE ? crossMax : std::max(0, crossMax - crossPadding),
                                0, Constraints::INFINITE}
                  : Constraints{0, Constraints::INFINITE, 0,
                                crossMax == Constraints::INFINITE ? crossMax : std::max(0, crossMax - crossPadding)};
    for (const ComposedItem& item : composed) {
        MeasuredItem& m = measured[item.index];
        for (size_t i = item.firstChild; i < item.firstChild + item.childCount && i < children.size(); ++i) {
            layout::Placeable& p = children[i]->measure(itemConstraints);
            m.size = std::max(m.size, vertical_ ? p.height() : p.width());
            m.cross = std::max(m.cross, vertical_ ? p.width() : p.height());
            m.placeables.push_back(&p);
        }
    }
    // Must run before the position is worked out, so that estimates for items outside the window
    // already use the sizes just measured.
    learnSizes(measured);

    const int count = items_->count();
    // Size by index, best source first: measured, then 0 for a dropped duplicate, then the rounded
    // estimate. An empty result means nothing has been measured yet, and the callers stop there.
    auto sizeOf = [&](int index) -> std::optional<int> {
        if (auto it = measured.find(index); it != measured.end())
            return it->second.size;
        if (dropped.contains(index))
            return 0;
        if (auto e = estimate(items_->typeAt(index)))
            return static_cast<int>(std::lround(*e));
        return std::nullopt;
    };

    // The position.
    int first = core_->first, offset = core_->offset;
    // A request wins over following the key and is used up by this pass. A negative index leads to
    // the very start.
    if (core_->requested) {
        first = core_->requested->first;
        offset = core_->requested->second;
        core_->requested.reset();
        // The request dropped the deltas before it; those after it scroll from where it leads.
        if (first < 0) {
            first = 0;
            offset = 0;
        }
    } else if (!core_->firstKey.isEmpty() && !(first == 0 && offset == 0) &&
               (first >= count || !(items_->keyAt(first) == core_->firstKey))) {
        // Searches outward from the old index, so the nearest match wins, and the earlier one at
        // equal distance. If the key is gone, first stays as it is.
        for (int d = 1; d <= FOLLOW_RANGE; ++d) {
            if (first - d >= 0 && first - d < count && items_->keyAt(first - d) == core_->firstKey) {
                first -= d;
                break;
            }
            if (first + d < count && items_->keyAt(first + d) == core_->firstKey) {
                first += d;
                break;
            }
        }
    }
    // Only whole pixels move the list; the remainder waits for the next pass, so slow scrolling
    // loses nothing. A delta of 2.6 moves 3 and leaves -0.4.
    int whole = static_cast<int>(std::lround(core_->pendingDelta));
    core_->pendingDelta -= static_cast<float>(whole);
    offset += whole;
    // The data may have shrunk since the last pass; an empty list gives index 0.
    first = std::clamp(first, 0, std::max(0, count - 1));

    std::vector<LazyListItemInfo> visible;
    bool reachedEnd = false;
    int end = 0;
    int unknownAt = -1;
    // Moves first until offset lies within it and the gap after it. With sizes of 50 and a gap of
    // 8, index 5 at -30 becomes index 4 at 28, and index 5 at 120 becomes index 7 at 4.
    auto normalise = [&] {
        while (offset < 0 && first > 0) {
            auto size = sizeOf(first - 1);
            if (!size)
                break;
            --first;
            offset += *size + gap;
        }
        // At the first item there is nothing further back, so a remaining negative offset is cut
        // to 0.
        if (offset < 0 || count == 0) {
            if (first == 0)
                offset = 0;
        }
        // Never steps past the last item, so its offset may still be too large here; the
        // correction after the walk handles that.
        while (first < count - 1) {
            auto size = sizeOf(first);
            if (!size || offset < *size + gap)
                break;
            offset -= *size + gap;
            ++first;
        }
    };
    // Collects the visible items from first onwards. Offsets are measured from the end of the
    // leading padding, so an item partly scrolled out has a negative one. It may run twice in a
    // pass, hence the resets.
    auto walk = [&] {
        visible.clear();
        reachedEnd = false;
        unknownAt = -1;
        int at = -offset;
        int index = first;
        while (index < count && at + before < mainSize) {
            auto size = sizeOf(index);
            if (!size) {
                // Items after one of unknown size cannot be positioned, so the walk ends and this
                // index is added to the window, to be composed and measured.
                unknownAt = index;
                break;
            }
            if (!dropped.contains(index)) {
                visible.push_back({index, items_->keyAt(index), items_->typeAt(index), at, *size});
                at += *size + gap;
            }
            ++index;
        }
        reachedEnd = index == count;
        // Taken from the last visible item, so the gap that follows it does not count as content.
        end = (visible.empty() ? at : visible.back().offset + visible.back().size) + before + after;
    };
    normalise();
    walk();
    // The content ends before the viewport does, so the list moves back by the difference: with a
    // viewport of 400, an end of 340 and an offset of 20, the offset becomes -40 and normalise
    // steps to earlier items. A list already at its start is left alone, however short.
    if (reachedEnd && end < mainSize && (first > 0 || offset > 0)) {
        offset -= mainSize - end;
        normalise();
        walk();
    }

    // The window composition composes: the visible items, and the first one of unknown size.
    int lastVisible = visible.empty() ? first : visible.back().index;
    int wanted = std::max(lastVisible, unknownAt);
    // Peeked rather than read, so that layout does not depend on the window it writes itself. An
    // unchanged window is not written, which ends the cycle of composing and measuring.
    auto [from, to] = core_->window.peek();
    if (count > 0 && (from != first || to != wanted))
        core_->window.setValue({first, wanted});

    // What the layout showed.
    core_->first = first;
    core_->offset = offset;
    // Remembered so that the next pass can find this item again if the data is reordered.
    core_->firstKey = count > 0 ? items_->keyAt(first) : AnyKey{};
    int lastEnd = end;
    // Exact once the end is reached, otherwise an estimate: 30 pixels beyond the viewport plus 90
    // unseen items at a mean of 50 with no gap gives 4530.
    float leftForward = reachedEnd ? static_cast<float>(std::max(0, lastEnd - mainSize))
                                   : static_cast<float>(std::max(0, lastEnd - mainSize)) +
                                         static_cast<float>(count - lastVisible - 1) *
                                             (estimate(AnyKey{}).value_or(0.f) + static_cast<float>(gap));
    float leftBackward = static_cast<float>(offset) +
                         static_cast<float>(first) * (estimate(AnyKey{}).value_or(0.f) + static_cast<float>(gap));
    // While the end has not been reached at least one pixel remains, so forward scrolling stays
    // possible even if the estimate comes to nothing.
    core_->remainingForward = reachedEnd ? leftForward : std::max(leftForward, 1.f);
    core_->remainingBackward = leftBackward;
    core_->forward.setValue(core_->remainingForward > 0.f);
    core_->backward.setValue(core_->remainingBackward > 0.f);
    core_->firstIndexState.setValue(first);
    core_->firstOffsetState.setValue(offset);
    // The viewport bounds use the same origin as the item offsets: with a leading padding of 10
    // and a size of 400 it runs from -10 to 390.
    LazyListLayoutInfo info{visible, count, -before, mainSize - before, before, after, gap};
    if (!(info == *core_->info.peek()))
        core_->info.setValue(std::make_shared<const LazyListLayoutInfo>(std::move(info)));
    animatePlacements(visible);

    // With no limit across, the list is as wide as its widest composed item plus padding, so this
    // can change as other items scroll in.
    if (crossMax == Constraints::INFINITE) {
        crossSize = 0;
        for (const auto& [index, item] : measured)
            crossSize = std::max(crossSize, item.cross + crossPadding);
    }
    crossSize = std::max(crossSize, vertical_ ? c.minWidth : c.minHeight);
    int width = vertical_ ? crossSize : mainSize, height = vertical_ ? mainSize : crossSize;
    return s.layout(width, height, [&](layout::PlacementScope& place) {
        // Adds the leading padding back, turning item offsets into positions within the list's own
        // box.
        std::map<int, int> shownAt;
        for (const LazyListItemInfo& item : visible)
            shownAt[item.index] = item.offset + before;
        for (auto& [index, item] : measured) {
            auto it = shownAt.find(index);
            // Composed items outside the viewport wait just past its end (clipped).
            int main = it == shownAt.end() ? mainSize : it->second;
            for (layout::Placeable* p : item.placeables)
                place.place(*p, vertical_ ? crossStart : main, vertical_ ? main : crossStart);
        }
    });
}

// Builds the item list and a fresh policy, then composes only the items in the core's window.
// Measure may move that window, which brings this function round again with the new range.
void lazyList(Orientation orientation, const layout::Modifier& modifier, const LazyListOptions& options,
              const std::function<void(LazyListScope&)>& content, const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    LazyListState state = options.state ? *options.state : rememberLazyListState();
    LazyListScope scope;
    content(scope);
    auto items = std::make_shared<const LazyListItems>(std::move(scope).build());
    const auto& core = state.core();
    core->vertical = orientation == Orientation::VERTICAL;
    auto policy = std::make_shared<LazyListPolicy>(core, items, orientation, options.contentPadding, options.spacing,
                                                   runtime::currentComposer().effectScope());
    // Read with value() so that this composition depends on the window; with peek(), the write in
    // measure would not cause the missing items to be composed.
    std::pair<int, int> window = core->window.value();
    auto semantics = [core, items](layout::SemanticsConfiguration& c) {
        c.scrollToIndex = [core, count = items->count()](int index) {
            if (index < 0 || index >= count)
                return false;
            core->request(index, 0);
            return true;
        };
        c.indexForKey = [items](const AnyKey& key) {
            // Searches the whole list, not only the composed window, so items far off can be found
            // too; with repeated keys the first index is returned.
            for (int index = 0; index < items->count(); ++index)
                if (items->keyAt(index) == key)
                    return index;
            return -1;
        };
    };
    // The closing clip is what hides composed items that measure parks at the viewport's end.
    layout::Modifier chain =
        modifier.semantics(std::move(semantics))
            .then(scroll::scrollable(core, orientation,
                                     {.enabled = options.userScrollEnabled,
                                      .interactionSource = core->interactions,
                                      .fling = options.fling}))
            .then(scroll::scrollContainer(core, orientation))
            .then(input::focusGroup(orientation == Orientation::VERTICAL ? input::FocusGroupAxis::VERTICAL
                                                                         : input::FocusGroupAxis::HORIZONTAL))
            .clip();
    layout::Layout(chain, policy, [&] {
        // The window may date from a longer list. With a window of 5 to 9 and 3 items left, last
        // is 2 and nothing is composed; measure then clamps first and writes a window that fits.
        int last = std::min(window.second, items->count() - 1);
        std::unordered_set<AnyKey, detail::AnyKeyHash> keys;
        for (int index = std::max(0, window.first); index <= last; ++index) {
            AnyKey key = items->keyAt(index);
            if (!keys.insert(key).second) {
                if (FAIL_ON_DUPLICATE_KEY)
                    throw platform::errors::StateError("A key was used twice in one list; keys must be unique");
                platform::log::processLog().warn("A lazy list dropped item " + std::to_string(index) +
                                                 ": its key was used twice in one list; keys must be unique");
                policy->dropped.insert(index);
                continue;
            }
            // Counting emitted children before and after the item composes gives its range without
            // the item having to report anything.
            size_t start = layout::detail::emittedChildCount();
            {
                // The key is part of the group's identity, so an item's remembered state follows
                // it when its index changes.
                runtime::detail::GroupScope item(site, key);
                items->compose(index, LazyItemScope(core, key));
            }
            policy->composed.push_back({index, start, layout::detail::emittedChildCount() - start});
        }
    });
}

}  // namespace

// Scrolls along the height, so it must be given a bounded one, or measuring throws.
void LazyColumn(const layout::Modifier& modifier, const LazyListOptions& options,
                const std::function<void(LazyListScope&)>& content, const runtime::Site& site) {
    lazyList(Orientation::VERTICAL, modifier, options, content, site);
}

// Needs a bounded width in the same way; its items are measured with unlimited width.
void LazyRow(const layout::Modifier& modifier, const LazyListOptions& options,
             const std::function<void(LazyListScope&)>& content, const runtime::Site& site) {
    lazyList(Orientation::HORIZONTAL, modifier, options, content, site);
}

}  // namespace orv::ui::lazy
