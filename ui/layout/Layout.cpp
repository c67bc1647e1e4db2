// Layout: emitting nodes while composing.
//
// Each Layout call is a group whose slot (NodeSlot) holds the node's memory, and with it the node emitted last; the
// node goes under the current parent (NodeParentScope), which is also the composer's emit target. A restart scope
// composed alone goes through the NodeApplier: its parent node takes its children back as "last ones", the scope
// emits again (taking its nodes from there), and then the parent's children are put in order from the group tree:
// the nodes of the Layout groups found below the parent's own group, not descending into them. A skipped group
// keeps its nodes the same way: the applier finds them below the group and moves them, in order, from the parent's
// last children to its new ones, where the group's Layout calls would have put them. Below an overlay's group
// (LayerRootSlot) the nodes are its layer's, so neither search goes there.
#include "ui/layout/Layout.hpp"

#include <typeinfo>
#include <vector>

#include "platform/errors/StateError.hpp"
#include "ui/layout/LayerHost.hpp"

namespace orv::ui::layout {

namespace {
thread_local LayoutNode* currentParent = nullptr;
thread_local unit::Density density;

class NodeSlot final : public runtime::Slot {
  public:
    std::shared_ptr<NodeMemory> memory = std::make_shared<NodeMemory>();
};

NodeSlot* nodeSlotOf(const runtime::detail::Group& group) {
    auto* slot = group.slot.get();
    return slot && typeid(*slot) == typeid(NodeSlot) ? static_cast<NodeSlot*>(slot) : nullptr;
}

// An overlay's group: the nodes below it are its layer's.
bool holdsLayer(const runtime::detail::Group& group) {
    auto* slot = group.slot.get();
    return slot && typeid(*slot) == typeid(LayerRootSlot);
}

void collectNodes(const runtime::detail::Group& group, std::vector<LayoutNode*>& out) {
    for (const auto& child : group.children) {
        if (NodeSlot* slot = nodeSlotOf(*child)) {
            if (slot->memory->node)
                out.push_back(slot->memory->node);
        } else if (!holdsLayer(*child)) {
            collectNodes(*child, out);
        }
    }
}

class NodeApplier final : public runtime::Applier {
  public:
    void recompose(void* target, runtime::detail::Group& scope, const std::function<void()>& content) override {
        LayoutNode& parent = *static_cast<LayoutNode*>(target);
        // The parent's own group: the nearest Layout or overlay group above the scope, else the root (the scene's
        // node).
        const runtime::detail::Group* owner = scope.parent;
        while (owner->parent && !nodeSlotOf(*owner) && !holdsLayer(*owner))
            owner = owner->parent;
        parent.startPartialComposition();
        struct Finish {
            LayoutNode& parent;
            const runtime::detail::Group& owner;
            ~Finish() {
                std::vector<LayoutNode*> order;
                collectNodes(owner, order);
                parent.finishPartialComposition(order);
            }
        } finish{parent, *owner};
        detail::NodeParentScope emitting(parent, parent.density());
        content();
    }
    bool keep(void* target, const runtime::detail::Group& group) override {
        LayoutNode& parent = *static_cast<LayoutNode*>(target);
        std::vector<LayoutNode*> nodes;
        collectNodes(group, nodes);
        for (const LayoutNode* node : nodes) {
            if (!node->isLastChildOf(parent))
                return false;
        }
        for (LayoutNode* node : nodes)
            parent.addChild(LayoutNode::takeFrom(*node));
        return true;
    }
};

NodeApplier applier;

class FunctionPolicy final : public MeasurePolicy {
  public:
    explicit FunctionPolicy(MeasureFunction fn) : fn_(std::move(fn)) {}
    MeasureResult measure(MeasureScope& s, std::span<Measurable* const> children, const unit::Constraints& c) override {
        return fn_(s, children, c);
    }

  private:
    MeasureFunction fn_;
};
}  // namespace

namespace detail {
NodeParentScope::NodeParentScope(LayoutNode& parent, unit::Density d)
    : previous_(currentParent), previousDensity_(density) {
    currentParent = &parent;
    density = d;
    if (runtime::isComposing()) {
        auto& composer = runtime::currentComposer();
        previousTarget_ = composer.emitTarget();
        composer.setEmitTarget({&applier, &parent});
    }
}
NodeParentScope::~NodeParentScope() {
    currentParent = previous_;
    density = previousDensity_;
    if (runtime::isComposing())
        runtime::currentComposer().setEmitTarget(previousTarget_);
}
unit::Density currentDensity() {
    return density;
}
LayoutNode* currentParentNode() {
    return currentParent;
}

size_t emittedChildCount() {
    return currentParent ? currentParent->children().size() : 0;
}
}  // namespace detail

void Layout(const Modifier& modifier, std::shared_ptr<MeasurePolicy> policy, const Content& content, const Site& site) {
    if (!currentParent)
        throw platform::errors::StateError("Layouts can only be emitted inside a scene's content");
    runtime::detail::GroupScope group(site);
    auto& slot = group.group().slot;
    if (!slot)
        slot = std::make_unique<NodeSlot>();
    NodeSlot* nodeSlot = nodeSlotOf(group.group());
    if (!nodeSlot)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    const auto& memory = nodeSlot->memory;
    std::unique_ptr<LayoutNode> made;
    if (memory->node && memory->node->canTake(modifier, density))
        made = LayoutNode::takeFrom(*memory->node);
    if (made) {
        made->reuse(modifier, std::move(policy));
    } else {
        made = std::make_unique<LayoutNode>(modifier, std::move(policy), density);
        made->memory = memory;
        memory->node = made.get();
    }
    LayoutNode& node = currentParent->addChild(std::move(made));
    const auto& elements = modifier.elements();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i]->kind() == ModifierElement::Kind::POINTER_INPUT)
            static_cast<const AttachedElement&>(*elements[i]).composed(elements, i);
    }
    if (content) {
        detail::NodeParentScope scope(node, density);
        content();
    }
    node.finishComposition();
}

std::shared_ptr<MeasurePolicy> measurePolicyOf(MeasureFunction measure) {
    return std::make_shared<FunctionPolicy>(std::move(measure));
}

void Layout(const Modifier& modifier, MeasureFunction measure, const Content& content, const Site& site) {
    Layout(modifier, measurePolicyOf(std::move(measure)), content, site);
}

// Intrinsics by measuring: the size under the other dimension given and this one unbounded.
int MeasurePolicy::minIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> children, int height) {
    return maxIntrinsicWidth(s, children, height);
}
int MeasurePolicy::maxIntrinsicWidth(MeasureScope& s, std::span<Measurable* const> children, int height) {
    return measure(s, children, {0, unit::Constraints::INFINITE, 0, height}).width;
}
int MeasurePolicy::minIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> children, int width) {
    return maxIntrinsicHeight(s, children, width);
}
int MeasurePolicy::maxIntrinsicHeight(MeasureScope& s, std::span<Measurable* const> children, int width) {
    return measure(s, children, {0, width, 0, unit::Constraints::INFINITE}).height;
}

}  // namespace orv::ui::layout
