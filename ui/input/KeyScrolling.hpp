#pragma once

#include "ui/input/Focus.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/ModifierElements.hpp"

namespace orv::ui::input {

// The page keys (Page Up and Down, Home and End) for a scrolling page or list that scrolls up and down: the innermost
// one around the focused element, else (none focused, or none around it) the largest one in the layer that has the
// keyboard, or in the main content. It moves by a page or to its start or end, and once the next layout has placed
// it there, the focus follows into its view, to an element lying wholly in it: after Page Down the first of those
// that came into view, after Page Up and Home the first, after End the last (where the page did not move, Page Down
// goes to the last and Page Up to the first). False when there is no such page or list.
// Thread affinity: the main thread (the scene's).
bool scrollByKey(layout::ComposeScene& scene, FocusManager& focus, layout::ScrollKeyMove move);

}  // namespace orv::ui::input
