#include "feature/player/OutputChooser.hpp"

#include <optional>
#include <string>
#include <vector>

#include "design/component/OrvelMenu.hpp"
#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using playback::api::AudioOutputChoice;

void OutputChooser(const std::shared_ptr<AudioOutputChoice>& choice, const ui::layout::Modifier& modifier,
                   const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        // Bumped by every choice, so that the list and its mark are read again.
        ui::runtime::MutableState<int> choices =
            ui::runtime::remember([] { return ui::runtime::MutableState<int>(0); });
        choices.value();
        const std::optional<std::string> chosen = choice->chosen();
        std::vector<component::OrvelMenuItem> items;
        const auto add = [&](std::string label, const std::optional<std::string>& output) {
            items.push_back({std::move(label),
                             [choice, output, choices] {
                                 choice->choose(output);
                                 choices.setValue(choices.value() + 1);
                             },
                             true, output == chosen});
        };
        add(ui::foundation::stringResource(Res::string::output_system_default()), std::nullopt);
        for (std::string& name : choice->outputs())
            add(name, name);
        component::OrvelMenu(ui::foundation::stringResource(Res::string::output_choose()), items, modifier, false,
                             ui::unit::Dp{44.f}, component::PixelIcons::Speaker());
    });
}

OutputPicker outputPickerOf(std::shared_ptr<AudioOutputChoice> choice) {
    return std::make_shared<const std::function<void(const ui::layout::Modifier&)>>(
        [choice = std::move(choice)](const ui::layout::Modifier& modifier) { OutputChooser(choice, modifier); });
}

}  // namespace orv::feature::player
