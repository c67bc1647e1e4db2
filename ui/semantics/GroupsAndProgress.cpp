#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::ui::semantics {

layout::Modifier selectableGroup() {
    return layout::Modifier().semantics([](layout::SemanticsConfiguration& c) { c.selectableGroup = true; });
}

layout::Modifier progressSemantics() {
    return layout::Modifier().semantics([](layout::SemanticsConfiguration& c) {
        c.mergeDescendants = true;
        c.progressBarRangeInfo = layout::ProgressBarRangeInfo::INDETERMINATE;
    });
}

SemanticsMatcher isSelectableGroup() {
    return {"is a selectable group", [](const SemanticsNode& n) { return n.config.selectableGroup; }};
}

SemanticsMatcher hasIndeterminateProgress() {
    return {"has indeterminate progress", [](const SemanticsNode& n) {
                return n.config.progressBarRangeInfo && n.config.progressBarRangeInfo->isIndeterminate();
            }};
}

}  // namespace orv::ui::semantics
