#include "ui/layout/Layout.hpp"

#include "platform/errors/StateError.hpp"

namespace orv::ui::layout {

namespace {
thread_local LayoutNode* currentParent = nullptr;
thread_local unit::Density density;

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
}
NodeParentScope::~NodeParentScope() {
    currentParent = previous_;
    density = previousDensity_;
}
unit::Density currentDensity() {
    return density;
}
size_t emittedChildCount() {
    return currentParent ? currentParent->children().size() : 0;
}
}  // namespace detail

void Layout(const Modifier& modifier, std::shared_ptr<MeasurePolicy> policy, const Content& content, const Site& site) {
    if (!currentParent)
        throw platform::errors::StateError("Layouts can only be emitted inside a scene's content");
    runtime::detail::GroupScope group(site);
    using MemorySlot = runtime::detail::ValueSlot<std::shared_ptr<NodeMemory>>;
    auto& slot = group.group().slot;
    if (!slot)
        slot = std::make_unique<MemorySlot>(std::make_shared<NodeMemory>(), runtime::AnyKey{});
    const auto& memory = runtime::detail::slotOf<std::shared_ptr<NodeMemory>>(group.group()).value;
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
    if (content) {
        detail::NodeParentScope scope(node, density);
        content();
    }
    node.finishComposition();
}

void Layout(const Modifier& modifier, MeasureFunction measure, const Content& content, const Site& site) {
    Layout(modifier, std::make_shared<FunctionPolicy>(std::move(measure)), content, site);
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
