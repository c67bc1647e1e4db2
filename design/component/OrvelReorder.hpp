#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "ui/layout/Modifier.hpp"
#include "ui/lazy/LazyListState.hpp"
#include "ui/runtime/AnyKey.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The depth of the auto-scroll zone at each end of the viewport, and the most the list scrolls in one frame.
inline constexpr ui::unit::Dp ScrollEdge{56.f};
inline constexpr ui::unit::Dp ScrollStep{14.f};

// Drag to reorder for a vertical lazy list whose items carry stable keys. A press in the handle strip at the list's
// right edge takes the row under it at once; the row follows the pointer, the rows its centre passes make way, and
// the list scrolls by itself while the row is held near its top or bottom edge. The reordering is the owner's:
//
// - Each item has the key the state reports in draggingKey().
// - The owner draws the dragged row shifted by startOffset() + dragOffset() - movingItem()->offset (0 without a
//   moving item), read while drawing, so following the pointer redraws and composes nothing.
// - onMove(from, to): move the row at `from` to `to` in the order shown. Both indexes come from the list's layout
//   current at the call and lie within its item count; the owner moves rows in its own order and checks them
//   against it, since the rows can change between a layout and a pointer event and leave them stale.
// - onDrop(key): commit the order. It comes exactly once per drag: on release, on loss of the pointer and when the
//   gesture is cancelled (the modifier removed, the state replaced).
//
// A handle: copies share one state. Not saved; a drag does not outlive its screen. Main thread only.
class OrvelReorderState {
  public:
    explicit OrvelReorderState(ui::lazy::LazyListState listState);

    const ui::lazy::LazyListState& listState() const;
    // Observable: the key of the dragged row; none while no drag is under way.
    std::optional<ui::runtime::AnyKey> draggingKey() const;
    // Observable: how far the dragged row has travelled along the list since the drag began, px, down positive.
    float dragOffset() const;
    // The dragged row's offset in the list when the drag began, px.
    int startOffset() const;
    // The dragged row among the visible items of the current layout; none without a drag or when it is not shown.
    std::optional<ui::lazy::LazyListItemInfo> movingItem() const;

    // Swaps the dragged row with the visible row under its centre (one move per layout of the list).
    void makeWay();
    // Ends the drag and reports it to onDrop; nothing when no drag is under way.
    void drop();

    // What the gesture does: takes `row`, and moves it to `dragOffset` from where it was taken.
    void take(const ui::lazy::LazyListItemInfo& row);
    void setDragOffset(float dragOffset);

    // Kept current by rememberOrvelReorderState after each composition.
    void setCallbacks(std::function<void(int, int)> onMove, std::function<void(const ui::runtime::AnyKey&)> onDrop,
                      std::function<void()> onPick);

    bool operator==(const OrvelReorderState& other) const { return data_ == other.data_; }

  private:
    struct Data;
    std::shared_ptr<Data> data_;
};

// The state of one reorderable list, new for a new `listState`, with its callbacks kept current; while a drag is
// under way it scrolls the list at its edges once per frame. The pick performs the window's long-press haptic
// feedback (nothing on the desktop). Composable.
OrvelReorderState rememberOrvelReorderState(const ui::lazy::LazyListState& listState,
                                            std::function<void(int, int)> onMove,
                                            std::function<void(const ui::runtime::AnyKey&)> onDrop,
                                            const ui::runtime::Site& site = ui::runtime::Site::current());

// The pointer handling of drags: applied to the list itself (so pointer positions are those of its items), it takes
// presses in the `handleWidth` strip at its right edge over a row, before the list and the rows see them; other
// presses are left to them. Other pointers are ignored during a drag. A new state restarts it, ending a drag.
ui::layout::Modifier orvelReorderHandles(const ui::layout::Modifier& modifier, const OrvelReorderState& state,
                                         ui::unit::Dp handleWidth);

}  // namespace orv::design::component
