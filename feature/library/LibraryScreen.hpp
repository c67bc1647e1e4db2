#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/component/OrvelRowActions.hpp"
#include "feature/library/LibraryModel.hpp"
#include "feature/library/LibraryViewModel.hpp"
#include "feature/library/ListWindow.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/resources/LocalizedResource.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::library {

// The games library drawn from its state alone: in the list window, the console filter (two consoles or more),
// the arrangement control, the nothing-found row for a query without matches, then each section under its
// heading (none under TITLE) and its game rows. A row tap first takes the focus from the search field. Rows are
// keyed "game:" + id, so no game id can collide with the fixed keys. Composable.
void LibraryScreen(const LibraryState& state, std::function<void(const LibraryIntent&)> onIntent,
                   const ui::layout::Modifier& modifier = {}, bool pinnedSearch = true,
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// The rows LibraryScreen puts in its list window, in order: "consoles" (two consoles or more), "arrangement",
// "nothing-found" (no match for a query), then per section i "heading:<i>" (not under TITLE) and its games as
// "game:<id>", each with its row type. A game tap clears `focus` (when given) before it sends OpenGame.
void libraryRows(ui::lazy::LazyListScope& list, const LibraryState& state,
                 std::function<void(const LibraryIntent&)> onIntent, ui::input::FocusManager* focus,
                 std::string unknownHeading);

// One heading line in the accent label style, marked as a heading. Composable.
void SectionHeading(const std::string& text, const ui::layout::Modifier& modifier = {},
                    const ui::runtime::Site& site = ui::runtime::Site::current());

// A game's row: artwork, title, the publisher (the system under PUBLISHER or without one) and its track count,
// the row actions that are given (the cursor column kept when one is missing). Composable.
void GameRow(const GameListItem& item, LibraryArrangement arrangement, std::function<void()> onClick,
             std::function<void()> onToggleFavorite = {}, std::function<void()> onTogglePlaylist = {},
             const ui::runtime::Site& site = ui::runtime::Site::current());

// The trailing slot of a list row: the heart and the playlist button when both actions are given, the heart alone
// with only its action, else none (empty).
std::function<void()> rowActions(bool isFavorite, std::function<void()> onToggleFavorite,
                                 std::function<void()> onTogglePlaylist,
                                 design::component::OrvelPlaylistAction playlistAction);

// The fast scroller's labels of the games library: the section at a list position (positions before the first
// section belong to it, those past the end to the last), its heading (`unknownHeading` for none) when headings are
// drawn, else the index letter of the game at that position. `firstRow` is the position of the first section's
// first row.
RowLabel libraryLabels(const std::vector<GameSection>& sections, bool headings, int firstRow,
                       std::string unknownHeading);

const ui::resources::TextResource& arrangementResource(LibraryArrangement arrangement);
// The arrangement's label in the app language. Composable.
std::string arrangementLabel(LibraryArrangement arrangement);

namespace detail {
// The route's effect job of a games library: each open effect calls the latest `onOpenGame`. Composable.
void CollectGameOpenings(const std::shared_ptr<LibraryViewModel>& viewModel,
                         std::function<void(const std::string&)> onOpenGame,
                         const ui::runtime::Site& site = ui::runtime::Site::current());
}  // namespace detail

}  // namespace orv::feature::library
