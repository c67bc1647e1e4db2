#include "feature/library/ListWindow.hpp"

#include <algorithm>
#include <memory>
#include <tuple>

#include "design/component/OrvelFastScroller.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTextField.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/Res.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/text/Trim.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SnapshotFlow.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::feature::library {

namespace component = design::component;
namespace concurrent = platform::concurrent;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

namespace {

// Takes the input focus from whatever holds it (the search field), dismissing the keyboard.
std::function<void()> focusClearer(ui::input::FocusManager* focus) {
    return [focus] {
        if (focus)
            focus->clearFocus();
    };
}

// Collects `flow` on the main thread from the composition's application until `keys` change or the call leaves.
template <typename K, typename T>
void WhileComposed(const K& keys, const concurrent::Flow<T>& flow, std::function<void(const T&)> onValue,
                   const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::DisposableEffect(
        keys,
        [flow, onValue = std::move(onValue),
         main = ui::runtime::currentComposer().mainDispatcher()](ui::runtime::DisposableEffectScope& effect) {
            auto subscription = std::make_shared<concurrent::Subscription>(flow.collect(main, onValue));
            return effect.onDispose([subscription] { subscription->unsubscribe(); });
        },
        site);
}

// Every value after the first.
template <typename T>
std::function<void(const T&)> afterTheFirst(std::function<void(const T&)> onValue) {
    return [first = std::make_shared<bool>(true), onValue = std::move(onValue)](const T& value) {
        if (std::exchange(*first, false))
            return;
        onValue(value);
    };
}

struct SearchBinding {
    ui::textfield::TextFieldState field;
    bool searching = false;
};

// The field's state (first made from the model's query) and its three watchers: typed text to the model, a new
// query to the list's top, a drag of the list to the focus. Composable.
SearchBinding bindSearch(const ListSearch& search, const ui::lazy::LazyListState& list,
                         const std::function<void()>& clearFocus,
                         const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope scope(site);
    const ui::textfield::TextFieldState& field = ui::textfield::rememberTextFieldState(search.query);
    auto& onQueryChange =
        ui::runtime::remember([] { return std::make_shared<std::function<void(const std::string&)>>(); });
    *onQueryChange = search.onQueryChange;
    const ui::runtime::MutableState<std::string> query = ui::runtime::rememberUpdatedState(search.query);

    WhileComposed<ui::textfield::TextFieldState, std::string>(
        field, ui::runtime::snapshotFlow([field] { return field.text(); }),
        afterTheFirst<std::string>([onQueryChange](const std::string& text) {
            if (*onQueryChange)
                (*onQueryChange)(text);
        }));
    WhileComposed<ui::lazy::LazyListState, std::string>(
        list, ui::runtime::snapshotFlow([query] { return query.value(); }),
        afterTheFirst<std::string>([list](const std::string&) { list.requestScrollToItem(0, 0); }));
    WhileComposed<ui::lazy::LazyListState, ui::input::Interaction>(
        list, list.interactionSource().interactions(), [clearFocus](const ui::input::Interaction& interaction) {
            if (interaction.kind == ui::input::Interaction::Kind::DRAG_START)
                clearFocus();
        });

    const std::string& text = field.text();
    return {field, searchingAWhile(text, search.query == text)};
}

// The list's search field; Enter leaves the focus in it (the list already shows what was typed).
void SearchField(const ui::textfield::TextFieldState& field, const std::string& placeholder, const Modifier& modifier,
                 const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelTextField(field, placeholder, modifier.fillMaxWidth().testTag("list-search"),
                              {.leadingIcon = &component::PixelIcons::Search()});
}

void Loading(const Modifier& modifier, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelLoading(stringResource(Res::string::library_loading()), modifier);
}

// The list case: its list state, field state and watchers live while it is composed.
void ListCase(const RowLabel& labelAt, const std::optional<ListSearch>& search, const ListContent& content, Dp p,
              const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::detail::GroupScope scope(site);
    const ui::lazy::LazyListState list = ui::lazy::rememberLazyListState();
    const std::function<void()> clearFocus = focusClearer(ui::input::LocalFocusManager.current());
    std::optional<SearchBinding> binding;
    if (search) {
        ui::runtime::group(ui::runtime::Site::current(), [&] { binding = bindSearch(*search, list, clearFocus); });
    }
    const bool searching = binding && binding->searching;
    const bool pinned = search && search->pinned;
    if (pinned) {
        SearchField(binding->field, search->placeholder, Modifier().padding(0_dp, 0_dp, p, 0_dp));
        ui::layout::Spacer(Modifier().height(ListGap));
        if (searching) {
            Loading(Modifier().weight(1.f).fillMaxWidth().padding(0_dp, 0_dp, p, 0_dp));
            return;
        }
    }
    RowLabel label = labelAt;
    if (search && !pinned && labelAt)
        label = [labelAt](int index) { return labelAt(std::max(index - 1, 0)); };

    std::optional<ui::textfield::TextFieldState> rowField;
    std::string placeholder;
    if (search && !pinned) {
        rowField = binding->field;
        placeholder = search->placeholder;
    }
    component::OrvelFastScroller(
        list, Modifier().weight(1.f).fillMaxWidth(),
        {.gutterWidth = p, .onDragStart = clearFocus, .label = std::move(label)}, [&] {
            ui::lazy::LazyColumn(
                Modifier().fillMaxSize(), {.state = list},
                [rowField, placeholder, clearFocus, searching, content](ui::lazy::LazyListScope& rows) {
                    if (rowField) {
                        rows.item(
                            [rowField, placeholder](const ui::lazy::LazyItemScope&) {
                                SearchField(*rowField, placeholder, Modifier().padding(0_dp, 0_dp, 0_dp, ListGap));
                            },
                            ui::runtime::AnyKey::of("search"), contentTypeOf(ListItemType::SEARCH));
                        if (searching) {
                            rows.item(
                                [](const ui::lazy::LazyItemScope& item) {
                                    Loading(item.fillParentMaxHeight(SearchingRowShare).fillMaxWidth());
                                },
                                ui::runtime::AnyKey::of("searching"), contentTypeOf(ListItemType::MESSAGE));
                            return;
                        }
                    }
                    if (content)
                        content(rows);
                });
        });
}

concurrent::Task<void> showAfterAWhile(ui::runtime::MutableState<bool> shown, bool settled) {
    shown.setValue(false);
    if (settled)
        co_return;
    co_await concurrent::delay(SearchingAfterMs);
    shown.setValue(true);
}

}  // namespace

void ListWindow(const std::string& title, ListShows shows, RowLabel labelAt, const Modifier& modifier,
                const std::optional<ListSearch>& search, ListContent content, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const Dp p = OrvelTheme::frameStyle().contentPadding;
    const bool isLoading = shows.isLoading && !shows.cannotRead;
    const bool isEmpty = shows.isEmpty || (shows.isLoading && shows.cannotRead);
    component::OrvelWindow(
        modifier.fillMaxSize(), {.title = title, .padding = ui::layout::PaddingValues{p, p, 0_dp, p}}, [&] {
            if (isEmpty && shows.cannotRead) {
                component::OrvelText(stringResource(Res::string::library_cannot_read()),
                                     Modifier().padding(0_dp, 0_dp, p, 0_dp).testTag("list-cannot-read"),
                                     {.color = OrvelTheme::colors().textDim});
            } else if (isLoading) {
                Loading(Modifier().padding(0_dp, 0_dp, p, 0_dp));
            } else if (isEmpty) {
                component::OrvelText(stringResource(Res::string::library_empty()),
                                     Modifier().padding(0_dp, 0_dp, p, 0_dp), {.color = OrvelTheme::colors().textDim});
            } else {
                ListCase(labelAt, search, content, p);
            }
        });
}

void nothingFound(ui::lazy::LazyListScope& list, const std::string& query) {
    list.item(
        [query = std::string(platform::text::trim(query))](const ui::lazy::LazyItemScope&) {
            ui::layout::Box(Modifier().padding(4_dp, 12_dp), {}, [&] {
                component::OrvelText(stringResource(Res::string::search_nothing_found(), query), {},
                                     {.color = OrvelTheme::colors().textDim});
            });
        },
        ui::runtime::AnyKey::of("nothing-found"), contentTypeOf(ListItemType::MESSAGE));
}

bool searchingAWhile(const std::string& text, bool settled, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const ui::runtime::MutableState<bool> shown =
        ui::runtime::remember([] { return ui::runtime::MutableState<bool>(false); });
    ui::runtime::LaunchedEffect(std::make_tuple(text, settled), showAfterAWhile(shown, settled));
    return !settled && shown.value();
}

}  // namespace orv::feature::library
