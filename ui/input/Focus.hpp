#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/input/Interaction.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/input/TextInputService.hpp"
#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::input {

class FocusManager;

// One focusable element while it is in the composition: whether it is focused (observable), and what it reports
// focus changes and text input to. Made by focusable(); requesters and observers of its chain bind to it.
// Thread affinity: main thread only.
class FocusTarget : public std::enable_shared_from_this<FocusTarget> {
  public:
    bool isFocused() const { return focused_.value(); }
    bool peekFocused() const { return focused_.peek(); }
    bool enabled() const { return enabled_; }
    // Asks the window's focus manager for the focus; false when disabled or out of the composition.
    bool requestFocus();
    // Where the element was last laid out (scene pixels).
    const unit::IntRect& boundsInRoot() const { return bounds_; }
    FocusManager* manager() const { return manager_; }
    // Scrolls the scrolling containers around the element (as of its last layout), innermost first, by the least
    // that shows it and half its size past it on the side it was reached from (`forward`: below and right of it),
    // so the next element that way shows too (a lazy list composes it); the next layout applies it. For the
    // keyboard's moves, which may reach a half-shown element.
    void bringIntoView(bool forward) const;
    // Whether it lies in a scrolling container (as of its last layout), which can bring it into view.
    bool inScrollingContainer() const { return !containers_.empty(); }

    // Set by the element that owns the target: a text field takes the platform's text input while focused and
    // receives it here.
    std::function<void(const TextInputEvent&)> onTextInput;

  private:
    friend class FocusManager;
    friend class FocusTargetElement;
    friend class FocusObserverElement;
    friend class FocusTargetSlot;
    friend std::shared_ptr<FocusTarget> rememberFocusTarget(const runtime::Site&);
    friend layout::Modifier focusable(const std::shared_ptr<FocusTarget>&, bool,
                                      std::optional<MutableInteractionSource>);
    void setFocused(bool focused);

    runtime::MutableState<bool> focused_{false};
    bool enabled_ = true;
    bool inComposition_ = true;
    std::optional<MutableInteractionSource> source_;
    std::vector<std::function<void(bool)>> observers_;
    FocusManager* manager_ = nullptr;
    unit::IntRect bounds_{};
    // Outermost first.
    std::vector<std::weak_ptr<layout::ScrollingContainerState>> containers_;
};

// The one focused element of a window. Focus moves on requests; the focused element leaving the composition, a
// disabled one or clearFocus() leave none focused. While a target with text input is focused the platform's text
// input runs. Thread affinity: main thread only.
class FocusManager {
  public:
    explicit FocusManager(TextInputService* textInput = nullptr) : textInput_(textInput) {}
    ~FocusManager();
    FocusManager(const FocusManager&) = delete;
    FocusManager& operator=(const FocusManager&) = delete;

    // Focuses `target` (unfocusing the one before); false when it is disabled or has left the composition.
    bool requestFocus(const std::shared_ptr<FocusTarget>& target);
    // Leaves nothing focused. Nothing here holds on to the focus, so `force` changes nothing yet; it is kept for
    // callers that mean "even if the element would keep it".
    void clearFocus(bool force = false);
    const std::shared_ptr<FocusTarget>& focused() const { return focused_; }
    TextInputService* textInputService() const { return textInput_; }
    // A target leaving the composition gives up the focus.
    void release(FocusTarget& target);
    // The window losing the keyboard to another one (a file chooser over it) and getting it back: the element
    // focused when it went has the focus again when it comes back, unless another took it meanwhile or it left.
    void windowFocusChanged(bool focused);

  private:
    void moveTo(std::shared_ptr<FocusTarget> next);

    TextInputService* textInput_;
    std::shared_ptr<FocusTarget> focused_;
    // What had the focus when the window last lost the keyboard.
    std::weak_ptr<FocusTarget> beforeAway_;
    bool inputStarted_ = false;
};

inline const runtime::CompositionLocal<FocusManager*> LocalFocusManager =
    runtime::compositionLocalWithError<FocusManager*>("No focus manager is provided to this composition");

namespace detail {
// The value provided for `local` around the current composition, none when nothing is (no default, no error):
// for elements that also work in a scene without a keyboard (a benchmark's).
template <typename T>
std::optional<T> providedValue(const runtime::CompositionLocal<T>& local) {
    const auto* value = runtime::currentComposer().findLocal(&local);
    if (!value)
        return std::nullopt;
    return *static_cast<const T*>(value->get());
}
}  // namespace detail

// What marks the focused clickable: drawn over its content, at its size, painting nothing outside it (what it
// would paint there is left out of the damage and stays on screen). The design system provides its own; the
// default outlines the element one pixel wide.
using FocusMark = std::function<void(layout::DrawScope&)>;
inline const runtime::CompositionLocal<FocusMark> LocalFocusMark = runtime::staticCompositionLocalOf<FocusMark>([] {
    return FocusMark([](layout::DrawScope& scope) {
        const auto size = scope.size();
        const auto color = graphics::Color::rgba(0, 0, 0, 255);
        scope.drawRect(color, {0, 0, size.width, 1});
        scope.drawRect(color, {0, size.height - 1, size.width, size.height});
        scope.drawRect(color, {0, 0, 1, size.height});
        scope.drawRect(color, {size.width - 1, 0, size.width, size.height});
    });
});

// A handle to ask for the focus of the focusable element it is attached to (focusRequester(r) before
// focusable() in one chain). It binds when that chain is composed, so an effect of the same composition can use
// it. A handle: copies share one binding.
class FocusRequester {
  public:
    FocusRequester();
    // Focuses the bound element; false (and logged) when the requester is bound to none, false when that element is
    // disabled or has left.
    bool requestFocus() const;
    // Unfocuses the bound element if it has the focus; false when it had not.
    bool freeFocus() const;
    bool operator==(const FocusRequester& other) const { return impl_ == other.impl_; }

  private:
    friend class FocusRequesterElement;
    struct Impl {
        std::weak_ptr<FocusTarget> target;
    };
    std::shared_ptr<Impl> impl_;
};

// The chain element of a focusable: which target the node carries.
class FocusTargetElement final : public layout::AttachedElement {
  public:
    explicit FocusTargetElement(std::shared_ptr<FocusTarget> target) : target(std::move(target)) {}
    void attach(std::shared_ptr<layout::ElementState>& state, const layout::AttachContext& context) const override;
    std::shared_ptr<FocusTarget> target;
};

// Makes the element focusable: it takes the focus when asked (a requester, a click of the component) while
// `enabled`; disabling it takes the focus away. The interaction source gets FOCUS and UNFOCUS. Call it while
// composing: it remembers its target at the call site.
layout::Modifier focusable(bool enabled = true, std::optional<MutableInteractionSource> interactionSource = {},
                           const runtime::Site& site = runtime::Site::current());
// The target of a component that works with it itself (a text field), kept while this call site is composed; it
// gives up the focus when the call site leaves the composition.
std::shared_ptr<FocusTarget> rememberFocusTarget(const runtime::Site& site = runtime::Site::current());
// focusable() over a remembered target.
layout::Modifier focusable(const std::shared_ptr<FocusTarget>& target, bool enabled,
                           std::optional<MutableInteractionSource> interactionSource);
// Binds `requester` to the first focusable after it in the chain.
layout::Modifier focusRequester(FocusRequester requester);
// Calls `onChanged` with the new state when the first focusable after it in the chain gains or loses the focus.
layout::Modifier onFocusChanged(std::function<void(bool focused)> onChanged);

// Observable: whether the source's element has the focus.
runtime::State<bool> collectIsFocusedAsState(const MutableInteractionSource& source);

}  // namespace orv::ui::input
