#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/layout/LayoutNode.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::ui::semantics {

// Which tree a query reads: merged (a node that merges its descendants carries their descriptions and texts,
// and they are not separate nodes) or unmerged (every node that says something).
enum class TreeMode { MERGED, UNMERGED };

// A node of the semantics tree: its bounds in the scene (pixels), its own configuration (merged with its
// descendants' in the merged tree), and every content description and text it reads as, in order.
struct SemanticsNode {
    int id = 0;
    unit::IntRect boundsInRoot;
    layout::SemanticsConfiguration config;
    std::vector<std::string> contentDescriptions;
    std::vector<std::string> texts;
    // Ids of the nodes directly below (in the same tree mode).
    std::vector<int> children;
    // The part of the bounds that the clipping nodes around it leave visible (empty: none).
    unit::IntRect visibleBoundsInRoot;
};

// The semantics nodes of the tree under `root`, in depth-first order (a parent before its children). Ids are
// positions in this order.
std::vector<SemanticsNode> buildSemanticsTree(const layout::LayoutNode& root, TreeMode mode);

// A test on one node, with a description for error messages.
struct SemanticsMatcher {
    std::string description;
    std::function<bool(const SemanticsNode&)> matches;
    SemanticsMatcher operator&&(const SemanticsMatcher& other) const;
};

SemanticsMatcher hasTestTag(std::string tag);
SemanticsMatcher hasContentDescription(std::string description);
SemanticsMatcher hasText(std::string text);
SemanticsMatcher hasRole(layout::Role role);
SemanticsMatcher hasClickAction();
SemanticsMatcher isSelected();
SemanticsMatcher isEnabled();

}  // namespace orv::ui::semantics
