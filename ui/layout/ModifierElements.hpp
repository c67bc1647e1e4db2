#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/layout/DrawScope.hpp"
#include "ui/layout/Measurable.hpp"
#include "ui/layout/SemanticsProperties.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::platform::concurrent {
class Scope;
}

namespace orv::ui::layout {

// One link of a Modifier chain. The kind decides its phase: layout elements wrap the measurement of what follows
// them; draw, size-change and semantics elements attach to the size of the next layout element (or the node's
// own content); parent data goes to the parent.
class ModifierElement {
  public:
    enum class Kind { LAYOUT, DRAW, PARENT_DATA, SIZE_CHANGED, SEMANTICS, POINTER_INPUT, GLOBALLY_POSITIONED };
    // What a plain-value element is made of (its maker and its arguments' bits), so that the same element made
    // again by a recomposition is known to act the same. Type 0: no value key (functions inside).
    struct ValueKey {
        uint32_t type = 0;
        std::array<uint32_t, 4> bits{};
        bool operator==(const ValueKey&) const = default;
    };
    virtual ~ModifierElement() = default;
    Kind kind() const { return kind_; }
    const ValueKey& valueKey() const { return key_; }
    // Whether this element certainly acts as `other` does: the same object, equal value keys, or equal values as
    // the element itself compares them.
    bool sameAs(const ModifierElement& other) const {
        return this == &other || (kind_ == other.kind_ && ((key_.type != 0 && key_ == other.key_) || actsLike(other)));
    }
    void setValueKey(ValueKey key) { key_ = key; }

  protected:
    explicit ModifierElement(Kind kind) : kind_(kind) {}
    // For an element whose values do not fit a value key: whether `other` (of the same kind) is made of values
    // equal to its own, so it certainly acts the same. None is, unless the element says so.
    virtual bool actsLike(const ModifierElement& /*other*/) const { return false; }

  private:
    Kind kind_;
    ValueKey key_{};
};

class LayoutModifierElement : public ModifierElement {
  public:
    LayoutModifierElement() : ModifierElement(Kind::LAYOUT) {}
    virtual MeasureResult measure(MeasureScope& scope, Measurable& inner,
                                  const unit::Constraints& constraints) const = 0;
    virtual int minIntrinsicWidth(MeasureScope&, Measurable& inner, int height) const {
        return inner.minIntrinsicWidth(height);
    }
    virtual int maxIntrinsicWidth(MeasureScope&, Measurable& inner, int height) const {
        return inner.maxIntrinsicWidth(height);
    }
    virtual int minIntrinsicHeight(MeasureScope&, Measurable& inner, int width) const {
        return inner.minIntrinsicHeight(width);
    }
    virtual int maxIntrinsicHeight(MeasureScope&, Measurable& inner, int width) const {
        return inner.maxIntrinsicHeight(width);
    }
};

class DrawModifierElement : public ModifierElement {
  public:
    DrawModifierElement() : ModifierElement(Kind::DRAW) {}
    // Draws around scope.drawContent(), which must be called at most once.
    virtual void draw(ContentDrawScope& scope) const = 0;
    // Whether the content is cut to the bounds: then what lies outside is neither seen nor hit.
    virtual bool clipsToBounds() const { return false; }
    // Whether what it paints stays inside its size (it clips), so a change of it damages no more than its bounds.
    virtual bool paintsWithinBounds() const { return false; }
    // With paintsWithinBounds(): how many pixels past its right and bottom edges it may still paint (glyphs that
    // overflow their box); its bounds grown by this much hold everything it paints.
    virtual int overhang() const { return 0; }
    // For a drawing that reads a state: the part of the element's area (`size`, from its top left) where a drawing
    // for the state's value now would differ from the element's last drawing, asked before the node is drawn again
    // for a new value; nullopt when that may be anywhere in it (the whole area is drawn again).
    virtual std::optional<unit::IntRect> changedArea(unit::IntSize size) const {
        (void)size;
        return std::nullopt;
    }
};

class ParentDataElement : public ModifierElement {
  public:
    ParentDataElement() : ModifierElement(Kind::PARENT_DATA) {}
    virtual void apply(ParentData& data) const = 0;
};

class OnSizeChangedElement : public ModifierElement {
  public:
    explicit OnSizeChangedElement(std::function<void(unit::IntSize)> onSizeChanged)
        : ModifierElement(Kind::SIZE_CHANGED), onSizeChanged(std::move(onSizeChanged)) {}
    std::function<void(unit::IntSize)> onSizeChanged;
};

// What a node says about itself to tests and assistive tools; part of the semantics tree.
struct SemanticsConfiguration {
    std::optional<std::string> testTag;
    std::optional<std::string> contentDescription;
    std::map<std::string, std::string> properties;
    // The text a text composable shows (what tests find a node by).
    std::optional<std::string> text;
    std::optional<std::string> stateDescription;
    std::optional<Role> role;
    std::optional<bool> selected;
    // The node's children are one set of mutually exclusive choices (a row of tabs or segments).
    bool selectableGroup = false;
    // Disabled nodes do not act on clicks; everything is enabled unless it says otherwise.
    bool disabled = false;
    std::optional<ProgressBarRangeInfo> progressBarRangeInfo;
    // Moves a progress control to a value inside its range; returns whether it was taken.
    std::function<bool(float)> setProgress;
    // A scrolling container's position on each axis it scrolls, and the action that scrolls its content by
    // (x, y) pixels (returns whether it moved).
    std::optional<ScrollAxisRange> horizontalScrollAxisRange;
    std::optional<ScrollAxisRange> verticalScrollAxisRange;
    std::function<bool(float, float)> scrollBy;
    // A lazy list: shows the item at an index at the list's start (returns whether the list has that index), and
    // the index of the item with a key (-1 when none has it).
    std::function<bool(int)> scrollToIndex;
    std::function<int(const runtime::AnyKey&)> indexForKey;
    std::function<bool()> onClick;
    std::optional<std::string> onClickLabel;
    std::optional<LiveRegionMode> liveRegion;
    std::vector<CustomAccessibilityAction> customActions;
    // The node and its descendants read as one (a button and its label); descendants that merge their own
    // stay separate.
    bool mergeDescendants = false;
    // Left out of what assistive tools read (decoration); still found by tests in the unmerged tree.
    bool hidden = false;
    // A focusable node: whether it has the focus.
    std::optional<bool> focused;
    // An editable node (a text field): the text it edits, an action replacing it (returns whether it was taken)
    // and its keyboard action (the Enter key's).
    std::optional<std::string> editableText;
    std::function<bool(const std::string&)> setText;
    std::function<bool()> onKeyboardAction;
};

class SemanticsElement : public ModifierElement {
  public:
    explicit SemanticsElement(std::function<void(SemanticsConfiguration&)> apply)
        : ModifierElement(Kind::SEMANTICS), apply(std::move(apply)) {}
    std::function<void(SemanticsConfiguration&)> apply;
};

// State an element keeps across node rebuilds (a running gesture), owned by the node's memory: dropped when the
// node leaves the composition.
class ElementState {
  public:
    virtual ~ElementState() = default;
};

// The element state of a scrolling container: scrolls by the least distance that shows `rect` (scene pixels) in
// its viewport, at once (the next layout places the content), and returns where `rect` is after that scroll.
// Elements inside find it among their ancestors (a focused element brought into view).
// The keyboard moves it too (Page Up and Down, Home and End): by a page or to either end.
enum class ScrollKeyMove { PAGE_BACK, PAGE_ON, START, END };

class ScrollingContainerState : public ElementState {
  public:
    virtual unit::IntRect scrollToShow(const unit::IntRect& rect) = 0;
    // Whether it scrolls up and down (not sideways).
    virtual bool scrollsVertically() const = 0;
    // Its viewport as the last layout left it (scene pixels).
    virtual unit::IntRect viewport() const = 0;
    // Scrolls by a viewport less an eighth of it (the lines at its edge stay in view), or to the start or the end
    // of the content, at once (the next layout places the content); returns the pixels it moved (towards the end
    // positive; for START and END a jump whose distance the next layout finds counts as 1 or -1), 0 when it was
    // there already.
    virtual int scrollByKey(ScrollKeyMove move) = 0;
};

// Where an attached element sits after a layout pass, and the scope its work runs in.
struct AttachContext {
    unit::IntRect boundsInRoot;
    unit::Density density;
    platform::concurrent::Scope& scope;
    // The states of the attached elements further out (on enclosing nodes and earlier in this chain), outermost
    // first: how an element finds the containers it is in.
    std::span<const std::shared_ptr<ElementState>> ancestors{};
};

// An element with state of its own (pointer input): after every layout pass the scene hands it its slot in the
// node's memory (empty at first, or holding what an element at the same chain position left) and its bounds.
class AttachedElement : public ModifierElement {
  public:
    AttachedElement() : ModifierElement(Kind::POINTER_INPUT) {}
    virtual void attach(std::shared_ptr<ElementState>& state, const AttachContext& context) const = 0;
    // Called while composing, when a node carrying this element is emitted, with the node's whole chain and this
    // element's place in it: an element that ties itself to another of its chain (a focus requester to its
    // focusable) does it here, before the effects of that composition run.
    virtual void composed(std::span<const std::shared_ptr<const ModifierElement>> chain, size_t index) const {
        (void)chain;
        (void)index;
    }
};

}  // namespace orv::ui::layout
