// Focus: targets remembered by the composable that makes them, one focused target per manager, and the chain
// elements that tie requesters and observers to the first target after them when their node is emitted.
//
// A target's remembered slot tells the manager when the call site leaves the composition, so the focus never stays
// on an element that is gone. Observers are bound anew by every composition (focusable() forgets the last ones).
#include "ui/input/Focus.hpp"

#include "platform/errors/StateError.hpp"
#include "platform/log/ProcessLog.hpp"

namespace orv::ui::input {

void FocusTarget::setFocused(bool focused) {
    // The state changes first, so the interaction source's listeners and the observers already
    // read the new value.
    focused_.setValue(focused);
    if (source_)
        source_->emit(Interaction{focused ? Interaction::Kind::FOCUS : Interaction::Kind::UNFOCUS, 0, {}});
    // A copy is walked because an observer may cause changes to observers_, which would invalidate
    // the iteration.
    auto observers = observers_;
    for (const auto& observer : observers)
        observer(focused);
}

bool FocusTarget::requestFocus() {
    return manager_ && manager_->requestFocus(shared_from_this());
}

// The focused target can outlive the manager through its other owners, so its pointer back is
// cleared; it gets no unfocus notice.
FocusManager::~FocusManager() {
    if (focused_)
        focused_->manager_ = nullptr;
}

// Refuses a null or disabled target and one that has left the composition. Asking again for the
// target that already has the focus succeeds without a second round of notices.
bool FocusManager::requestFocus(const std::shared_ptr<FocusTarget>& target) {
    if (!target || !target->enabled_ || !target->inComposition_)
        return false;
    if (focused_ != target)
        moveTo(target);
    return true;
}

void FocusManager::clearFocus(bool force) {
    (void)force;
    moveTo(nullptr);
}

// Does nothing unless this very target has the focus, so an unfocused element can leave without
// disturbing the focused one.
void FocusManager::release(FocusTarget& target) {
    if (focused_.get() == &target)
        moveTo(nullptr);
}

void FocusManager::windowFocusChanged(bool focused) {
    if (!focused) {
        // The focus itself is not cleared while the window is away; this weak reference matters
        // only if something clears it in the meantime.
        beforeAway_ = focused_;
        return;
    }
    // The exchange empties the memory, so one return restores at most once. A focus taken
    // meanwhile wins, and requestFocus refuses a target that was disabled or removed while away.
    auto before = std::exchange(beforeAway_, {}).lock();
    if (before && !focused_)
        requestFocus(before);
}

// Every change of focus passes through here. The new target is stored before anyone is notified,
// and previous keeps the old one alive during its own callbacks, which run before the new
// target's.
void FocusManager::moveTo(std::shared_ptr<FocusTarget> next) {
    auto previous = std::exchange(focused_, std::move(next));
    if (previous)
        previous->setFocused(false);
    if (focused_)
        focused_->setFocused(true);
    bool wantsInput = focused_ && focused_->onTextInput;
    // Acts only on a change: going from one text field to another leaves input running, while
    // going from a text field to a button, or to nothing, stops it.
    if (textInput_ && wantsInput != inputStarted_) {
        inputStarted_ = wantsInput;
        if (wantsInput) {
            textInput_->startInput();
        } else {
            textInput_->stopInput();
        }
    }
}

// Copies of a requester share one Impl, so the copy held by a chain element sets the target that
// the caller's copy then finds.
FocusRequester::FocusRequester() : impl_(std::make_shared<Impl>()) {}

bool FocusRequester::requestFocus() const {
    // The reference is weak: a target that has since been destroyed takes the same path as one
    // never attached.
    auto target = impl_->target.lock();
    if (!target) {
        platform::log::processLog().warn(
            "A focus requester was asked for the focus before it was attached to a focusable element");
        return false;
    }
    return target->manager() && target->manager()->requestFocus(target);
}

bool FocusRequester::freeFocus() const {
    auto target = impl_->target.lock();
    // Gives up the focus only if this requester's own target holds it, so it cannot take it from
    // another element.
    if (!target || !target->manager() || target->manager()->focused() != target)
        return false;
    target->manager()->clearFocus();
    return true;
}

// The chain elements are attached elements (they ride along the node without measuring or drawing); the target's
// learns where it was laid out.
void FocusTargetElement::attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext& context) const {
    target->bounds_ = context.boundsInRoot;
    // Attaching can happen again for the same target, so the list is rebuilt rather than extended.
    target->containers_.clear();
    for (const auto& ancestor : context.ancestors) {
        if (auto container = std::dynamic_pointer_cast<layout::ScrollingContainerState>(ancestor))
            target->containers_.push_back(container);
    }
}

// Asks for half the target's size more on each axis in the direction of travel, so part of what
// comes next shows too. A target spanning 100 to 200 across and 40 to 80 down becomes 100 to 250
// and 40 to 100 going forward, or 50 to 200 and 20 to 80 going back.
void FocusTarget::bringIntoView(bool forward) const {
    unit::IntRect rect = bounds_;
    const int across = (rect.right - rect.left) / 2;
    const int down = (rect.bottom - rect.top) / 2;
    if (forward) {
        rect.right += across;
        rect.bottom += down;
    } else {
        rect.left -= across;
        rect.top -= down;
    }
    // Containers are taken in the reverse of the recorded ancestor order, and each gets the
    // rectangle the one before it returned, since scrolling moves the target. Containers already
    // gone are skipped.
    for (auto it = containers_.rbegin(); it != containers_.rend(); ++it) {
        if (auto container = it->lock())
            rect = container->scrollToShow(rect);
    }
}

namespace {
// Looks only after index, so a requester or observer has to precede the focusable element in the
// chain; if several follow, the first one is bound.
std::shared_ptr<FocusTarget> nextTarget(std::span<const std::shared_ptr<const layout::ModifierElement>> chain,
                                        size_t index) {
    for (size_t i = index + 1; i < chain.size(); ++i) {
        if (auto* element = dynamic_cast<const FocusTargetElement*>(chain[i].get()))
            return element->target;
    }
    return nullptr;
}
}  // namespace

class FocusRequesterElement final : public layout::AttachedElement {
  public:
    explicit FocusRequesterElement(FocusRequester requester) : requester_(std::move(requester)) {}
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
    void composed(std::span<const std::shared_ptr<const layout::ModifierElement>> chain, size_t index) const override {
        // With no target further on, the requester keeps the one it had.
        if (auto target = nextTarget(chain, index))
            requester_.impl_->target = target;
    }

  private:
    FocusRequester requester_;
};

class FocusObserverElement final : public layout::AttachedElement {
  public:
    explicit FocusObserverElement(std::function<void(bool)> onChanged) : onChanged_(std::move(onChanged)) {}
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
    void composed(std::span<const std::shared_ptr<const layout::ModifierElement>> chain, size_t index) const override {
        // Binding does not call the observer: it hears the next change, not the current state.
        if (auto target = nextTarget(chain, index))
            target->observers_.push_back(onChanged_);
    }

  private:
    std::function<void(bool)> onChanged_;
};

// The remembered slot of a target: leaving the composition gives up its focus.
class FocusTargetSlot final : public runtime::Slot {
  public:
    std::shared_ptr<FocusTarget> target = std::make_shared<FocusTarget>();
    void onForgotten() override {
        // Cleared before the release, so a callback that reacts to the lost focus by requesting it
        // again is refused.
        target->inComposition_ = false;
        if (target->manager_)
            target->manager_->release(*target);
    }
};

// The first composition at a call site creates the target and later ones return the same object,
// so the focus survives recomposition. The manager is looked up again each time.
std::shared_ptr<FocusTarget> rememberFocusTarget(const runtime::Site& site) {
    runtime::detail::GroupScope scope(site);
    auto& group = scope.group();
    if (!group.slot)
        group.slot = std::make_unique<FocusTargetSlot>();
    auto* slot = dynamic_cast<FocusTargetSlot*>(group.slot.get());
    if (!slot)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    // A scene without a focus manager (a benchmark's) has no keyboard: its targets never take the focus.
    slot->target->manager_ = detail::providedValue(LocalFocusManager).value_or(nullptr);
    return slot->target;
}

layout::Modifier focusable(const std::shared_ptr<FocusTarget>& target, bool enabled,
                           std::optional<MutableInteractionSource> interactionSource) {
    // composed() adds the observers again for each composition; without this they would pile up
    // and be called several times per change.
    target->observers_.clear();
    target->enabled_ = enabled;
    if (target->source_ != interactionSource) {
        // A new source learns the current state; the old one sees the focus end.
        if (target->source_ && target->peekFocused())
            target->source_->emit(Interaction{Interaction::Kind::UNFOCUS, 0, {}});
        target->source_ = interactionSource;
        if (target->source_ && target->peekFocused())
            target->source_->emit(Interaction{Interaction::Kind::FOCUS, 0, {}});
    }
    // enabled_ is already false here, so nothing can give the focus straight back. Releasing
    // through the manager also ends text input if it was running.
    if (!enabled && target->peekFocused() && target->manager_)
        target->manager_->release(*target);
    // The lambda owns the target and reads the focus when the semantics are built, not when the
    // modifier is made.
    auto semantics = [target](layout::SemanticsConfiguration& c) { c.focused = target->peekFocused(); };
    return layout::Modifier().semantics(std::move(semantics)).then(std::make_shared<const FocusTargetElement>(target));
}

layout::Modifier focusable(bool enabled, std::optional<MutableInteractionSource> interactionSource,
                           const runtime::Site& site) {
    return focusable(rememberFocusTarget(site), enabled, std::move(interactionSource));
}

layout::Modifier focusRequester(FocusRequester requester) {
    return layout::Modifier().then(std::make_shared<const FocusRequesterElement>(std::move(requester)));
}

layout::Modifier onFocusChanged(std::function<void(bool focused)> onChanged) {
    return layout::Modifier().then(std::make_shared<const FocusObserverElement>(std::move(onChanged)));
}

runtime::State<bool> collectIsFocusedAsState(const MutableInteractionSource& source) {
    return source.focusedState();
}

}  // namespace orv::ui::input
