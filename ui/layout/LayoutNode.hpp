#pragma once

#include <algorithm>
#include <map>
#include <span>
#include <memory>
#include <vector>

#include "ui/graphics/Canvas.hpp"
#include "ui/layout/Measurable.hpp"
#include "ui/layout/Modifier.hpp"

namespace orv::ui::layout {

class LayoutNode;

// What survives a node being rebuilt by recomposition: the sizes last reported to onSizeChanged and the attached
// elements' states, by the element's position in the chain.
struct NodeMemory {
    std::map<size_t, unit::IntSize> reportedSizes;
    std::map<size_t, std::shared_ptr<ElementState>> elementStates;
    // What the node looked like in the last picture: its drawing-relevant elements, its steps' bounds in the root
    // and its place in the drawing order (the scene finds the damaged area with it).
    struct Drawn {
        std::vector<std::shared_ptr<const ModifierElement>> elements;
        std::vector<unit::IntRect> bounds;
        uint64_t frame = 0;
        size_t order = 0;
    } drawn;
};

// One step of a node's measurement: a layout modifier, or (the last one) the node's own measure policy. The
// elements that attach to its size (drawing, size changes, semantics) come with it.
class Coordinator final : public Measurable, public Placeable {
public:
    Coordinator(LayoutNode& node, const LayoutModifierElement* element, Coordinator* inner)
        : node_(node), element_(element), inner_(inner) {}

    Placeable& measure(const unit::Constraints& constraints) override;
    int minIntrinsicWidth(int height) override;
    int maxIntrinsicWidth(int height) override;
    int minIntrinsicHeight(int width) override;
    int maxIntrinsicHeight(int width) override;
    const ParentData& parentData() const override;

    void draw(graphics::Canvas& canvas, const unit::Density& density) const;
    Coordinator* inner() const { return inner_; }
    const std::vector<std::pair<size_t, const ModifierElement*>>& attached() const { return attached_; }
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
// builds a new tree; measure/place and drawing run on it until the next one.
class LayoutNode {
public:
    LayoutNode(Modifier modifier, std::shared_ptr<MeasurePolicy> policy, unit::Density density);
    LayoutNode(const LayoutNode&) = delete;
    LayoutNode& operator=(const LayoutNode&) = delete;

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

    // Children in drawing order (zIndex, then composition order).
    std::vector<const LayoutNode*> drawOrder() const;
    bool hasZIndex() const { return hasZIndex_; }
    // The children's outermost steps, made once (children do not change after composition).
    std::span<Measurable* const> childMeasurables();

private:
    Modifier modifier_;
    std::shared_ptr<MeasurePolicy> policy_;
    unit::Density density_;
    ParentData parentData_;
    std::vector<std::unique_ptr<Coordinator>> coordinators_;
    std::vector<std::unique_ptr<LayoutNode>> children_;
    std::vector<Measurable*> measurables_;
    bool hasZIndex_ = false;
};

}  // namespace orv::ui::layout
