// Popup: the anchor is the node being composed at the call site; the layer's policy finds its window bounds on
// every layout pass (the layer is measured after the main content is placed), so the popup follows it. A focusable
// popup's layer has a transparent catcher over the whole window below its content; another popup's has a watcher
// there that sees presses without taking them.
#include "ui/overlay/Popup.hpp"

#include <algorithm>

#include "ui/input/BackHandler.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/input/TapGestureDetector.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/LayerHost.hpp"
#include "ui/overlay/OverlayLayer.hpp"

namespace orv::ui::overlay {

namespace {
struct Latest {
    std::function<void()> onDismissRequest;
    PopupProperties properties;
};

int clampInto(int at, int size, int space) {
    return std::max(0, std::min(at, space - size));
}

// Sees every press outside the content first (the press goes on to what lies below) and asks for dismissal.
platform::concurrent::Task<void> watchPressesOutside(input::PointerInputScope scope, std::shared_ptr<Latest> latest) {
    for (;;) {
        input::PointerEvent event = co_await scope.awaitPointerEvent(input::PointerEventPass::INITIAL);
        bool pressed = std::any_of(event.changes.begin(), event.changes.end(),
                                   [](const input::PointerInputChange& c) { return c.changedToDownIgnoreConsumed(); });
        if (pressed && latest->properties.dismissOnClickOutside && latest->onDismissRequest)
            latest->onDismissRequest();
    }
}
}  // namespace

void Popup(layout::Alignment alignment, unit::IntOffset offset, std::function<void()> onDismissRequest,
           const PopupProperties& properties, const layout::Content& content, const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    auto& latest = runtime::remember([] { return std::make_shared<Latest>(); });
    latest->onDismissRequest = std::move(onDismissRequest);
    latest->properties = properties;
    input::BackHandler(
        properties.focusable,
        [latest] {
            if (latest->properties.dismissOnBackPress && latest->onDismissRequest)
                latest->onDismissRequest();
        },
        input::BackLayer::POPUP);

    const layout::LayoutNode* anchor = layout::detail::currentParentNode();
    layout::LayerHost* host = layout::LocalLayerHost.current();
    // Outside a focusable popup a catcher takes presses; outside another one it only watches for them.
    bool catcher = properties.focusable || properties.dismissOnClickOutside;
    auto policy = layout::measurePolicyOf(
        [=](layout::MeasureScope& scope, std::span<layout::Measurable* const> children, const unit::Constraints& c) {
            unit::IntRect bounds{};
            if (auto found = anchor ? host->boundsInWindow(*anchor) : std::nullopt)
                bounds = *found;
            layout::Placeable* outside = nullptr;
            if (catcher)
                outside = &children[0]->measure({c.maxWidth, c.maxWidth, c.maxHeight, c.maxHeight});
            auto& body = children.back()->measure({0, c.maxWidth, 0, c.maxHeight});
            int x = bounds.left + alignment.horizontal().align(body.width(), bounds.right - bounds.left) + offset.x;
            int y = bounds.top + alignment.vertical().align(body.height(), bounds.bottom - bounds.top) + offset.y;
            return scope.layout(c.maxWidth, c.maxHeight, [&](layout::PlacementScope& at) {
                if (outside)
                    at.place(*outside, 0, 0);
                at.place(body, clampInto(x, body.width(), c.maxWidth), clampInto(y, body.height(), c.maxHeight));
            });
        });
    OverlayLayer(
        std::move(policy),
        [&] {
            if (properties.focusable) {
                auto outside = input::pointerInput(0, [latest](input::PointerInputScope scope) {
                    return input::detectTapGestures(
                        scope, input::TapCallbacks{.onPress = [latest](input::Offset) {
                            if (latest->properties.dismissOnClickOutside && latest->onDismissRequest)
                                latest->onDismissRequest();
                        }});
                });
                layout::Box(outside);
            } else if (catcher) {
                layout::Box(input::seeThroughPointerInput(
                    0, [latest](input::PointerInputScope scope) { return watchPressesOutside(scope, latest); }));
            }
            layout::Box(properties.focusable ? pointerSink().then(input::focusTrap()) : pointerSink(), content);
        },
        properties.focusable);
}

}  // namespace orv::ui::overlay
