#pragma once

#include "ui/layout/Measurable.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::ui::layout {

// Marks a child so that its parent's custom layout can tell it apart among its measurables (any value with ==).
// Chain it with then(); a later layoutId in the chain replaces an earlier one.
Modifier layoutId(runtime::AnyKey id);
template <typename T>
Modifier layoutId(const T& value) {
    return layoutId(runtime::AnyKey::of(value));
}

// Whether the measurable's layout id equals `value`.
template <typename T>
bool hasLayoutId(const Measurable& measurable, const T& value) {
    return measurable.parentData().layoutId == runtime::AnyKey::of(value);
}

}  // namespace orv::ui::layout
