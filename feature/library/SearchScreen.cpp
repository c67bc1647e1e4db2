#include "feature/library/SearchScreen.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTextField.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/LibraryScreen.hpp"
#include "feature/library/ListWindow.hpp"
#include "feature/library/Res.hpp"
#include "feature/library/TrackRow.hpp"
#include "feature/library/detail/RouteEffects.hpp"
#include "platform/lang/Overloaded.hpp"
#include "platform/text/Trim.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::feature::library {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;

namespace {

// The intent callbacks of one screen position, always calling the latest `onIntent`.
struct Handlers {
    std::shared_ptr<std::function<void(const SearchIntent&)>> send =
        std::make_shared<std::function<void(const SearchIntent&)>>();
    std::function<void()> back = [send = send] { (*send)(SearchIntent::Back{}); };
    std::function<void(const std::string&)> query = [send = send](const std::string& text) {
        (*send)(SearchIntent::QueryChanged{text});
    };
};

platform::concurrent::Task<void> requestFocusOnce(ui::input::FocusRequester requester) {
    requester.requestFocus();
    co_return;
}

void Message(const std::string& text) {
    component::OrvelText(text, {}, {.color = OrvelTheme::colors().textDim});
}

// The results, games first. The list lays out after this call returns, so it reads its own copy (no row copied).
void Results(const SearchState& state, const std::shared_ptr<std::function<void(const SearchIntent&)>>& send) {
    auto shown = std::make_shared<const SearchState>(state);
    ui::lazy::LazyColumn(Modifier().fillMaxSize(), {}, [shown, send](ui::lazy::LazyListScope& list) {
        const std::string gamesHeading = stringResource(Res::string::search_games_heading());
        const std::string tracksHeading = stringResource(Res::string::search_tracks_heading());
        if (!shown->games.empty()) {
            list.item([gamesHeading](const ui::lazy::LazyItemScope&) { SectionHeading(gamesHeading); },
                      ui::runtime::AnyKey::of(std::string("games")));
            list.items(
                static_cast<int>(shown->games.size()),
                [shown](int i) {
                    return ui::runtime::AnyKey::of("game:" + shown->games[static_cast<std::size_t>(i)].id);
                },
                {},
                [shown, send](const ui::lazy::LazyItemScope&, int i) {
                    const GameListItem& game = shown->games[static_cast<std::size_t>(i)];
                    GameRow(game, LibraryArrangement::TITLE,
                            [send, id = game.id] { (*send)(SearchIntent::OpenGame{id}); });
                });
        }
        if (!shown->tracks.empty()) {
            list.item([tracksHeading](const ui::lazy::LazyItemScope&) { SectionHeading(tracksHeading); },
                      ui::runtime::AnyKey::of(std::string("tracks")));
            list.items(
                static_cast<int>(shown->tracks.size()),
                [shown](int i) {
                    return ui::runtime::AnyKey::of("track:" + shown->tracks[static_cast<std::size_t>(i)].id);
                },
                {},
                [shown, send](const ui::lazy::LazyItemScope&, int i) {
                    const TrackRowItem& track = shown->tracks[static_cast<std::size_t>(i)];
                    TrackRow(track, [send, id = track.id] { (*send)(SearchIntent::PlayTrack{id}); });
                });
        }
    });
}

}  // namespace

void SearchScreen(const SearchState& state, std::function<void(const SearchIntent&)> onIntent, const Modifier& modifier,
                  const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const Handlers& handlers = ui::runtime::remember([] { return Handlers{}; });
    *handlers.send = std::move(onIntent);
    const ui::textfield::TextFieldState& field = ui::textfield::rememberTextFieldState(state.query);
    // Every committed text, the first included; an input method's composition is not the field's text yet.
    detail::CollectEffects<std::string>(&field, field.textFlow(), handlers.query);
    const ui::input::FocusRequester& requester = ui::runtime::remember([] { return ui::input::FocusRequester(); });
    ui::runtime::LaunchedEffect(0, requestFocusOnce(requester));
    // The desktop's keys for search bring the focus back to the field.
    ui::input::WindowKeyHandler([requester](const ui::input::KeyEvent& event) {
        if (!component::isSearchShortcut(event))
            return false;
        if (event.isDown())
            requester.requestFocus();
        return true;
    });

    const std::string& text = field.text();
    const bool settled = !state.isLoading && state.query == text;
    const bool busy = searchingAWhile(text, settled);

    ui::layout::Column(modifier.fillMaxSize(), {}, [&] {
        ui::layout::Row(Modifier().fillMaxWidth(),
                        {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
                            component::OrvelIconButton(component::PixelIcons::Back(),
                                                       stringResource(Res::string::action_back()), handlers.back);
                            ui::layout::Spacer(Modifier().width(4_dp));
                            component::OrvelTextField(
                                field, stringResource(Res::string::search_placeholder()),
                                Modifier().weight(1.f).then(ui::input::focusRequester(requester)).testTag("search"),
                                {.leadingIcon = &component::PixelIcons::Search()});
                        });
        ui::layout::Spacer(Modifier().height(8_dp));
        component::OrvelWindow(Modifier().weight(1.f).fillMaxWidth(), {}, [&] {
            if (platform::text::isBlank(text)) {
                Message(stringResource(Res::string::search_hint()));
            } else if (!settled && (platform::text::isBlank(state.query) || state.isLoading || busy)) {
                component::OrvelLoading(stringResource(Res::string::library_loading()));
            } else if (state.games.empty() && state.tracks.empty()) {
                Message(stringResource(Res::string::search_nothing_found(),
                                       std::string(platform::text::trim(state.query))));
            } else {
                Results(state, handlers.send);
            }
        });
    });
}

void SearchRoute(std::shared_ptr<SearchViewModel> viewModel, std::function<void(const std::string&)> onOpenGame,
                 std::function<void()> onBack, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const auto state = ui::lifecycle::collectAsState(viewModel->state());
    detail::CollectEffects<SearchEffect>(
        viewModel.get(), viewModel->effects(),
        [onOpenGame = std::move(onOpenGame), onBack = std::move(onBack)](const SearchEffect& effect) {
            std::visit(platform::lang::Overloaded{
                           [&](const SearchEffect::NavigateToGame& e) {
                               if (onOpenGame)
                                   onOpenGame(e.gameId);
                           },
                           [&](const SearchEffect::NavigateBack&) {
                               if (onBack)
                                   onBack();
                           },
                       },
                       effect.value);
        });
    SearchScreen(state.value(), detail::boundOnIntent<SearchIntent>(viewModel), modifier);
}

}  // namespace orv::feature::library
