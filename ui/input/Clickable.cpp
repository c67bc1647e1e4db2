// clickable and selectable: a semantics element (merged, click action, role, enabled, selected) and a pointer
// input running the tap detector. The gesture restarts when enabled or the interaction source changes, so
// disabling during a press cancels that press. The latest onClick reaches the running gesture as element data.
#include "ui/input/Clickable.hpp"

#include <tuple>

#include "ui/input/PointerInput.hpp"
#include "ui/input/TapGestureDetector.hpp"

namespace orv::ui::input {

using platform::concurrent::Task;

namespace {

struct ClickData {
    std::function<void()> onClick;
    std::optional<MutableInteractionSource> source;
};

// The press under way, shared by one gesture's callbacks.
struct OpenPress {
    std::optional<Interaction> press;
};

Task<void> clickGesture(PointerInputScope scope) {
    auto open = std::make_shared<OpenPress>();
    co_await detectTapGestures(
        scope, std::function<TapCallbacks()>([scope, open] {
            auto data = scope.data<ClickData>();
            auto end = [data, open](Interaction::Kind kind) {
                if (data->source && open->press) {
                    data->source->emit(Interaction{kind, open->press->pressId, open->press->pressPosition});
                }
                open->press.reset();
            };
            return TapCallbacks{
                .onPress =
                    [data, open](Offset at) {
                        if (!data->source)
                            return;
                        open->press = Interaction{Interaction::Kind::PRESS, data->source->nextPressId(), at};
                        data->source->emit(*open->press);
                    },
                .onTap =
                    [data, end](Offset) {
                        end(Interaction::Kind::RELEASE);
                        if (data->onClick)
                            data->onClick();
                    },
                .onCancel = [end] { end(Interaction::Kind::CANCEL); },
            };
        }));
}

Task<void> noGesture(PointerInputScope) {
    co_return;
}

layout::Modifier clickableWith(std::optional<bool> selected, std::function<void()> onClick, ClickableOptions options) {
    bool enabled = options.enabled;
    auto semantics = [=](layout::SemanticsConfiguration& c) {
        c.mergeDescendants = true;
        if (options.role)
            c.role = options.role;
        if (selected)
            c.selected = selected;
        c.disabled = !enabled;
        c.onClickLabel = options.onClickLabel;
        if (enabled && onClick) {
            c.onClick = [onClick] {
                onClick();
                return true;
            };
        }
    };
    auto keys = std::make_tuple(enabled, options.interactionSource);
    auto data = std::make_shared<ClickData>(ClickData{std::move(onClick), options.interactionSource});
    GestureBlock block = enabled ? GestureBlock(clickGesture) : GestureBlock(noGesture);
    return layout::Modifier()
        .semantics(std::move(semantics))
        .then(pointerInput(keys, std::move(block), std::move(data)));
}

}  // namespace

layout::Modifier clickable(std::function<void()> onClick, ClickableOptions options) {
    return clickableWith(std::nullopt, std::move(onClick), std::move(options));
}

layout::Modifier selectable(bool selected, std::function<void()> onClick, ClickableOptions options) {
    return clickableWith(selected, std::move(onClick), std::move(options));
}

}  // namespace orv::ui::input
