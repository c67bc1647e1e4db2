// Drag to reorder. Positions are those of the list's layout information: item offsets along the list, the
// viewport's start and end. The list container's top is the viewport's start, so a pointer's y in the container
// plus the viewport's start offset is a position among the items (the same number without content padding).
#include "design/component/OrvelReorder.hpp"

#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

#include "design/component/PointerChanges.hpp"
#include "platform/concurrent/CollectLatest.hpp"
#include "ui/input/HapticFeedback.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SnapshotFlow.hpp"

namespace orv::design::component {

using platform::concurrent::Task;
using ui::lazy::LazyListItemInfo;
using ui::lazy::LazyListLayoutInfo;
using ui::lazy::LazyListState;
using ui::runtime::AnyKey;
using ui::runtime::MutableState;

struct OrvelReorderState::Data {
    explicit Data(LazyListState list) : listState(std::move(list)) {}
    LazyListState listState;
    MutableState<std::optional<AnyKey>> draggingKey{std::nullopt};
    std::function<void(int, int)> onMove = [](int, int) {};
    std::function<void(const AnyKey&)> onDrop = [](const AnyKey&) {};
    std::function<void()> onPick = [] {};
    MutableState<float> dragOffset{0.f};
    // The layout current at the last move of this drag: the next move waits for another one.
    std::shared_ptr<const LazyListLayoutInfo> lastLayout;
    int startOffset = 0;
};

OrvelReorderState::OrvelReorderState(LazyListState listState) : data_(std::make_shared<Data>(std::move(listState))) {}

const LazyListState& OrvelReorderState::listState() const {
    return data_->listState;
}

std::optional<AnyKey> OrvelReorderState::draggingKey() const {
    return data_->draggingKey.value();
}

float OrvelReorderState::dragOffset() const {
    return data_->dragOffset.value();
}

int OrvelReorderState::startOffset() const {
    return data_->startOffset;
}

std::optional<LazyListItemInfo> OrvelReorderState::movingItem() const {
    const std::optional<AnyKey>& key = data_->draggingKey.value();
    if (!key)
        return std::nullopt;
    const auto info = data_->listState.layoutInfo();
    for (const LazyListItemInfo& item : info->visibleItemsInfo) {
        if (item.key == *key)
            return item;
    }
    return std::nullopt;
}

void OrvelReorderState::makeWay() {
    const std::optional<LazyListItemInfo> item = movingItem();
    if (!item)
        return;
    const std::shared_ptr<const LazyListLayoutInfo> layout = data_->listState.layoutInfo();
    if (layout == data_->lastLayout)
        return;
    const float centre =
        data_->dragOffset.peek() + static_cast<float>(data_->startOffset) + static_cast<float>(item->size) / 2.f;
    for (const LazyListItemInfo& other : layout->visibleItemsInfo) {
        if (other.key == item->key)
            continue;
        if (static_cast<float>(other.offset) > centre || centre >= static_cast<float>(other.offset + other.size))
            continue;
        const LazyListState& list = data_->listState;
        const int first = list.firstVisibleItemIndex();
        // The list follows its first row's key when rows move: moving that row keeps the position instead.
        if (item->index == first || other.index == first)
            list.requestScrollToItem(first, list.firstVisibleItemScrollOffset());
        data_->lastLayout = layout;
        data_->onMove(item->index, other.index);
        return;
    }
}

void OrvelReorderState::drop() {
    const std::optional<AnyKey> key = data_->draggingKey.peek();
    if (!key)
        return;
    data_->draggingKey.setValue(std::nullopt);
    data_->dragOffset.setValue(0.f);
    data_->lastLayout = nullptr;
    data_->onDrop(*key);
}

void OrvelReorderState::take(const LazyListItemInfo& row) {
    data_->startOffset = row.offset;
    data_->dragOffset.setValue(0.f);
    data_->lastLayout = nullptr;
    data_->draggingKey.setValue(row.key);
    data_->onPick();
}

void OrvelReorderState::setDragOffset(float dragOffset) {
    data_->dragOffset.setValue(dragOffset);
}

void OrvelReorderState::setCallbacks(std::function<void(int, int)> onMove, std::function<void(const AnyKey&)> onDrop,
                                     std::function<void()> onPick) {
    data_->onMove = std::move(onMove);
    data_->onDrop = std::move(onDrop);
    data_->onPick = std::move(onPick);
}

namespace {

// One frame's scroll of a held row: towards the edge zone it reaches into, faster the deeper it reaches; the list
// never scrolls past its ends.
void scrollAtEdges(const OrvelReorderState& state, float edge, float step) {
    const std::optional<LazyListItemInfo> item = state.movingItem();
    if (!item)
        return;
    const LazyListState& list = state.listState();
    const auto info = list.layoutInfo();
    const float top = static_cast<float>(state.startOffset()) + state.dragOffset();
    const float bottom = top + static_cast<float>(item->size);
    const float start = static_cast<float>(info->viewportStartOffset);
    const float end = static_cast<float>(info->viewportEndOffset);
    const float intoTop = start + edge - top;
    if (intoTop > 0.f && list.canScrollBackward()) {
        const float delta = -step * std::min(intoTop / edge, 1.f);
        if (delta != 0.f)
            list.scrollBy(delta);
        return;
    }
    const float intoBottom = bottom - (end - edge);
    if (intoBottom > 0.f && list.canScrollForward()) {
        const float delta = step * std::min(intoBottom / edge, 1.f);
        if (delta != 0.f)
            list.scrollBy(delta);
    }
}

Task<void> autoScroll(OrvelReorderState state, std::shared_ptr<ui::runtime::FrameClock> clock, float edge, float step) {
    // Each frame's swap is decided on the layout that already shows the scroll of the frame before.
    co_await clock->nextFrame();
    for (;;) {
        scrollAtEdges(state, edge, step);
        co_await clock->nextFrame();
        state.makeWay();
    }
}

Task<void> nothing() {
    co_return;
}

struct Handles {
    ui::unit::Dp width;
};

// One gesture: a down in the strip over a row takes it; the row then follows that pointer until it lifts.
Task<void> oneDrag(ui::input::PointerInputScope scope, OrvelReorderState state) {
    const ui::input::PointerInputChange down = co_await ui::input::awaitFirstDown(
        scope, ui::input::RequireUnconsumed::NO, ui::input::PointerEventPass::INITIAL);
    const float handlePx = scope.density().toPx(scope.data<Handles>()->width).value;
    if (down.position.x < static_cast<float>(scope.size().width) - handlePx)
        co_return;
    const auto info = state.listState().layoutInfo();
    const float y = down.position.y + static_cast<float>(info->viewportStartOffset);
    const auto row = std::find_if(info->visibleItemsInfo.begin(), info->visibleItemsInfo.end(), [y](const auto& item) {
        return static_cast<float>(item.offset) <= y && y < static_cast<float>(item.offset + item.size);
    });
    if (row == info->visibleItemsInfo.end())
        co_return;
    state.take(*row);
    down.consume();
    try {
        for (;;) {
            const ui::input::PointerEvent event =
                co_await scope.awaitPointerEvent(ui::input::PointerEventPass::INITIAL);
            const ui::input::PointerInputChange* change = changeOf(event, down.id);
            if (!change)
                break;
            if (!change->pressed) {
                change->consume();
                break;
            }
            const float dy = change->positionChange().y;
            change->consume();
            if (dy == 0.f)
                continue;
            const std::optional<LazyListItemInfo> item = state.movingItem();
            if (!item)
                continue;
            const auto now = state.listState().layoutInfo();
            const float half = static_cast<float>(item->size) / 2.f;
            const float lower = static_cast<float>(now->viewportStartOffset) - half;
            const float upper = std::max(lower, static_cast<float>(now->viewportEndOffset) - half);
            const float top =
                std::clamp(static_cast<float>(state.startOffset()) + state.dragOffset() + dy, lower, upper);
            state.setDragOffset(top - static_cast<float>(state.startOffset()));
            state.makeWay();
        }
    } catch (...) {
        state.drop();
        throw;
    }
    state.drop();
}

}  // namespace

OrvelReorderState rememberOrvelReorderState(const LazyListState& listState, std::function<void(int, int)> onMove,
                                            std::function<void(const AnyKey&)> onDrop, const ui::runtime::Site& site) {
    OrvelReorderState result{listState};
    ui::runtime::group(site, [&] {
        ui::input::HapticFeedback* haptics = ui::input::LocalHapticFeedback.current();
        const OrvelReorderState state =
            ui::runtime::remember(ui::runtime::Keys(listState), [&] { return OrvelReorderState(listState); });
        ui::runtime::SideEffect([state, onMove = std::move(onMove), onDrop = std::move(onDrop), haptics]() mutable {
            OrvelReorderState(state).setCallbacks(onMove, onDrop, [haptics] {
                haptics->performHapticFeedback(ui::input::HapticFeedbackType::LONG_PRESS);
            });
        });
        const ui::unit::Density density = ui::layout::LocalDensity.current();
        auto& composer = ui::runtime::currentComposer();
        platform::concurrent::Scope* effects = &composer.effectScope();
        std::shared_ptr<ui::runtime::FrameClock> clock = composer.frameClock();
        ui::runtime::DisposableEffect(std::tuple(state, density), [state, density, effects,
                                                                   clock](ui::runtime::DisposableEffectScope& scope) {
            const float edge = density.toPx(ScrollEdge).value;
            const float step = density.toPx(ScrollStep).value;
            auto dragging = ui::runtime::snapshotFlow([state] { return state.draggingKey().has_value(); });
            auto running = std::make_shared<platform::concurrent::Subscription>(
                platform::concurrent::collectLatest<bool>(dragging, *effects, [state, clock, edge, step](bool held) {
                    return held ? autoScroll(state, clock, edge, step) : nothing();
                }));
            return scope.onDispose([running] { running->unsubscribe(); });
        });
        result = state;
    });
    return result;
}

ui::layout::Modifier orvelReorderHandles(const ui::layout::Modifier& modifier, const OrvelReorderState& state,
                                         ui::unit::Dp handleWidth) {
    auto gesture = [state](ui::input::PointerInputScope scope) {
        return ui::input::awaitEachGesture(scope,
                                           [state](ui::input::PointerInputScope s) { return oneDrag(s, state); });
    };
    return modifier.then(
        ui::input::pointerInput(state, gesture, std::make_shared<const Handles>(Handles{handleWidth})));
}

}  // namespace orv::design::component
