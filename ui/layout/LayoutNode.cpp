// LayoutNode and its coordinators.
//
// A node's modifier chain becomes a list of coordinators, outermost first: one per layout element, then the node's
// own (the measure policy over the children). Elements of other kinds attach to the next coordinator after them,
// so they see the size at that point of the chain. measure() runs a coordinator's step, which measures the next one
// in and places it at once (placement is eager, in the parent's measure); the parent places the outermost one.
// draw() translates to the coordinator's position and runs the attached draw elements around the inner content.
//
// Reuse: a recomposition hands a node of the last tree its new chain when the chain has the same shape (reuse()),
// and the node's children are moved over from the last tree as they are emitted again (takeFrom()). Measurement
// states: not measured, or measured_ under lastConstraints_. Composition keeps measured_ only when the node is pure
// (layout and parent-data elements with value keys, a comparable policy, pure children), its inputs compare equal,
// its children are the same nodes and each kept its measurement. measureOuter() then returns the kept result for
// the same constraints. An intrinsic query (which may measure children under other constraints) voids it.
//
// Partial composition: a restart scope under a node emits again without the node's own Layout call. The node's
// chain and policy stay (its inputs are the same); the children all become last ones, the scope takes its own back,
// and finishPartialComposition() puts every child in order and settles the measurement as finishComposition()
// does. A node whose measurement no longer holds voids its ancestors' (their Layout calls did not run).
//
// Kinds below: each node keeps which element kinds its chain and its subtree carry, settled as its composition ends
// (a partial one adds its kinds to the ancestors'), so the walks after a layout pass (size reports, global
// positions, attaching pointer input, hit tests) pass by the subtrees that hold nothing for them.
#include "ui/layout/LayoutNode.hpp"

#include <algorithm>
#include <cassert>

namespace orv::ui::layout {

using unit::Constraints;

namespace {
std::optional<int> mergedChildBaseline(const LayoutNode& node) {
    std::optional<int> best;
    for (const auto& child : node.children()) {
        const Coordinator& c = child->outer();
        if (auto b = c.firstBaseline()) {
            int at = *b + c.position().y;
            if (!best || at < *best)
                best = at;
        }
    }
    return best;
}
}  // namespace

Placeable& Coordinator::measure(const Constraints& constraints) {
    if (this == &node_.outer())
        return node_.measureOuter(constraints);
    return measureStep(constraints);
}

Placeable& Coordinator::measureStep(const Constraints& constraints) {
    MeasureScope scope(node_.density());
    MeasureResult result;
    if (element_) {
        result = element_->measure(scope, *inner_, constraints);
        if (!result.firstBaseline) {
            if (auto b = inner_->firstBaseline())
                result.firstBaseline = *b + inner_->position().y;
        }
    } else {
        auto children = node_.childMeasurables();
        result = node_.policy().measure(scope, children, constraints);
        if (!result.firstBaseline)
            result.firstBaseline = mergedChildBaseline(node_);
    }
    size_ = constraints.constrain(unit::IntSize{result.width, result.height});
    firstBaseline_ = result.firstBaseline;
    return *this;
}

int Coordinator::minIntrinsicWidth(int height) {
    node_.forgetMeasurement();
    MeasureScope scope(node_.density());
    if (element_)
        return element_->minIntrinsicWidth(scope, *inner_, height);
    auto children = node_.childMeasurables();
    return node_.policy().minIntrinsicWidth(scope, children, height);
}
int Coordinator::maxIntrinsicWidth(int height) {
    node_.forgetMeasurement();
    MeasureScope scope(node_.density());
    if (element_)
        return element_->maxIntrinsicWidth(scope, *inner_, height);
    auto children = node_.childMeasurables();
    return node_.policy().maxIntrinsicWidth(scope, children, height);
}
int Coordinator::minIntrinsicHeight(int width) {
    node_.forgetMeasurement();
    MeasureScope scope(node_.density());
    if (element_)
        return element_->minIntrinsicHeight(scope, *inner_, width);
    auto children = node_.childMeasurables();
    return node_.policy().minIntrinsicHeight(scope, children, width);
}
int Coordinator::maxIntrinsicHeight(int width) {
    node_.forgetMeasurement();
    MeasureScope scope(node_.density());
    if (element_)
        return element_->maxIntrinsicHeight(scope, *inner_, width);
    auto children = node_.childMeasurables();
    return node_.policy().maxIntrinsicHeight(scope, children, width);
}

const ParentData& Coordinator::parentData() const {
    return node_.parentData();
}

bool Coordinator::clipsContent() const {
    for (const auto& [index, element] : attached_) {
        if (element->kind() == ModifierElement::Kind::DRAW &&
            static_cast<const DrawModifierElement*>(element)->clipsToBounds())
            return true;
    }
    return false;
}

namespace {
thread_local std::vector<std::shared_ptr<NodeMemory>>* drawingReaders = nullptr;
}

DrawingReaders::DrawingReaders(std::vector<std::shared_ptr<NodeMemory>>& into) : previous_(drawingReaders) {
    drawingReaders = &into;
}

DrawingReaders::~DrawingReaders() {
    drawingReaders = previous_;
}

void Coordinator::draw(graphics::Canvas& canvas, const unit::Density& density) const {
    // The node's outermost step records what the node's drawing reads (its inner steps draw within it).
    std::optional<runtime::detail::NodeReadObservation> reads;
    bool readBefore = false;
    if (this == &node_.outer() && node_.memory) {
        readBefore = !node_.memory->drawn.reads.empty();
        node_.memory->drawn.reads.clear();
        reads.emplace(&node_.memory->drawn.reads);
    }
    canvas.save();
    canvas.translate(position_.x, position_.y);
    drawFrom(0, canvas, density);
    canvas.restore();
    if (reads && drawingReaders && (readBefore || !node_.memory->drawn.reads.empty()))
        drawingReaders->push_back(node_.memory);
}

void Coordinator::drawFrom(size_t index, graphics::Canvas& canvas, const unit::Density& density) const {
    while (index < attached_.size() && attached_[index].second->kind() != ModifierElement::Kind::DRAW)
        ++index;
    if (index < attached_.size()) {
        auto* element = static_cast<const DrawModifierElement*>(attached_[index].second);
        // The rest of the chain, for the element to draw as its content; held by reference, so that the function
        // fits in place and drawing a node allocates nothing.
        const auto rest = [this, index, &canvas, &density] { drawFrom(index + 1, canvas, density); };
        ContentDrawScope scope(canvas, size_, density, [&rest] { rest(); });
        element->draw(scope);
        return;
    }
    if (inner_) {
        inner_->draw(canvas, density);
        return;
    }
    // The scene draws from the root at the image's origin, so the clip and the nodes' reach are in the same pixels.
    const unit::IntRect clip = canvas.clipBounds();
    if (node_.hasZIndex()) {
        for (const LayoutNode* child : node_.drawOrder()) {
            if (child->mayPaintIn(clip))
                child->outer().draw(canvas, density);
        }
    } else {
        for (const auto& child : node_.children()) {
            if (child->mayPaintIn(clip))
                child->outer().draw(canvas, density);
        }
    }
}

LayoutNode::LayoutNode(Modifier modifier, std::shared_ptr<MeasurePolicy> policy, unit::Density density)
    : modifier_(std::move(modifier)), policy_(std::move(policy)), density_(density) {
    const auto& elements = modifier_.elements();
    size_t layoutSteps = 0;
    for (const auto& element : elements) {
        const ModifierElement* e = element.get();
        if (e->kind() == ModifierElement::Kind::PARENT_DATA)
            static_cast<const ParentDataElement*>(e)->apply(parentData_);
        if (e->kind() == ModifierElement::Kind::LAYOUT)
            ++layoutSteps;
    }
    // Built innermost first (walking the chain backwards), so each knows its inner step; an element attaches to
    // the step after it.
    coordinators_.reserve(layoutSteps + 1);
    coordinators_.push_back(std::make_unique<Coordinator>(*this, nullptr, nullptr));
    for (size_t i = elements.size(); i-- > 0;) {
        const ModifierElement* e = elements[i].get();
        if (e->kind() == ModifierElement::Kind::PARENT_DATA)
            continue;
        if (e->kind() == ModifierElement::Kind::LAYOUT) {
            auto* inner = coordinators_.back().get();
            coordinators_.push_back(
                std::make_unique<Coordinator>(*this, static_cast<const LayoutModifierElement*>(e), inner));
        } else {
            coordinators_.back()->attach(i, e);
        }
    }
    for (auto& c : coordinators_)
        c->reverseAttached();
    std::reverse(coordinators_.begin(), coordinators_.end());
}

LayoutNode::~LayoutNode() {
    if (memory && memory->node == this)
        memory->node = nullptr;
}

namespace {
// Elements whose values the measurement depends on.
bool measures(const ModifierElement& e) {
    using K = ModifierElement::Kind;
    return e.kind() == K::LAYOUT || e.kind() == K::PARENT_DATA;
}
}  // namespace

bool LayoutNode::canTake(const Modifier& modifier, const unit::Density& density) const {
    const auto& now = modifier_.elements();
    const auto& next = modifier.elements();
    if (density != density_ || now.size() != next.size())
        return false;
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i]->kind() != next[i]->kind())
            return false;
    }
    return true;
}

void LayoutNode::reuse(Modifier modifier, std::shared_ptr<MeasurePolicy> policy) {
    const auto& now = modifier_.elements();
    const auto& next = modifier.elements();
    bool same = policy_->sameAs(*policy);
    for (size_t i = 0; i < now.size() && same; ++i) {
        if (measures(*now[i]) && !next[i]->sameAs(*now[i]))
            same = false;
    }
    // The steps keep their places: rebind each to the element at its index in the new chain.
    size_t step = coordinators_.size() - 1;
    for (size_t i = next.size(); i-- > 0;) {
        if (next[i]->kind() == ModifierElement::Kind::LAYOUT) {
            --step;
            coordinators_[step]->rebind(static_cast<const LayoutModifierElement*>(next[i].get()));
        }
    }
    for (auto& c : coordinators_) {
        for (size_t k = 0; k < c->attached().size(); ++k)
            c->rebindAttached(k, next[c->attached()[k].first].get());
    }
    modifier_ = std::move(modifier);
    policy_ = std::move(policy);
    parentData_ = {};
    for (const auto& element : modifier_.elements()) {
        if (element->kind() == ModifierElement::Kind::PARENT_DATA)
            static_cast<const ParentDataElement*>(element.get())->apply(parentData_);
    }
    inputsSame_ = same;
    takeChildrenBack();
    checkInvariants();
}

void LayoutNode::takeChildrenBack() {
    previousOrder_.clear();
    for (const auto& c : children_)
        previousOrder_.push_back(c.get());
    previousChildren_ = std::move(children_);
    children_.clear();
    measurables_.clear();
    hasZIndex_ = false;
}

void LayoutNode::startPartialComposition() {
    inputsSame_ = true;
    takeChildrenBack();
    checkInvariants();
}

void LayoutNode::finishPartialComposition(std::span<LayoutNode* const> order) {
    std::vector<std::unique_ptr<LayoutNode>> emitted = std::move(children_);
    children_.clear();
    children_.reserve(order.size());
    for (LayoutNode* node : order) {
        if (node->parent_ != this)
            continue;
        const size_t at = node->indexInParent_;
        std::unique_ptr<LayoutNode> owned;
        if (at < emitted.size() && emitted[at].get() == node)
            owned = std::move(emitted[at]);
        else if (at < previousChildren_.size() && previousChildren_[at].get() == node)
            owned = std::move(previousChildren_[at]);
        if (owned)
            addChild(std::move(owned));
    }
    finishComposition();
    for (LayoutNode* up = parent_; up; up = up->parent_) {
        up->measured_ = up->measured_ && measured_;
        up->pure_ = up->pure_ && pure_;
        up->kindsBelow_ |= kindsBelow_;
        up->checkInvariants();
    }
}

std::unique_ptr<LayoutNode> LayoutNode::takeFrom(LayoutNode& child) {
    LayoutNode* parent = child.parent_;
    if (!parent)
        return nullptr;
    for (auto* list : {&parent->previousChildren_, &parent->children_}) {
        if (child.indexInParent_ < list->size() && (*list)[child.indexInParent_].get() == &child) {
            parent->measurables_.clear();
            std::unique_ptr<LayoutNode> taken = std::move((*list)[child.indexInParent_]);
            parent->checkInvariants();
            return taken;
        }
    }
    return nullptr;
}

void LayoutNode::finishComposition() {
    previousChildren_.clear();
    bool pure = policy_->sameAs(*policy_);
    for (const auto& e : modifier_.elements()) {
        if (measures(*e) && e->valueKey().type == 0)
            pure = false;
    }
    bool kept = inputsSame_ && previousOrder_.size() == children_.size();
    uint32_t kinds = memory && !memory->elementStates.empty() ? kindBit(ModifierElement::Kind::POINTER_INPUT) : 0u;
    for (const auto& e : modifier_.elements())
        kinds |= kindBit(e->kind());
    for (size_t i = 0; i < children_.size(); ++i) {
        const LayoutNode& c = *children_[i];
        pure = pure && c.pure_;
        kept = kept && c.measured_ && previousOrder_[i] == &c;
        kinds |= c.kindsBelow_;
    }
    kindsBelow_ = kinds;
    pure_ = pure;
    measured_ = measured_ && pure && kept;
    inputsSame_ = false;
    previousOrder_.clear();
    checkInvariants();
}

Placeable& LayoutNode::measureOuter(const Constraints& constraints) {
    Coordinator& step = outer();
    if (measured_ && constraints == lastConstraints_)
        return step;
    ++measures_;
    measured_ = false;
    step.measureStep(constraints);
    lastConstraints_ = constraints;
    measured_ = pure_;
    checkInvariants();
    return step;
}

LayoutNode& LayoutNode::addChild(std::unique_ptr<LayoutNode> child) {
    hasZIndex_ = hasZIndex_ || child->parentData().zIndex != 0.f;
    measurables_.clear();
    child->parent_ = this;
    child->indexInParent_ = children_.size();
    children_.push_back(std::move(child));
    checkInvariants();
    return *children_.back();
}

void LayoutNode::checkInvariants() const {
#ifndef NDEBUG
    // The steps: outermost first, each pointing at the next one in, the node's own last.
    assert(!coordinators_.empty());
    for (size_t i = 0; i + 1 < coordinators_.size(); ++i)
        assert(coordinators_[i]->inner() == coordinators_[i + 1].get());
    assert(coordinators_.back()->inner() == nullptr);
    // Children know their place; a hole is left only by a child taken over by a new parent.
    bool zIndex = false;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (!children_[i])
            continue;
        assert(children_[i]->parent_ == this && children_[i]->indexInParent_ == i);
        zIndex = zIndex || children_[i]->parentData().zIndex != 0.f;
    }
    assert(hasZIndex_ || !zIndex);
    assert(measurables_.empty() || measurables_.size() == children_.size());
    // Only a node measured from values keeps a measurement.
    assert(!measured_ || pure_);
#endif
}

bool LayoutNode::mayPaintIn(const unit::IntRect& area) const {
    if (!memory || memory->drawn.frame == 0 || memory->drawn.unbounded)
        return true;
    return !memory->drawn.reach.intersect(area).isEmpty();
}

std::vector<const LayoutNode*> LayoutNode::drawOrder() const {
    std::vector<const LayoutNode*> order;
    order.reserve(children_.size());
    for (const auto& c : children_)
        order.push_back(c.get());
    if (hasZIndex_) {
        std::stable_sort(order.begin(), order.end(), [](const LayoutNode* a, const LayoutNode* b) {
            return a->parentData().zIndex < b->parentData().zIndex;
        });
    }
    return order;
}

std::span<Measurable* const> LayoutNode::childMeasurables() {
    if (measurables_.size() != children_.size()) {
        measurables_.clear();
        measurables_.reserve(children_.size());
        for (const auto& c : children_)
            measurables_.push_back(&c->outer());
    }
    return measurables_;
}

}  // namespace orv::ui::layout
