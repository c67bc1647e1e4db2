#include "feature/library/ConsoleFilter.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "design/component/OrvelSegments.hpp"
#include "feature/library/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::library {

using core::model::Console;

const ui::resources::TextResource& consoleFilterResource(Console console) {
    using Key = const ui::resources::TextResource& (*)();
    // In Console's declaration order, one per console descriptor (its textKey).
    static constexpr std::array<Key, core::model::CONSOLE_COUNT> keys{
        &Res::string::filter_console_nes,
        &Res::string::filter_console_msx,
        &Res::string::filter_console_master_system,
        &Res::string::filter_console_pc_engine,
        &Res::string::filter_console_mega_drive,
        &Res::string::filter_console_game_boy,
        &Res::string::filter_console_game_gear,
        &Res::string::filter_console_snes,
        &Res::string::filter_console_game_boy_advance,
    };
    static_assert(std::none_of(keys.begin(), keys.end(), [](Key key) { return key == nullptr; }),
                  "every console has its filter text");
    return keys[static_cast<std::size_t>(core::model::ordinal(console))]();
}

void ConsoleFilter(const std::vector<Console>& consoles, std::optional<Console> selected,
                   std::function<void(std::optional<Console>)> onSelect, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    std::vector<std::string> labels{ui::foundation::stringResource(Res::string::filter_all_consoles())};
    for (Console console : consoles)
        labels.push_back(ui::foundation::stringResource(consoleFilterResource(console)));
    int selectedIndex = 0;
    if (selected) {
        const auto at = std::find(consoles.begin(), consoles.end(), *selected);
        if (at != consoles.end())
            selectedIndex = 1 + static_cast<int>(at - consoles.begin());
    }
    auto onTap = [consoles, onSelect = std::move(onSelect)](int index) {
        if (!onSelect)
            return;
        if (index >= 1 && index <= static_cast<int>(consoles.size()))
            onSelect(consoles[static_cast<std::size_t>(index - 1)]);
        else
            onSelect(std::nullopt);
    };
    design::component::OrvelSegments(labels, selectedIndex, std::move(onTap));
}

}  // namespace orv::feature::library
