#pragma once

#include "ui/layout/Modifier.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::ui::semantics {

// Marks the node's children as one group of mutually exclusive choices. Chain it with then().
layout::Modifier selectableGroup();
// Marks the node as progress of unknown amount: it merges its descendants and carries the indeterminate range.
layout::Modifier progressSemantics();

SemanticsMatcher isSelectableGroup();
SemanticsMatcher hasIndeterminateProgress();

}  // namespace orv::ui::semantics
