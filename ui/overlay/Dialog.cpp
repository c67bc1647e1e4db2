// Dialog: a layer of two children, the scrim (the whole window, catching outside presses) and the content (bounded
// by the margins, centred). The gestures and the back handler read the latest callbacks through a remembered
// holder, so they need not restart when the caller recomposes.
#include "ui/overlay/Dialog.hpp"

#include <algorithm>

#include "ui/input/BackHandler.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/input/TapGestureDetector.hpp"
#include "ui/layout/Box.hpp"
#include "ui/overlay/OverlayLayer.hpp"

namespace orv::ui::overlay {

namespace {
constexpr unit::Dp WINDOW_MARGIN{24.f};

struct Latest {
    std::function<void()> onDismissRequest;
    DialogProperties properties;
};
}  // namespace

void Dialog(std::function<void()> onDismissRequest, const DialogProperties& properties, const layout::Content& content,
            const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    auto& latest = runtime::remember([] { return std::make_shared<Latest>(); });
    latest->onDismissRequest = std::move(onDismissRequest);
    latest->properties = properties;
    // Enabled even when back may not dismiss: the press must not reach the screen below.
    input::BackHandler(
        true,
        [latest] {
            if (latest->properties.dismissOnBackPress && latest->onDismissRequest)
                latest->onDismissRequest();
        },
        input::BackLayer::DIALOG);

    bool bounded = properties.usePlatformDefaultWidth;
    auto policy = layout::measurePolicyOf([bounded](layout::MeasureScope& scope,
                                                    std::span<layout::Measurable* const> children,
                                                    const unit::Constraints& c) {
        int margin = bounded ? scope.roundToPx(WINDOW_MARGIN) : 0;
        auto& scrim = children[0]->measure({c.maxWidth, c.maxWidth, c.maxHeight, c.maxHeight});
        auto& body =
            children[1]->measure({0, std::max(0, c.maxWidth - 2 * margin), 0, std::max(0, c.maxHeight - 2 * margin)});
        return scope.layout(c.maxWidth, c.maxHeight, [&](layout::PlacementScope& at) {
            at.place(scrim, 0, 0);
            at.place(body, (c.maxWidth - body.width()) / 2, (c.maxHeight - body.height()) / 2);
        });
    });
    OverlayLayer(
        std::move(policy),
        [&] {
            auto outside = input::pointerInput(0, [latest](input::PointerInputScope scope) {
                return input::detectTapGestures(
                    scope, input::TapCallbacks{.onPress = [latest](input::Offset) {
                        if (latest->properties.dismissOnClickOutside && latest->onDismissRequest)
                            latest->onDismissRequest();
                    }});
            });
            layout::Box(layout::Modifier().background(properties.scrimColor).then(outside));
            layout::Box(pointerSink().then(input::focusTrap()), content);
        },
        true);
}

}  // namespace orv::ui::overlay
