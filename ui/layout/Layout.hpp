#pragma once

#include <functional>
#include <memory>

#include "ui/layout/LayoutNode.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::layout {

using Content = std::function<void()>;
using runtime::Site;

// Emits a layout node measured by `policy` with the nodes `content` emits as its children. Only inside a
// ComposeScene's content (StateError otherwise).
void Layout(const Modifier& modifier, std::shared_ptr<MeasurePolicy> policy, const Content& content,
            const Site& site = Site::current());
// A measure policy made of a measure function (intrinsics are approximated by measuring).
std::shared_ptr<MeasurePolicy> measurePolicyOf(MeasureFunction measure);
// A custom layout from a measure function (intrinsics are approximated by measuring).
void Layout(const Modifier& modifier, MeasureFunction measure, const Content& content = {},
            const Site& site = Site::current());

namespace detail {
// The node that emitted nodes go under, and the density they measure with, while a scene composes.
class NodeParentScope {
  public:
    NodeParentScope(LayoutNode& parent, unit::Density density);
    ~NodeParentScope();
    NodeParentScope(const NodeParentScope&) = delete;
    NodeParentScope& operator=(const NodeParentScope&) = delete;

  private:
    LayoutNode* previous_;
    unit::Density previousDensity_;
    runtime::EmitTarget previousTarget_;
};
unit::Density currentDensity();
// The node now being composed that emitted nodes go under (nullptr outside a scene's content).
LayoutNode* currentParentNode();
// How many nodes have been emitted so far under the node being composed (a list counts each item's nodes).
size_t emittedChildCount();
}  // namespace detail

}  // namespace orv::ui::layout
