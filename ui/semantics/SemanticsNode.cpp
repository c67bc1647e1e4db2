// The semantics tree, built from the layout tree on demand.
//
// Each layout node contributes at most one semantics node: its semantics elements applied in chain order, with
// the bounds of the coordinator the first one attaches to, and the part of them left by the clipping steps above. Nodes
// without semantics pass their children up to the nearest node that has them. In the merged tree a node that merges its
// descendants absorbs every descendant's descriptions and texts (and properties it lacks itself), except descendants
// that merge their own and hidden ones, which are not read as part of it.
#include "ui/semantics/SemanticsNode.hpp"

#include <climits>
#include <optional>

namespace orv::ui::semantics {

namespace {

struct Own {
    unit::IntRect bounds;
    layout::SemanticsConfiguration config;
    unit::IntRect visible;
};

// Also moves `origin` to the node's content and narrows `clip` by the node's clipping steps.
std::optional<Own> ownSemantics(const layout::LayoutNode& node, unit::IntOffset parentOrigin, unit::IntOffset& origin,
                                unit::IntRect& clip) {
    origin = parentOrigin;
    std::optional<Own> own;
    for (const auto& coordinator : node.coordinators()) {
        origin = origin + coordinator->position();
        unit::IntRect bounds = unit::IntRect::of(origin, coordinator->size());
        for (const auto& [index, element] : coordinator->attached()) {
            if (element->kind() != layout::ModifierElement::Kind::SEMANTICS)
                continue;
            if (!own)
                own.emplace(Own{bounds, {}, bounds.intersect(clip)});
            static_cast<const layout::SemanticsElement*>(element)->apply(own->config);
        }
        if (coordinator->clipsContent())
            clip = clip.intersect(bounds);
    }
    if (own && own->visible.isEmpty())
        own->visible = {};
    return own;
}

constexpr unit::IntRect NO_CLIP{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

void absorb(SemanticsNode& into, const layout::SemanticsConfiguration& c) {
    if (c.contentDescription)
        into.contentDescriptions.push_back(*c.contentDescription);
    if (c.text)
        into.texts.push_back(*c.text);
    auto& m = into.config;
    if (!m.stateDescription)
        m.stateDescription = c.stateDescription;
    if (!m.role)
        m.role = c.role;
    if (!m.selected)
        m.selected = c.selected;
    if (!m.progressBarRangeInfo)
        m.progressBarRangeInfo = c.progressBarRangeInfo;
    if (!m.setProgress)
        m.setProgress = c.setProgress;
    if (!m.liveRegion)
        m.liveRegion = c.liveRegion;
    for (const auto& a : c.customActions)
        m.customActions.push_back(a);
}

class Builder {
  public:
    explicit Builder(TreeMode mode) : mode_(mode) {}

    // Adds the nodes of `node`'s subtree; `parent` is the nearest semantics node above (-1: none).
    void visit(const layout::LayoutNode& node, unit::IntOffset parentOrigin, unit::IntRect clip, int parent,
               int mergingInto) {
        unit::IntOffset origin;
        auto own = ownSemantics(node, parentOrigin, origin, clip);
        int self = parent;
        int merging = mergingInto;
        if (own) {
            bool separate = mergingInto < 0 || own->config.mergeDescendants;
            if (mode_ == TreeMode::UNMERGED || separate) {
                self = static_cast<int>(out.size());
                SemanticsNode n{self, own->bounds, own->config, {}, {}, {}, own->visible};
                if (own->config.contentDescription)
                    n.contentDescriptions.push_back(*own->config.contentDescription);
                if (own->config.text)
                    n.texts.push_back(*own->config.text);
                out.push_back(std::move(n));
                if (parent >= 0)
                    out[parent].children.push_back(self);
                if (mode_ == TreeMode::MERGED)
                    merging = own->config.mergeDescendants ? self : -1;
            } else if (own->config.hidden) {
                return;  // neither read as part of the merging node nor separately
            } else {
                absorb(out[mergingInto], own->config);
            }
        }
        for (const auto& child : node.children())
            visit(*child, origin, clip, self, merging);
    }

    std::vector<SemanticsNode> out;

  private:
    TreeMode mode_;
};

}  // namespace

std::vector<SemanticsNode> buildSemanticsTree(const layout::LayoutNode& root, TreeMode mode) {
    Builder builder(mode);
    builder.visit(root, {}, NO_CLIP, -1, -1);
    return std::move(builder.out);
}

SemanticsMatcher SemanticsMatcher::operator&&(const SemanticsMatcher& other) const {
    return {description + " and " + other.description,
            [a = matches, b = other.matches](const SemanticsNode& n) { return a(n) && b(n); }};
}

namespace {
bool anyEquals(const std::vector<std::string>& values, const std::string& wanted) {
    for (const auto& v : values) {
        if (v == wanted)
            return true;
    }
    return false;
}
const char* roleName(layout::Role role) {
    switch (role) {
        case layout::Role::BUTTON:
            return "Button";
        case layout::Role::CHECKBOX:
            return "Checkbox";
        case layout::Role::SWITCH:
            return "Switch";
        case layout::Role::RADIO_BUTTON:
            return "RadioButton";
        case layout::Role::TAB:
            return "Tab";
        case layout::Role::IMAGE:
            return "Image";
        case layout::Role::DROPDOWN_LIST:
            return "DropdownList";
    }
    return "?";
}
}  // namespace

SemanticsMatcher hasTestTag(std::string tag) {
    return {"TestTag = '" + tag + "'", [tag](const SemanticsNode& n) { return n.config.testTag == tag; }};
}
SemanticsMatcher hasContentDescription(std::string description) {
    return {"ContentDescription = '" + description + "'",
            [description](const SemanticsNode& n) { return anyEquals(n.contentDescriptions, description); }};
}
SemanticsMatcher hasText(std::string text) {
    return {"Text = '" + text + "'", [text](const SemanticsNode& n) { return anyEquals(n.texts, text); }};
}
SemanticsMatcher hasRole(layout::Role role) {
    return {std::string("Role = ") + roleName(role), [role](const SemanticsNode& n) { return n.config.role == role; }};
}
SemanticsMatcher hasClickAction() {
    return {"has a click action", [](const SemanticsNode& n) { return static_cast<bool>(n.config.onClick); }};
}
SemanticsMatcher isSelected() {
    return {"is selected", [](const SemanticsNode& n) { return n.config.selected == true; }};
}
SemanticsMatcher isEnabled() {
    return {"is enabled", [](const SemanticsNode& n) { return !n.config.disabled; }};
}

}  // namespace orv::ui::semantics
