// LayoutNode and its coordinators.
//
// A node's modifier chain becomes a list of coordinators, outermost first: one per layout element, then the node's
// own (the measure policy over the children). Elements of other kinds attach to the next coordinator after them,
// so they see the size at that point of the chain. measure() runs a coordinator's step, which measures the next one
// in and places it at once (placement is eager, in the parent's measure); the parent places the outermost one.
// draw() translates to the coordinator's position and runs the attached draw elements around the inner content.
#include "ui/layout/LayoutNode.hpp"

#include <algorithm>

namespace orv::ui::layout {

using unit::Constraints;

namespace {
std::optional<int> mergedChildBaseline(const LayoutNode& node) {
    std::optional<int> best;
    for (const auto& child : node.children()) {
        const Coordinator& c = child->outer();
        if (auto b = c.firstBaseline()) {
            int at = *b + c.position().y;
            if (!best || at < *best) best = at;
        }
    }
    return best;
}
}  // namespace

Placeable& Coordinator::measure(const Constraints& constraints) {
    MeasureScope scope(node_.density());
    MeasureResult result;
    if (element_) {
        result = element_->measure(scope, *inner_, constraints);
        if (!result.firstBaseline) {
            if (auto b = inner_->firstBaseline()) result.firstBaseline = *b + inner_->position().y;
        }
    } else {
        auto children = node_.childMeasurables();
        result = node_.policy().measure(scope, children, constraints);
        if (!result.firstBaseline) result.firstBaseline = mergedChildBaseline(node_);
    }
    size_ = constraints.constrain(unit::IntSize{result.width, result.height});
    firstBaseline_ = result.firstBaseline;
    return *this;
}

int Coordinator::minIntrinsicWidth(int height) {
    MeasureScope scope(node_.density());
    if (element_) return element_->minIntrinsicWidth(scope, *inner_, height);
    auto children = node_.childMeasurables();
    return node_.policy().minIntrinsicWidth(scope, children, height);
}
int Coordinator::maxIntrinsicWidth(int height) {
    MeasureScope scope(node_.density());
    if (element_) return element_->maxIntrinsicWidth(scope, *inner_, height);
    auto children = node_.childMeasurables();
    return node_.policy().maxIntrinsicWidth(scope, children, height);
}
int Coordinator::minIntrinsicHeight(int width) {
    MeasureScope scope(node_.density());
    if (element_) return element_->minIntrinsicHeight(scope, *inner_, width);
    auto children = node_.childMeasurables();
    return node_.policy().minIntrinsicHeight(scope, children, width);
}
int Coordinator::maxIntrinsicHeight(int width) {
    MeasureScope scope(node_.density());
    if (element_) return element_->maxIntrinsicHeight(scope, *inner_, width);
    auto children = node_.childMeasurables();
    return node_.policy().maxIntrinsicHeight(scope, children, width);
}

const ParentData& Coordinator::parentData() const { return node_.parentData(); }

void Coordinator::draw(graphics::Canvas& canvas, const unit::Density& density) const {
    canvas.save();
    canvas.translate(position_.x, position_.y);
    drawFrom(0, canvas, density);
    canvas.restore();
}

void Coordinator::drawFrom(size_t index, graphics::Canvas& canvas, const unit::Density& density) const {
    while (index < attached_.size() && attached_[index].second->kind() != ModifierElement::Kind::DRAW) ++index;
    if (index < attached_.size()) {
        auto* element = static_cast<const DrawModifierElement*>(attached_[index].second);
        ContentDrawScope scope(canvas, size_, density, [&, index] { drawFrom(index + 1, canvas, density); });
        element->draw(scope);
        return;
    }
    if (inner_) {
        inner_->draw(canvas, density);
        return;
    }
    if (node_.hasZIndex()) {
        for (const LayoutNode* child : node_.drawOrder()) child->outer().draw(canvas, density);
    } else {
        for (const auto& child : node_.children()) child->outer().draw(canvas, density);
    }
}

LayoutNode::LayoutNode(Modifier modifier, std::shared_ptr<MeasurePolicy> policy, unit::Density density)
    : modifier_(std::move(modifier)), policy_(std::move(policy)), density_(density) {
    const auto& elements = modifier_.elements();
    size_t layoutSteps = 0;
    for (const auto& element : elements) {
        const ModifierElement* e = element.get();
        if (e->kind() == ModifierElement::Kind::PARENT_DATA) static_cast<const ParentDataElement*>(e)->apply(parentData_);
        if (e->kind() == ModifierElement::Kind::LAYOUT) ++layoutSteps;
    }
    // Built innermost first (walking the chain backwards), so each knows its inner step; an element attaches to
    // the step after it.
    coordinators_.reserve(layoutSteps + 1);
    coordinators_.push_back(std::make_unique<Coordinator>(*this, nullptr, nullptr));
    for (size_t i = elements.size(); i-- > 0;) {
        const ModifierElement* e = elements[i].get();
        if (e->kind() == ModifierElement::Kind::PARENT_DATA) continue;
        if (e->kind() == ModifierElement::Kind::LAYOUT) {
            auto* inner = coordinators_.back().get();
            coordinators_.push_back(std::make_unique<Coordinator>(*this, static_cast<const LayoutModifierElement*>(e), inner));
        } else {
            coordinators_.back()->attach(i, e);
        }
    }
    for (auto& c : coordinators_) c->reverseAttached();
    std::reverse(coordinators_.begin(), coordinators_.end());
}

LayoutNode& LayoutNode::addChild(std::unique_ptr<LayoutNode> child) {
    hasZIndex_ = hasZIndex_ || child->parentData().zIndex != 0.f;
    measurables_.clear();
    children_.push_back(std::move(child));
    return *children_.back();
}

std::vector<const LayoutNode*> LayoutNode::drawOrder() const {
    std::vector<const LayoutNode*> order;
    order.reserve(children_.size());
    for (const auto& c : children_) order.push_back(c.get());
    if (hasZIndex_) {
        std::stable_sort(order.begin(), order.end(),
                         [](const LayoutNode* a, const LayoutNode* b) { return a->parentData().zIndex < b->parentData().zIndex; });
    }
    return order;
}

std::span<Measurable* const> LayoutNode::childMeasurables() {
    if (measurables_.size() != children_.size()) {
        measurables_.clear();
        measurables_.reserve(children_.size());
        for (const auto& c : children_) measurables_.push_back(&c->outer());
    }
    return measurables_;
}

}  // namespace orv::ui::layout
