#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/lazy/LazyListScope.hpp"
#include "ui/runtime/AnyKey.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::feature::library {

// The search field a list screen hands its window, rebuilt on every composition.
struct ListSearch {
    // The query the view model applies now.
    std::string query;
    std::string placeholder;
    // The field's whole text (untrimmed) after each change the user makes.
    std::function<void(const std::string&)> onQueryChange;
    // True: the field stays above the list; false: it is the list's first row and scrolls away with it.
    bool pinned = true;
};

// The content types of the library lists' rows, so rows of one kind are reused for one another.
enum class ListItemType { SEARCH, CONSOLES, ARRANGEMENT, HEADING, GAME, TRACK, MESSAGE };

inline ui::runtime::AnyKey contentTypeOf(ListItemType type) {
    return ui::runtime::AnyKey::of(type);
}

// The gap between a pinned field and the list, also below the field's row in the list.
inline constexpr ui::unit::Dp ListGap{8.f};
// The share of the viewport the searching row takes when the field scrolls with the list.
inline constexpr float SearchingRowShare = 0.6f;
// How long a search stays unanswered before it shows a spinner.
inline constexpr int64_t SearchingAfterMs = 150;

// The fast scroller's bubble text of the caller's row at an index; none: no bubble.
using RowLabel = std::function<std::optional<std::string>(int index)>;
using ListContent = std::function<void(ui::lazy::LazyListScope&)>;

// What a long list has to show besides its rows. `cannotRead`: the catalog cannot be read now; a list with nothing
// to show (loading or empty) then says so in the spinner's or the empty message's place.
struct ListShows {
    bool isLoading = false;
    bool isEmpty = false;
    bool cannotRead = false;
};

// The titled window of the long library lists: the spinner while loading (it wins over empty), the library's empty
// message, the message that the catalog cannot be read, or the list with the fast scroller (the frame style's padding
// kept at its end for the thumb) and, with a `search`, its field pinned above the list or scrolling as its first row.
// The field's text goes to `onQueryChange` as the user types (never the text it started with); each new query from the
// model jumps the list to its top; a drag of the list or a grab of the thumb takes the focus from the field. While a
// search has been unanswered for 150 ms a spinner takes the list's place. `content` runs while the list lays out, after
// this call returned: it must own what it reads. Composable.
void ListWindow(const std::string& title, ListShows shows, RowLabel labelAt, const ui::layout::Modifier& modifier,
                const std::optional<ListSearch>& search, ListContent content,
                const ui::runtime::Site& site = ui::runtime::Site::current());

// The row telling that nothing matches `query` (shown trimmed), keyed "nothing-found".
void nothingFound(ui::lazy::LazyListScope& list, const std::string& query);

// True while the result shown has not answered `text` (`settled` false) for an unbroken 150 ms; any change of the
// two starts the wait again. Composable.
bool searchingAWhile(const std::string& text, bool settled,
                     const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::library
