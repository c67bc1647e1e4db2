#include "feature/library/ConsolesScreen.hpp"

#include <memory>
#include <vector>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "feature/library/Res.hpp"
#include "feature/library/SystemNames.hpp"
#include "feature/library/detail/RouteEffects.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::library {

namespace component = design::component;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::runtime::AnyKey;
using namespace ui::unit::literals;

namespace {

void ConsoleRow(const ConsoleItem& item, std::function<void()> onClick) {
    component::OrvelListItem(consoleName(item.console), std::move(onClick), {},
                             {.subtitle = consoleSystemsLine(item.console),
                              .trailingText = ui::foundation::pluralStringResource(Res::plurals::game_count(),
                                                                                   item.gameCount, item.gameCount)});
}

}  // namespace

std::optional<std::string> consoleSystemsLine(core::model::Console console) {
    std::vector<std::string> names;
    for (core::model::GameSystem system : core::model::GAME_SYSTEMS) {
        if (core::model::console(system) == console)
            names.push_back(systemName(system));
    }
    if (names.size() < 2)
        return std::nullopt;
    std::string line = names[0];
    for (std::size_t i = 1; i < names.size(); ++i)
        line += " · " + names[i];
    return line;
}

void ConsolesScreen(const ConsolesState& state, std::function<void(const ConsolesIntent&)> onIntent,
                    const Modifier& modifier, bool canAddConsoles, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    component::OrvelWindow(modifier.fillMaxSize(), {.title = stringResource(Res::string::consoles_title())}, [&] {
        if (state.isLoading) {
            component::OrvelLoading(stringResource(Res::string::library_loading()));
            return;
        }
        auto shown = std::make_shared<const ConsolesState>(state);
        ui::lazy::LazyColumn(
            Modifier().fillMaxSize(), {}, [shown, onIntent, canAddConsoles](ui::lazy::LazyListScope& list) {
                if (shown->consoles.empty()) {
                    list.item(
                        [](const ui::lazy::LazyItemScope&) {
                            component::OrvelText(stringResource(Res::string::library_empty()), {},
                                                 {.color = OrvelTheme::colors().textDim});
                        },
                        AnyKey::of("empty"));
                }
                list.items(
                    static_cast<int>(shown->consoles.size()),
                    [shown](int i) {
                        return AnyKey::of(
                            std::string(core::model::nameOf(shown->consoles[static_cast<std::size_t>(i)].console)));
                    },
                    {},
                    [shown, onIntent](const ui::lazy::LazyItemScope&, int i) {
                        const ConsoleItem& item = shown->consoles[static_cast<std::size_t>(i)];
                        ConsoleRow(item,
                                   [onIntent, console = item.console] { onIntent(ConsolesIntent::Open{console}); });
                    });
                if (canAddConsoles) {
                    list.item(
                        [onIntent](const ui::lazy::LazyItemScope&) {
                            ui::layout::Column([&] {
                                ui::layout::Spacer(Modifier().height(12_dp));
                                component::OrvelButton(stringResource(Res::string::consoles_add()),
                                                       [onIntent] { onIntent(ConsolesIntent::AddConsoles{}); }, {},
                                                       {.icon = &component::PixelIcons::Plus()});
                            });
                        },
                        AnyKey::of("add"));
                }
            });
    });
}

void ConsolesRoute(std::shared_ptr<ConsolesViewModel> viewModel,
                   std::function<void(core::model::Console)> onOpenConsole, const Modifier& modifier,
                   std::function<void()> onAddConsoles, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    const auto state = ui::lifecycle::collectAsState(viewModel->state());
    const bool canAdd = static_cast<bool>(onAddConsoles);
    detail::CollectEffects<ConsolesEffect>(
        viewModel.get(), viewModel->effects(),
        [onOpenConsole = std::move(onOpenConsole),
         onAddConsoles = std::move(onAddConsoles)](const ConsolesEffect& effect) {
            if (const auto* open = std::get_if<ConsolesEffect::NavigateToConsole>(&effect.value)) {
                if (onOpenConsole)
                    onOpenConsole(open->console);
            } else if (onAddConsoles) {
                onAddConsoles();
            }
        });
    ConsolesScreen(state.value(), detail::boundOnIntent<ConsolesIntent>(viewModel), modifier, canAdd);
}

}  // namespace orv::feature::library
