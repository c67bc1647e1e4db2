#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "ui/input/Focus.hpp"
#include "ui/layout/ComposeScene.hpp"

namespace orv::ui::input {

// The order the keyboard moves the focus in: the focusable elements in layout order (a parent's children in the
// order they were composed, depth first), enabled, laid out with a size and at least partly inside the window or
// in a scrolling container (which brings the one focused into view).

enum class FocusGroupAxis { HORIZONTAL, VERTICAL };

// How Tab passes a focus group: through each of its members, or once (a toolbar, a row of choices): Tab reaches
// the member that has the focus, else the selected one (by its semantics: a row of choices' chosen one), else the
// group's first, and leaves the group from there. Home and End move inside such a group to its first and last.
enum class FocusGroupTabStops { EACH, ONE };

// Makes the node's focusable descendants one group for the arrow keys: Left and Right (HORIZONTAL) or Up and Down
// (VERTICAL) move the focus to the nearest one lying wholly past the focused one that way (in line with it
// first: a list's next row rather than the button beside it), stopping at the ends, and bring it into view. Tab
// passes through each of them, or stops once in the group (`stops`).
layout::Modifier focusGroup(FocusGroupAxis axis, FocusGroupTabStops stops = FocusGroupTabStops::EACH);
// A list of choices of which one is chosen (a radio group) whose choices lie along `axis`: one Tab stop, entered at
// the chosen one; all four arrows move along it (Up and Left back, Down and Right on), stopping at its ends; Home and
// End go to its ends; Space chooses the focused one, as Enter does.
layout::Modifier radioGroup(FocusGroupAxis axis = FocusGroupAxis::VERTICAL);
// Places the node's focusable elements among those of its siblings for Tab: siblings are gone through by this index,
// the lower first (0 for a node without one), and in composition order among equal ones. Drawing and the pointer's
// hit order stay the composition's, so an element drawn over another (and hit first) can still come first or later
// to the keyboard, in the order it is read.
layout::Modifier focusTraversalIndex(int index);
// Keeps Tab inside the node while it is in the scene (a dialog's or a focusable popup's content): the topmost layer
// holding one is all Tab goes through.
layout::Modifier focusTrap();

// The topmost layer holding a focus trap (a dialog, a focusable popup), which has the keyboard to itself while it
// is in the scene; none when no layer holds one.
const layout::LayoutNode* keyboardLayer(const layout::ComposeScene& scene);

// The nodes from `node` down to the one holding `target`; empty when it is not below `node`.
std::vector<const layout::LayoutNode*> pathToTarget(const layout::LayoutNode& node, const FocusTarget& target);
// The path to `target` through the scene's layers (topmost first) and the main content.
std::vector<const layout::LayoutNode*> pathToTarget(const layout::ComposeScene& scene, const FocusTarget& target);

// The focusable targets under `node`, in order; `window` is the window's size (targets outside it are left out).
// Without a window, where the targets were laid out does not count (a layer not laid out yet). A group below
// `node` that Tab stops in once gives one target: `focused` when it is that group's, else the group's first.
std::vector<std::shared_ptr<FocusTarget>> focusOrder(const layout::LayoutNode& node,
                                                     std::optional<unit::IntSize> window,
                                                     const FocusTarget* focused = nullptr);
// What Tab goes through: the targets under the topmost layer's focus trap, else those of the main content.
std::vector<std::shared_ptr<FocusTarget>> focusOrder(const layout::ComposeScene& scene,
                                                     const FocusTarget* focused = nullptr);

// Moves the focus to the target after (or before) the focused one in focusOrder(scene), round from the last to the
// first; with none focused, to the first (or last), and brings it into view. False when there is no target.
bool moveFocus(const layout::ComposeScene& scene, FocusManager& focus, bool forward);
// Moves the focus to the first (or `last`) member of the innermost group around the focused target that Tab stops
// in once, and brings it into view; false when there is none.
bool moveFocusToGroupEnd(const layout::ComposeScene& scene, FocusManager& focus, bool last);
// Moves the focus along the innermost group of `axis` (or radio group of either axis) around the focused target;
// false when there is none or nothing lies past the focused target that way.
bool moveFocusInGroup(const layout::ComposeScene& scene, FocusManager& focus, FocusGroupAxis axis, bool forward);

// Whether the innermost focus group around `target` is a radio group.
bool inRadioGroup(const layout::ComposeScene& scene, const FocusTarget& target);

}  // namespace orv::ui::input
