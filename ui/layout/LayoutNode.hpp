#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "ui/graphics/Canvas.hpp"
#include "ui/layout/Measurable.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/StateTracking.hpp"

namespace orv::ui::layout {

class LayoutNode;

// What survives a node being rebuilt by recomposition: the sizes and bounds last reported and the attached
// elements' states, by the element's position in the chain.
struct NodeMemory {
    // The node the group emitted last, while it lives: recomposition reuses it when its chain has the same shape.
    LayoutNode* node = nullptr;
    std::map<size_t, unit::IntSize> reportedSizes;
    // The bounds in the window last reported to onGloballyPositioned, by the element's position in the chain.
    std::map<size_t, unit::IntRect> reportedBounds;
    std::map<size_t, std::shared_ptr<ElementState>> elementStates;
    // Where the pointer input states of the node and the nodes below it take events (the union of their bounds in
    // the root), as the last layout pass left them: a hit test skips a subtree whose area misses the point.
    unit::IntRect pointerReach{};
    // What the node looked like in the last picture: its drawing-relevant elements, its steps' bounds in the root
    // and its place in the drawing order (the scene finds the damaged area with it).
    struct Drawn {
        std::vector<std::shared_ptr<const ModifierElement>> elements;
        // Where each of `elements` draws: the bounds in the root of the step it is attached to.
        std::vector<unit::IntRect> elementBounds;
        std::vector<unit::IntRect> bounds;
        uint64_t frame = 0;
        size_t order = 0;
        // The area the node and the nodes below it paint (in the root), unless one may paint beyond its bounds.
        unit::IntRect reach{};
        bool unbounded = true;
        // The states the node's own drawing read (its children's are their own).
        runtime::detail::ReadSet reads;
    } drawn;
};

// While alive on this thread, each node drawn whose own drawing reads a state, or read one the last time, is added to
// `into` as it is drawn: the scene keeps what they read, so that the readers of a written state are found without
// visiting every node.
class DrawingReaders {
  public:
    explicit DrawingReaders(std::vector<std::shared_ptr<NodeMemory>>& into);
    ~DrawingReaders();
    DrawingReaders(const DrawingReaders&) = delete;
    DrawingReaders& operator=(const DrawingReaders&) = delete;

  private:
    std::vector<std::shared_ptr<NodeMemory>>* previous_;
};

// One step of a node's measurement: a layout modifier, or (the last one) the node's own measure policy. The
// elements that attach to its size (drawing, size changes, semantics) come with it.
class Coordinator final : public Measurable, public Placeable {
  public:
    Coordinator(LayoutNode& node, const LayoutModifierElement* element, Coordinator* inner)
        : node_(node), element_(element), inner_(inner) {}

    Placeable& measure(const unit::Constraints& constraints) override;
    // This step's own measurement (measure() of the outermost step goes through the node, which may keep it).
    Placeable& measureStep(const unit::Constraints& constraints);
    int minIntrinsicWidth(int height) override;
    int maxIntrinsicWidth(int height) override;
    int minIntrinsicHeight(int width) override;
    int maxIntrinsicHeight(int width) override;
    const ParentData& parentData() const override;

    void draw(graphics::Canvas& canvas, const unit::Density& density) const;
    Coordinator* inner() const { return inner_; }
    // Points the step at the element of the same position in a reused node's new chain.
    void rebind(const LayoutModifierElement* element) { element_ = element; }
    void rebindAttached(size_t at, const ModifierElement* element) { attached_[at].second = element; }
    const std::vector<std::pair<size_t, const ModifierElement*>>& attached() const { return attached_; }
    // Whether a drawing element of this step clips what is inside it to the step's bounds.
    bool clipsContent() const;
    void attach(size_t index, const ModifierElement* element) { attached_.emplace_back(index, element); }
    // Puts elements attached last-first back into chain order.
    void reverseAttached() { std::reverse(attached_.begin(), attached_.end()); }

  private:
    void drawFrom(size_t index, graphics::Canvas& canvas, const unit::Density& density) const;

    LayoutNode& node_;
    const LayoutModifierElement* element_;  // nullptr for the node's own step
    Coordinator* inner_;                    // the next step inwards, nullptr for the node's own step
    std::vector<std::pair<size_t, const ModifierElement*>> attached_;
};

// A node of the layout tree made by composition: its modifier chain, measure policy and children. Recomposition
// builds a new tree, reusing the nodes whose chains keep their shape; measure/place and drawing run on it until
// the next one. A node whose measuring inputs (layout and parent-data elements, policy, children) all compare
// equal, and which reads no state while measuring, keeps its last measurement under the same constraints.
class LayoutNode {
  public:
    LayoutNode(Modifier modifier, std::shared_ptr<MeasurePolicy> policy, unit::Density density);
    ~LayoutNode();
    LayoutNode(const LayoutNode&) = delete;
    LayoutNode& operator=(const LayoutNode&) = delete;

    // Whether `modifier` has this node's chain shape (the same element kinds in the same order) under `density`.
    bool canTake(const Modifier& modifier, const unit::Density& density) const;
    // Starts reusing this node for a new composition: the new chain (canTake() holds) and policy; the children
    // are emitted again (takeFrom() moves each one over from the last tree).
    void reuse(Modifier modifier, std::shared_ptr<MeasurePolicy> policy);
    // Moves `child` (a node of the last tree) out of its last parent; nullptr when it is not found there.
    static std::unique_ptr<LayoutNode> takeFrom(LayoutNode& child);
    // Whether this node is one of `parent`'s children of the last composition, not yet emitted again.
    bool isLastChildOf(const LayoutNode& parent) const {
        return parent_ == &parent && indexInParent_ < parent.previousChildren_.size() &&
               parent.previousChildren_[indexInParent_].get() == this;
    }
    // Ends this node's composition: drops the last children not emitted again and settles whether the last
    // measurement still holds.
    void finishComposition();
    // Starts composing a part of the children again (a restart scope that emits under this node): every child
    // becomes a last one, and the part takes those it emits again with takeFrom().
    void startPartialComposition();
    // Ends it: `order` holds every child there is now, in composition order (those the part emitted and those it
    // did not reach); last children left out are dropped. When the measurement no longer holds, the ancestors'
    // does not either.
    void finishPartialComposition(std::span<LayoutNode* const> order);
    // Measures the outermost step, or keeps the last result when nothing it depends on changed.
    Placeable& measureOuter(const unit::Constraints& constraints);
    // An intrinsic query may measure the children under other constraints: the kept measurement is void.
    void forgetMeasurement() { measured_ = false; }
    uint64_t measureCount() const { return measures_; }

    // The outermost step: what the parent measures and places.
    Coordinator& outer() { return *coordinators_.front(); }
    const Coordinator& outer() const { return *coordinators_.front(); }
    const Coordinator& innermost() const { return *coordinators_.back(); }
    const std::vector<std::unique_ptr<Coordinator>>& coordinators() const { return coordinators_; }

    LayoutNode& addChild(std::unique_ptr<LayoutNode> child);
    const std::vector<std::unique_ptr<LayoutNode>>& children() const { return children_; }
    const Modifier& modifier() const { return modifier_; }
    const ParentData& parentData() const { return parentData_; }
    MeasurePolicy& policy() { return *policy_; }
    const unit::Density& density() const { return density_; }
    std::shared_ptr<NodeMemory> memory;

    // Whether drawing this node (and the nodes below it) may change pixels in `area` (in the root's pixels), as the
    // scene found when it last looked for the damaged area.
    bool mayPaintIn(const unit::IntRect& area) const;
    // Children in drawing order (zIndex, then composition order).
    std::vector<const LayoutNode*> drawOrder() const;
    bool hasZIndex() const { return hasZIndex_; }
    // Whether an element of `kind` is on this node's chain or on a descendant's, as the last composition left the
    // subtree (a node whose element states outlive its pointer input elements counts as having them, so the walk
    // that drops those states still reaches it). A walk after one kind skips the subtrees without it.
    bool hasBelow(ModifierElement::Kind kind) const { return (kindsBelow_ & kindBit(kind)) != 0; }
    // The children's outermost steps, made once (children do not change after composition).
    std::span<Measurable* const> childMeasurables();

    // Debug builds: asserts that the steps, the links to the children and the kept measurement agree (nothing
    // in release builds). Run at the end of each function that changes the node.
    void checkInvariants() const;

  private:
    // The children become the last ones, to be taken back as they are emitted again.
    void takeChildrenBack();
    static uint32_t kindBit(ModifierElement::Kind kind) { return 1u << static_cast<unsigned>(kind); }

    Modifier modifier_;
    std::shared_ptr<MeasurePolicy> policy_;
    unit::Density density_;
    ParentData parentData_;
    std::vector<std::unique_ptr<Coordinator>> coordinators_;
    std::vector<std::unique_ptr<LayoutNode>> children_;
    // While being composed again: the children of the last composition, taken one by one.
    std::vector<std::unique_ptr<LayoutNode>> previousChildren_;
    std::vector<const LayoutNode*> previousOrder_;
    std::vector<Measurable*> measurables_;
    LayoutNode* parent_ = nullptr;
    size_t indexInParent_ = 0;
    bool hasZIndex_ = false;
    uint32_t kindsBelow_ = ~0u;  // every kind until the first composition ends
    bool inputsSame_ = false;    // reused with measuring inputs equal to the last composition's
    bool pure_ = false;          // this node and all below measure from values only
    bool measured_ = false;      // the last measurement still holds under lastConstraints_
    unit::Constraints lastConstraints_{};
    uint64_t measures_ = 0;
};

}  // namespace orv::ui::layout
