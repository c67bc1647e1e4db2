// The fast scroller: the thumb is painted after the content in the outer box's drawing, from state read while
// drawing (the list's layout, the drag), so neither scrolling nor dragging recomposes anything; the bubble is
// composed only while a label shows and placed from the drag's fraction while laying out.
#include "design/component/OrvelFastScroller.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PointerChanges.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using platform::concurrent::CancelledError;
using platform::concurrent::Task;
using ui::layout::Modifier;
using ui::lazy::LazyListLayoutInfo;
using ui::lazy::LazyListState;
using ui::runtime::MutableState;
using ui::unit::Dp;
using ui::unit::roundHalfUp;

namespace {

constexpr ui::layout::PaddingValues LABEL_PADDING{Dp{10.f}, Dp{4.f}, Dp{10.f}, Dp{4.f}};

// What the gesture, the drawing and the bubble share.
struct Scroller {
    MutableState<bool> dragging{false};
    MutableState<float> dragFraction{0.f};
    MutableState<std::optional<std::string>> labelText{std::nullopt};
    MutableState<int> trackHeight{0};
    MutableState<int> labelHeight{0};
};

using Label = std::function<std::optional<std::string>(int)>;

// What a running gesture reads anew at each use: the latest gutter width and callbacks.
struct GestureData {
    Dp gutterWidth;
    MutableState<std::function<void()>> onDragStart;
    MutableState<Label> label;
};

void drawThumb(ui::layout::DrawScope& scope, const theme::OrvelColors& colors, Dp gutterWidth, float fraction,
               bool dragging) {
    const ui::unit::Density& density = scope.density();
    const int width = scope.size().width;
    const int height = scope.size().height;
    const float gutter = density.toPx(gutterWidth).value;
    const int bar = roundHalfUp(std::min(gutter, density.toPx(BarMaxWidth).value));
    const int thumb = scope.roundToPx(ThumbLength);
    const int x = roundHalfUp(static_cast<float>(width) - gutter + (gutter - static_cast<float>(bar)) / 2.f);
    const int y = roundHalfUp(fraction * static_cast<float>(height - thumb));
    scope.drawRect(dragging ? colors.accent : colors.textDim, {x, y, x + bar, y + thumb});
    const int d = std::max(1, scope.roundToPx(GripThickness));
    const int mid = roundHalfUp(static_cast<float>(thumb - d) / 2.f);
    for (int top : {y + mid - 2 * d, y + mid, y + mid + 2 * d})
        scope.drawRect(colors.surface, {x + d, top, x + bar - d, top + d});
}

// One touch: ignored unless it lands on the thumb in the touch zone; then the thumb follows it.
Task<void> oneTouch(ui::input::PointerInputScope scope, LazyListState list, Scroller scroller, bool expandedTouch) {
    const ui::input::PointerInputChange down = co_await ui::input::awaitFirstDown(
        scope, ui::input::RequireUnconsumed::NO, ui::input::PointerEventPass::INITIAL);
    const auto data = scope.data<GestureData>();
    const ui::unit::Density density = scope.density();
    const float touch = density.toPx(MinTouchSize).value;
    const auto info = list.layoutInfo();
    if (!isLong(*info, touch))
        co_return;
    const float width = static_cast<float>(scope.size().width);
    const float thumb = density.toPx(ThumbLength).value;
    const float travel = static_cast<float>(scope.size().height) - thumb;
    if (travel <= 0.f)
        co_return;
    const float gutter = density.toPx(data->gutterWidth).value;
    const float slack = std::max(0.f, touch - thumb);
    const float thumbTop = travel * scrollFraction(*info, !list.canScrollBackward(), !list.canScrollForward());
    const ui::input::Offset at = down.position;
    if (at.x < width - (expandedTouch ? touch : gutter) || at.y < thumbTop - slack / 2.f ||
        at.y > thumbTop + thumb + slack / 2.f)
        co_return;

    const float grab = std::clamp(at.y - thumbTop, 0.f, thumb);
    int lastIndex = -1;
    auto moveTo = [&](float y) {
        const float f = std::clamp((y - grab) / travel, 0.f, 1.f);
        scroller.dragFraction.setValue(f);
        const auto now = list.layoutInfo();
        const int count = now->totalItemsCount;
        const float span = static_cast<float>(count) - itemsInViewport(*now);
        const int target = std::clamp(roundHalfUp(f * span), 0, std::max(count - 1, 0));
        if (target == lastIndex)
            return;
        lastIndex = target;
        list.requestScrollToItem(target, 0);
        const Label label = scope.data<GestureData>()->label.peek();
        scroller.labelText.setValue(label ? label(target) : std::nullopt);
    };
    auto take = [&](float y) {
        scroller.dragging.setValue(true);
        if (const auto onDragStart = scope.data<GestureData>()->onDragStart.peek())
            onDragStart();
        moveTo(y);
    };
    auto finish = [&] {
        scroller.dragging.setValue(false);
        scroller.labelText.setValue(std::nullopt);
    };
    try {
        const float slop = density.toPx(scope.viewConfiguration().touchSlop).value;
        if (at.x >= width - gutter) {
            down.consume();
            take(at.y);
        }
        for (;;) {
            const ui::input::PointerEvent event =
                co_await scope.awaitPointerEvent(ui::input::PointerEventPass::INITIAL);
            const ui::input::PointerInputChange* change = changeOf(event, down.id);
            if (!change)
                break;
            if (!change->pressed) {
                if (scroller.dragging.peek())
                    change->consume();
                break;
            }
            if (scroller.dragging.peek()) {
                change->consume();
                moveTo(change->position.y);
                continue;
            }
            const float dx = std::abs(change->position.x - at.x);
            const float dy = std::abs(change->position.y - at.y);
            if (dy > slop && dy > dx) {
                change->consume();
                take(change->position.y);
            } else if (dx > slop) {
                break;
            }
        }
    } catch (const CancelledError&) {
        finish();
        throw;
    }
    finish();
}

// The bubble beside the thumb, centred on it and kept inside the box.
void LabelBubble(const std::string& text, Scroller scroller, Dp gutterWidth) {
    const int gap = ui::layout::LocalDensity.current().roundToPx(Dp{gutterWidth.value + LabelGap.value});
    const Modifier bubble =
        Modifier()
            .align(ui::layout::Alignment::TOP_END)
            .onSizeChanged([scroller](ui::unit::IntSize size) { scroller.labelHeight.setValue(size.height); })
            .offset([scroller, gap](const ui::unit::Density& density) {
                const float thumb = density.toPx(ThumbLength).value;
                const int track = scroller.trackHeight.value();
                const int height = scroller.labelHeight.value();
                const int y = roundHalfUp(scroller.dragFraction.value() * (static_cast<float>(track) - thumb) +
                                          thumb / 2.f - static_cast<float>(height) / 2.f);
                return ui::unit::IntOffset{-gap, std::clamp(y, 0, std::max(track - height, 0))};
            })
            .testTag("fast-scroller-label")
            .sizeIn(Dp{NAN}, Dp{NAN}, LabelMaxWidth, Dp{NAN});
    OrvelWindow(bubble, {.padding = LABEL_PADDING}, [&] {
        OrvelText(text,
                  Modifier()
                      .sizeIn(LabelMinWidth, Dp{NAN}, Dp{NAN}, Dp{NAN})
                      .align(ui::layout::HorizontalAlignment::CENTER_HORIZONTALLY),
                  {.style = theme::OrvelTheme::typography().heading,
                   .maxLines = 1,
                   .textAlign = ui::text::TextAlign::CENTER});
    });
}

}  // namespace

bool isLong(const LazyListLayoutInfo& info, float itemSize) {
    const float viewport = static_cast<float>(info.viewportEndOffset - info.viewportStartOffset);
    return static_cast<float>(info.totalItemsCount) * itemSize > 4.f * viewport;
}

float itemsInViewport(const LazyListLayoutInfo& info) {
    float shown = 0.f;
    for (const auto& item : info.visibleItemsInfo) {
        if (item.size < 1)
            continue;
        const int start = std::max(item.offset, info.viewportStartOffset);
        const int end = std::min(item.offset + item.size, info.viewportEndOffset);
        if (start < end)
            shown += static_cast<float>(end - start) / static_cast<float>(item.size);
    }
    return shown;
}

float scrollFraction(const LazyListLayoutInfo& info, bool atTop, bool atEnd) {
    if (atTop)
        return 0.f;
    if (atEnd)
        return 1.f;
    if (info.visibleItemsInfo.empty())
        return 0.f;
    const auto& first = info.visibleItemsInfo.front();
    const float hidden =
        first.size < 1
            ? 0.f
            : std::clamp(static_cast<float>(info.viewportStartOffset - first.offset) / static_cast<float>(first.size),
                         0.f, 1.f);
    const float span = static_cast<float>(info.totalItemsCount) - itemsInViewport(info);
    if (span <= 0.f)
        return 0.f;
    return std::clamp((static_cast<float>(first.index) + hidden) / span, 0.f, 1.f);
}

void OrvelFastScroller(const LazyListState& state, const Modifier& modifier, const OrvelFastScrollerOptions& options,
                       const ui::layout::Content& content, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const theme::OrvelColors colors = theme::OrvelTheme::colors();
        const Scroller scroller = ui::runtime::remember([] { return Scroller{}; });
        auto onDragStart = ui::runtime::rememberUpdatedState(options.onDragStart);
        auto label = ui::runtime::rememberUpdatedState(options.label);
        const Dp gutter = options.gutterWidth;
        const bool expanded = options.expandedTouch;

        auto gesture = [state, scroller, expanded](ui::input::PointerInputScope scope) {
            return ui::input::awaitEachGesture(scope, [state, scroller, expanded](ui::input::PointerInputScope s) {
                return oneTouch(s, state, scroller, expanded);
            });
        };
        auto draw = [state, scroller, colors, gutter](ui::layout::ContentDrawScope& scope) {
            scope.drawContent();
            const auto info = state.layoutInfo();
            if (!isLong(*info, scope.density().toPx(MinTouchSize).value))
                return;
            const bool dragging = scroller.dragging.value();
            const float fraction = dragging
                                       ? scroller.dragFraction.value()
                                       : scrollFraction(*info, !state.canScrollBackward(), !state.canScrollForward());
            drawThumb(scope, colors, gutter, fraction, dragging);
        };
        const Modifier outer =
            modifier.testTag("fast-scroller")
                .onSizeChanged([scroller](ui::unit::IntSize size) { scroller.trackHeight.setValue(size.height); })
                .then(ui::input::pointerInput(
                    std::tuple(state, expanded), gesture,
                    std::make_shared<const GestureData>(GestureData{gutter, onDragStart, label})))
                .drawWithContent(draw);
        ui::layout::Box(outer, [&] {
            ui::layout::Box(Modifier().padding(Dp{0}, Dp{0}, gutter, Dp{0}), content);
            // Its own restart scope: a new label composes the bubble alone, never the list.
            ui::runtime::restartableGroup(ui::runtime::Site::current(), [scroller, gutter] {
                if (const auto text = scroller.labelText.value())
                    LabelBubble(*text, scroller, gutter);
            });
        });
    });
}

}  // namespace orv::design::component
