// clickable and selectable: a semantics element (merged, click action, role, enabled, selected), a focus target
// with the activating keys and the focus mark, and a pointer input running the tap detector. The gesture restarts when
// enabled or the interaction source changes, so disabling during a press cancels that press. The latest onClick reaches
// the running gesture as element data.
#include "ui/input/Clickable.hpp"

#include <tuple>

#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/input/TapGestureDetector.hpp"

namespace orv::ui::input {

using platform::concurrent::Task;

namespace {

struct ClickData {
    std::function<void()> onClick;
    std::optional<MutableInteractionSource> source;
    std::shared_ptr<FocusTarget> target;
};

// A press ends the keyboard's stay on another clickable (its mark would stay where the user no longer is, and
// Enter would click it again); a text field keeps its focus.
void leaveOtherClickable(const FocusTarget& pressed) {
    FocusManager* manager = pressed.manager();
    if (manager && manager->focused() && manager->focused().get() != &pressed && !manager->focused()->onTextInput)
        manager->clearFocus();
}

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
                        if (data->target)
                            leaveOtherClickable(*data->target);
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

// Draws the mark over the content while the target has the focus (a state read while drawing, so a focus change
// redraws it alone). Made again by every composition: one for the same target acts alike, so composing a
// clickable again from the same values damages nothing. The mark itself is left out of that: it is the theme's,
// and a theme that changes it changes the colours around it too.
class FocusMarkElement final : public layout::DrawModifierElement {
  public:
    FocusMarkElement(std::shared_ptr<FocusTarget> target, FocusMark mark)
        : target_(std::move(target)), mark_(std::move(mark)) {}
    void draw(layout::ContentDrawScope& scope) const override {
        scope.drawContent();
        if (target_->isFocused() && mark_)
            mark_(scope);
    }
    // A mark is drawn at the element's size (LocalFocusMark's terms), so a focus change damages no more than the
    // element, and a frame that redraws something else elsewhere need not draw this element.
    bool paintsWithinBounds() const override { return true; }

  protected:
    bool actsLike(const ModifierElement& other) const override {
        auto* mark = dynamic_cast<const FocusMarkElement*>(&other);
        return mark && mark->target_ == target_;
    }

  private:
    std::shared_ptr<FocusTarget> target_;
    FocusMark mark_;
};

bool activates(const KeyEvent& event) {
    const KeyboardModifiers& m = event.modifiers;
    return (event.key == Key::ENTER || event.key == Key::NUMPAD_ENTER) && !m.ctrl && !m.alt && !m.meta;
}

layout::Modifier clickableWith(std::optional<bool> selected, std::function<void()> onClick, ClickableOptions options,
                               const runtime::Site& site) {
    bool enabled = options.enabled;
    auto target = rememberFocusTarget(site);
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
    auto data = std::make_shared<ClickData>(ClickData{std::move(onClick), options.interactionSource, target});
    GestureBlock block = enabled ? GestureBlock(clickGesture) : GestureBlock(noGesture);
    // The key's press clicks; its release is taken too, so it reaches nothing a click opens.
    auto onKey = [data, enabled](const KeyEvent& event) {
        if (!enabled || !activates(event))
            return false;
        if (event.isDown() && !event.repeat && data->onClick)
            data->onClick();
        return true;
    };
    return layout::Modifier()
        .semantics(std::move(semantics))
        .then(focusable(target, enabled, options.interactionSource))
        .then(onKeyEvent(std::move(onKey)))
        .then(focusMark(target))
        .then(pointerInput(keys, std::move(block), std::move(data)));
}

}  // namespace

layout::Modifier focusMark(std::shared_ptr<FocusTarget> target) {
    return layout::Modifier().then(
        std::make_shared<const FocusMarkElement>(std::move(target), LocalFocusMark.current()));
}

layout::Modifier clickable(std::function<void()> onClick, ClickableOptions options, const runtime::Site& site) {
    return clickableWith(std::nullopt, std::move(onClick), std::move(options), site);
}

layout::Modifier selectable(bool selected, std::function<void()> onClick, ClickableOptions options,
                            const runtime::Site& site) {
    return clickableWith(selected, std::move(onClick), std::move(options), site);
}

}  // namespace orv::ui::input
