#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/component/OrvelRowActions.hpp"
#include "feature/playlist/PlaylistContract.hpp"
#include "feature/playlist/PlaylistViewModel.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/lazy/LazyListState.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::playlist {

using PlaylistIntents = std::function<void(const PlaylistIntent&)>;

// The empty space between the header and the list (or the empty text).
inline constexpr ui::unit::Dp HeaderGap{8.f};
// The strip at each row's right end where a press takes the row in arrange mode, and the handle drawn in it.
inline constexpr ui::unit::Dp HandleWidth{2 * design::component::RowActionWidth.value};
// The drawn size of the header's shuffle and repeat icons and of a row's drag handle.
inline constexpr ui::unit::Dp HeaderIconSize{20.f};
inline constexpr ui::unit::Dp HandleIconSize{20.f};

// The playlist tab: the view model's state drawn by PlaylistScreen, its intents sent back, its effects turned into
// the host's actions (the latest ones given). `onShare` empty: the host offers no sharing, the menu leaves it out
// and a Share effect runs nothing. Composable.
void PlaylistRoute(std::shared_ptr<PlaylistViewModel> viewModel, std::function<void()> onExport,
                   std::function<void()> onImport, std::function<void()> onShare,
                   const ui::layout::Modifier& modifier = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// The stateless tab: one framed window with the playlist title, a spinner while loading, then the header and the
// empty text or the rows. It keeps whether the clear question is open and whether arrange mode is on in the saved
// state, and the order the user arranged (until the state reports it) while composed. Composable.
void PlaylistScreen(const PlaylistState& state, PlaylistIntents onIntent, const ui::layout::Modifier& modifier = {},
                    bool canShare = true, bool arrangeAtStart = false,
                    const ui::runtime::Site& site = ui::runtime::Site::current());

// Which of the header's commands are offered and which may run now.
struct HeaderCommands {
    bool hasRows = false;     // Play all, Clear, Export and Share need rows
    bool idle = false;        // no export or import runs: Export, Import and Share
    bool canShare = false;    // the host offers sharing: the menu lists Share
    bool canArrange = false;  // two rows or more: Arrange

    bool operator==(const HeaderCommands&) const = default;
};

// The playlist-wide commands of normal mode: Play all and Clear (wrapping under each other when narrow), shuffle,
// repeat and the menu of arrange, export, import and share. Composable.
void Header(const PlaylistState& state, const HeaderCommands& commands, const PlaylistIntents& onIntent,
            std::function<void()> onClear, std::function<void()> onArrange,
            const ui::runtime::Site& site = ui::runtime::Site::current());

// Arrange mode's header: the done button and the hint, `padding` kept free at its end. Composable.
void ArrangeHeader(std::function<void()> onDone, ui::unit::Dp padding,
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// A row of normal mode: a click plays the playlist from it; the heart toggles the favourite, the X removes it.
// Composable.
void PlaylistRow(const PlaylistTrackItem& item, const PlaylistIntents& onIntent,
                 const ui::runtime::Site& site = ui::runtime::Site::current());

// A row of arrange mode: no click, the drag handle at its end, inverted while `isDragged`, and the move-up and
// move-down actions for assistive tools (each only when given). Composable.
void ArrangedRow(const PlaylistTrackItem& item, bool isDragged, std::function<void()> moveUp,
                 std::function<void()> moveDown, const ui::layout::Modifier& modifier = {},
                 const ui::runtime::Site& site = ui::runtime::Site::current());

// The rows in the arranged order: those of `tracks` that `localOrder` names, in its order, then the rest in their
// own order; `tracks` as they are without a local order. Never hides or repeats a row.
std::vector<PlaylistTrackItem> shownRowsOf(const std::vector<PlaylistTrackItem>& tracks,
                                           const std::optional<std::vector<std::int64_t>>& localOrder);

// The fast scroller's bubble for the row at `index`: its number from 1, plain digits.
std::string rowLabel(int index);

// The shown order after a drag's onMove(from, to): `shown` with the row at `from` moved to `to`. None when the
// indexes, which come from the list's last `layout`, are stale: the row the layout has at `from` is not the shown
// row there (the rows changed since), or either index lies outside the shown rows.
std::optional<std::vector<std::int64_t>> draggedOrder(const std::vector<std::int64_t>& shown,
                                                      const ui::lazy::LazyListLayoutInfo& layout, int from, int to);

// The Move that puts `entryId` before its successor in `order` (none when it is last); none at all when `order`
// does not hold the entry (the row did not move within it).
std::optional<playlist_intent::Move> moveIn(const std::vector<std::int64_t>& order, std::int64_t entryId);

}  // namespace orv::feature::playlist
