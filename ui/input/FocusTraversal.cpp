// Focus traversal: walks the layout tree for the nodes carrying focus targets. Groups and traps are plain marker
// elements on a node; nothing is registered, so the order is always the tree's of the last composition.
#include "ui/input/FocusTraversal.hpp"

#include <algorithm>

namespace orv::ui::input {

namespace {

// A pure marker: attach() does nothing, and the traversal functions read the fields back from the
// node through elementOf() on each key move. A change to the fields therefore counts as soon as
// the node carries the new element.
class FocusGroupElement final : public layout::AttachedElement {
  public:
    FocusGroupElement(FocusGroupAxis axis, FocusGroupTabStops stops, bool radio = false)
        : axis(axis), stops(stops), radio(radio) {}
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
    FocusGroupAxis axis;
    FocusGroupTabStops stops;
    // A radio group: every arrow moves along it, and Space chooses.
    bool radio;
};

class FocusIndexElement final : public layout::AttachedElement {
  public:
    explicit FocusIndexElement(int index) : index(index) {}
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
    int index;
};

class FocusTrapElement final : public layout::AttachedElement {
  public:
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext&) const override {}
};

template <typename Element>
const Element* elementOf(const layout::LayoutNode& node) {
    // The first match in the chain wins, so a second group marker on the same node has no effect.
    // The kind is checked before the cast, so a marker reporting another kind would not be found.
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() != layout::ModifierElement::Kind::POINTER_INPUT)
            continue;
        if (auto* found = dynamic_cast<const Element*>(element.get()))
            return found;
    }
    return nullptr;
}

int traversalIndexOf(const layout::LayoutNode& node) {
    const FocusIndexElement* index = elementOf<FocusIndexElement>(node);
    return index ? index->index : 0;
}

// The node's children in the order Tab goes through them: by traversal index, then as composed.
std::vector<const layout::LayoutNode*> childrenInTraversalOrder(const layout::LayoutNode& node) {
    std::vector<const layout::LayoutNode*> children;
    children.reserve(node.children().size());
    for (const auto& child : node.children())
        children.push_back(child.get());
    // The sort must be stable, since that is what keeps equal indices in composition order.
    // Siblings with indices 0, -1, 0 come out as the second, the first, the third. An index is
    // compared among siblings only; it can't move a node out of its parent's place.
    std::stable_sort(children.begin(), children.end(), [](const layout::LayoutNode* a, const layout::LayoutNode* b) {
        return traversalIndexOf(*a) < traversalIndexOf(*b);
    });
    return children;
}

bool holdsTarget(const layout::LayoutNode& node, const FocusTarget& target) {
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() != layout::ModifierElement::Kind::POINTER_INPUT)
            continue;
        auto* focusTarget = dynamic_cast<const FocusTargetElement*>(element.get());
        if (focusTarget && focusTarget->target.get() == &target)
            return true;
    }
    return false;
}

// Depth-first search that uses `path` as its stack: on success it holds the nodes from the start
// down to the holder, on failure it is left as it was on entry. Composition order is enough here,
// as one target is sought by identity.
bool appendPath(const layout::LayoutNode& node, const FocusTarget& target,
                std::vector<const layout::LayoutNode*>& path) {
    path.push_back(&node);
    if (holdsTarget(node, target))
        return true;
    for (const auto& child : node.children()) {
        if (appendPath(*child, target, path))
            return true;
    }
    path.pop_back();
    return false;
}

// Enabled, laid out with a size, and inside the window or in a scrolling container that can bring it there (a page
// taller than the window, whose next element Tab scrolls to).
bool reachable(const FocusTarget& target, std::optional<unit::IntSize> window) {
    const unit::IntRect& r = target.boundsInRoot();
    // Without a window the bounds are not looked at, so a target with an empty rectangle still
    // counts as long as it is enabled.
    if (!window)
        return target.enabled();
    // The comparisons are strict, so touching an edge is not enough: in a window 800 wide, a left
    // of 799 is inside and a left of 800 is not.
    const bool inWindow = r.right > 0 && r.bottom > 0 && r.left < window->width && r.top < window->height;
    return target.enabled() && r.right > r.left && r.bottom > r.top && (inWindow || target.inScrollingContainer());
}

// The focus target of the first node under `node` whose semantics say it is selected (a row of choices' chosen
// one), or none.
const FocusTarget* selectedTarget(const layout::LayoutNode& node) {
    // Selection and target must sit on the same node, in either order in the chain, so both are
    // gathered over the whole chain before deciding. A later semantics element that states a
    // selection replaces what an earlier one said.
    std::optional<bool> selected;
    const FocusTarget* target = nullptr;
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() == layout::ModifierElement::Kind::SEMANTICS) {
            layout::SemanticsConfiguration said;
            static_cast<const layout::SemanticsElement&>(*element).apply(said);
            if (said.selected)
                selected = said.selected;
        } else if (element->kind() == layout::ModifierElement::Kind::POINTER_INPUT && !target) {
            if (auto* focusTarget = dynamic_cast<const FocusTargetElement*>(element.get()))
                target = focusTarget->target.get();
        }
    }
    if (selected.value_or(false) && target)
        return target;
    for (const auto& child : node.children()) {
        if (const FocusTarget* found = selectedTarget(*child))
            return found;
    }
    return nullptr;
}

// Appends the targets of `node` and then of its subtree. Group markers are looked up on the
// children only, not on `node` itself, so a call that starts at a group node lists its members
// even when Tab would stop there once. The group moves below depend on this.
void appendTargets(const layout::LayoutNode& node, std::optional<unit::IntSize> window, const FocusTarget* focused,
                   std::vector<std::shared_ptr<FocusTarget>>& order) {
    for (const auto& element : node.modifier().elements()) {
        if (element->kind() != layout::ModifierElement::Kind::POINTER_INPUT)
            continue;
        auto* focusTarget = dynamic_cast<const FocusTargetElement*>(element.get());
        // A target already in the list is not added again. focusAlong() finds its place by the
        // first match, so a duplicate would send Tab back to the earlier position.
        if (focusTarget && reachable(*focusTarget->target, window) &&
            std::find(order.begin(), order.end(), focusTarget->target) == order.end())
            order.push_back(focusTarget->target);
    }
    for (const layout::LayoutNode* child : childrenInTraversalOrder(node)) {
        const FocusGroupElement* group = elementOf<FocusGroupElement>(*child);
        if (!group || group->stops == FocusGroupTabStops::EACH) {
            appendTargets(*child, window, focused, order);
            continue;
        }
        // A group Tab stops in once: its focused member, else its selected one (a row of choices), else its first.
        std::vector<std::shared_ptr<FocusTarget>> members;
        // The members go to a list of their own so that one can be picked. Groups nested inside
        // have already been reduced to their single stop by the recursion.
        appendTargets(*child, window, focused, members);
        // Must come before the choice below, which falls back to members.front().
        if (members.empty())
            continue;
        const auto memberIs = [](const FocusTarget* wanted) {
            return [wanted](const auto& member) { return member.get() == wanted; };
        };
        // With members A, B, C, focus on B and C selected, the stop is B; with the focus elsewhere
        // it is C; if C is also disabled it is not among the members, and the stop is A. A null
        // `focused` or no selected target matches no member.
        auto stop = std::find_if(members.begin(), members.end(), memberIs(focused));
        if (stop == members.end())
            stop = std::find_if(members.begin(), members.end(), memberIs(selectedTarget(*child)));
        const auto& chosen = stop != members.end() ? *stop : members.front();
        if (std::find(order.begin(), order.end(), chosen) == order.end())
            order.push_back(chosen);
    }
}

// Checks a node before its children, so of nested traps the outermost is returned.
const layout::LayoutNode* findTrap(const layout::LayoutNode& node) {
    if (elementOf<FocusTrapElement>(node))
        return &node;
    for (const auto& child : node.children()) {
        if (auto* trap = findTrap(*child))
            return trap;
    }
    return nullptr;
}

bool focusAlong(const std::vector<std::shared_ptr<FocusTarget>>& order, FocusManager& focus, bool forward) {
    if (order.empty())
        return false;
    // With nothing focused, or a focused target outside the list (behind a dialog's trap, say),
    // there is no match and the move enters at one end.
    auto at = std::find(order.begin(), order.end(), focus.focused());
    std::ptrdiff_t count = static_cast<std::ptrdiff_t>(order.size());
    std::ptrdiff_t next = 0;
    if (at == order.end()) {
        next = forward ? 0 : count - 1;
    } else {
        next = (at - order.begin()) + (forward ? 1 : -1);
        // Adding `count` first keeps the value from being negative, as % keeps the sign in C++.
        // With three targets, going back from 0 gives (-1 + 3) % 3 = 2, and going on from 2 gives
        // (3 + 3) % 3 = 0.
        next = (next + count) % count;
    }
    const auto& target = order[static_cast<size_t>(next)];
    if (!focus.requestFocus(target))
        return false;
    target->bringIntoView(forward);
    return true;
}

// How far `r` lies past `from` along the axis in the direction, or none when it does not lie wholly past it.
std::optional<int> distancePast(const unit::IntRect& r, const unit::IntRect& from, FocusGroupAxis axis, bool forward) {
    // The gap is measured between facing edges, and touching counts as past. Going down from an
    // element with bottom 140, a top of 140 gives 0, while a top of 130 gives -10 and so none.
    int gap = 0;
    if (axis == FocusGroupAxis::VERTICAL)
        gap = forward ? r.top - from.bottom : from.top - r.bottom;
    else
        gap = forward ? r.left - from.right : from.left - r.right;
    return gap >= 0 ? std::optional<int>(gap) : std::nullopt;
}

// Compares the extents on the other axis: for a vertical move, whether the two share some width.
// Edges that only touch (0 to 50 and 50 to 100) do not overlap.
bool overlapsAcross(const unit::IntRect& r, const unit::IntRect& from, FocusGroupAxis axis) {
    if (axis == FocusGroupAxis::VERTICAL)
        return r.left < from.right && from.left < r.right;
    return r.top < from.bottom && from.top < r.bottom;
}

// The nearest target lying past `from` in the direction, those in line with it (a list's next row, not the heart
// beside it) first, the earlier in layout order on a tie; none when nothing lies past it.
std::shared_ptr<FocusTarget> nearestAlong(const std::vector<std::shared_ptr<FocusTarget>>& order,
                                          const FocusTarget& from, FocusGroupAxis axis, bool forward) {
    std::shared_ptr<FocusTarget> best;
    std::pair<bool, int> bestRank{};
    for (const auto& target : order) {
        if (target.get() == &from)
            continue;
        auto gap = distancePast(target->boundsInRoot(), from.boundsInRoot(), axis, forward);
        if (!gap)
            continue;
        // Pairs compare by the first member, and false sorts before true, so a target in line at
        // gap 40 beats one out of line at gap 5. The gap decides only within the same class.
        std::pair<bool, int> rank{!overlapsAcross(target->boundsInRoot(), from.boundsInRoot(), axis), *gap};
        // The `!best` test is needed because the initial rank {false, 0} would beat or tie with
        // the real ones. The strict comparison leaves the earlier target in place on a tie.
        if (!best || rank < bestRank) {
            best = target;
            bestRank = rank;
        }
    }
    return best;
}

}  // namespace

layout::Modifier focusGroup(FocusGroupAxis axis, FocusGroupTabStops stops) {
    return layout::Modifier().then(std::make_shared<const FocusGroupElement>(axis, stops));
}

layout::Modifier radioGroup(FocusGroupAxis axis) {
    return layout::Modifier().then(std::make_shared<const FocusGroupElement>(axis, FocusGroupTabStops::ONE, true));
}

layout::Modifier focusTraversalIndex(int index) {
    return layout::Modifier().then(std::make_shared<const FocusIndexElement>(index));
}

layout::Modifier focusTrap() {
    return layout::Modifier().then(std::make_shared<const FocusTrapElement>());
}

std::vector<const layout::LayoutNode*> pathToTarget(const layout::LayoutNode& node, const FocusTarget& target) {
    std::vector<const layout::LayoutNode*> path;
    appendPath(node, target, path);
    return path;
}

std::vector<const layout::LayoutNode*> pathToTarget(const layout::ComposeScene& scene, const FocusTarget& target) {
    const auto& layers = scene.layers();
    // Layers are stored bottom to top, hence the reverse walk.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (auto path = pathToTarget(**it, target); !path.empty())
            return path;
    }
    if (scene.root())
        return pathToTarget(*scene.root(), target);
    return {};
}

std::vector<std::shared_ptr<FocusTarget>> focusOrder(const layout::LayoutNode& node,
                                                     std::optional<unit::IntSize> window, const FocusTarget* focused) {
    std::vector<std::shared_ptr<FocusTarget>> order;
    appendTargets(node, window, focused, order);
    return order;
}

const layout::LayoutNode* keyboardLayer(const layout::ComposeScene& scene) {
    const auto& layers = scene.layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        if (findTrap(**it))
            return it->get();
    }
    return nullptr;
}

std::vector<std::shared_ptr<FocusTarget>> focusOrder(const layout::ComposeScene& scene, const FocusTarget* focused) {
    // The trap decides even if nothing under it can be focused: the list is then empty and Tab
    // moves nothing, rather than falling through to the main content. The second findTrap() can't
    // be null, as keyboardLayer() has just found one in that layer.
    if (const layout::LayoutNode* layer = keyboardLayer(scene))
        return focusOrder(*findTrap(*layer), scene.windowSize(), focused);
    if (!scene.root())
        return {};
    return focusOrder(*scene.root(), scene.windowSize(), focused);
}

bool moveFocus(const layout::ComposeScene& scene, FocusManager& focus, bool forward) {
    // The focused target is passed to focusOrder() so that a group with one stop is represented by
    // the member that has the focus. Otherwise focusAlong() might not find it in the list and
    // would start again from an end.
    return focusAlong(focusOrder(scene, focus.focused().get()), focus, forward);
}

bool moveFocusToGroupEnd(const layout::ComposeScene& scene, FocusManager& focus, bool last) {
    if (!focus.focused())
        return false;
    auto path = pathToTarget(scene, *focus.focused());
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const FocusGroupElement* group = elementOf<FocusGroupElement>(**it);
        // Groups that Tab goes through member by member are passed over, so Home and End can act
        // on a toolbar further out.
        if (!group || group->stops != FocusGroupTabStops::ONE)
            continue;
        // Members scrolled out of the window count: the one reached is brought into view.
        const auto members = focusOrder(**it, std::nullopt);
        if (members.empty())
            return false;
        const auto& next = last ? members.back() : members.front();
        // When the focus is already at that end no request is made, but the element is still
        // scrolled into view and the key counts as handled.
        if (next != focus.focused() && !focus.requestFocus(next))
            return false;
        next->bringIntoView(last);
        return true;
    }
    return false;
}

bool moveFocusInGroup(const layout::ComposeScene& scene, FocusManager& focus, FocusGroupAxis axis, bool forward) {
    if (!focus.focused())
        return false;
    auto path = pathToTarget(scene, *focus.focused());
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const FocusGroupElement* group = elementOf<FocusGroupElement>(**it);
        // A group along the other axis is passed over, so Down in a horizontal row nested in a
        // vertical list moves along the list.
        if (group && (group->axis == axis || group->radio)) {
            // Uses the group's own axis, not the key's: in a vertical radio group Left arrives
            // with `forward` false and moves up. The focused target need not be in the list, since
            // only its bounds serve as the starting point.
            auto next = nearestAlong(focusOrder(**it, scene.windowSize()), *focus.focused(), group->axis, forward);
            // The innermost matching group has the last word: at its end the move fails and outer
            // groups are not tried.
            if (!next || !focus.requestFocus(next))
                return false;
            next->bringIntoView(forward);
            return true;
        }
    }
    return false;
}

bool inRadioGroup(const layout::ComposeScene& scene, const FocusTarget& target) {
    auto path = pathToTarget(scene, target);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        // The first group met going outwards decides, so an ordinary group inside a radio group
        // gives false. A target that is not in the scene has an empty path and gives false too.
        if (const FocusGroupElement* group = elementOf<FocusGroupElement>(**it))
            return group->radio;
    }
    return false;
}

}  // namespace orv::ui::input
