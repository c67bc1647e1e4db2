#include "feature/player/OutputChooser.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelMenu.hpp"
#include "design/component/OrvelText.hpp"
#include "feature/player/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::feature::player {

namespace component = design::component;
using playback::api::AudioOutputChoice;

namespace {

using FailedOutput = ui::runtime::MutableState<std::optional<std::string>>;

// Tells `message` (which names the output that could not be opened); `close` runs when the user closes it.
// Composable.
void OutputFailed(const std::string& message, const std::function<void()>& close) {
    component::OrvelDialog(close, ui::foundation::stringResource(Res::string::action_ok()), close, {}, {},
                           [&] { component::OrvelText(message); });
}

}  // namespace

void OutputChooser(const std::shared_ptr<AudioOutputChoice>& choice, const ui::layout::Modifier& modifier,
                   const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        // Bumped by every choice, so that the list and its mark are read again.
        ui::runtime::MutableState<int> choices =
            ui::runtime::remember([] { return ui::runtime::MutableState<int>(0); });
        // The output whose choice failed last, by its label, until the user closes the message.
        FailedOutput failed = ui::runtime::remember([] { return FailedOutput(std::nullopt); });
        choices.value();
        const playback::api::AudioOutputState state = ui::lifecycle::collectAsState(choice->state()).value();
        const std::optional<std::string>& chosen = state.inUse;
        std::vector<component::OrvelMenuItem> items;
        const auto add = [&](std::string label, const std::optional<std::string>& output) {
            items.push_back({label,
                             [choice, output, choices, failed, label]() mutable {
                                 if (!choice->choose(output))
                                     failed.setValue(label);
                                 choices.setValue(choices.value() + 1);
                             },
                             true, output == chosen});
        };
        add(ui::foundation::stringResource(Res::string::output_system_default()), std::nullopt);
        for (std::string& name : choice->outputs())
            add(name, name);
        // The speaker takes the accent colour while the sound goes elsewhere than to the system default.
        component::OrvelMenu(ui::foundation::stringResource(Res::string::output_choose()), items, modifier, false,
                             ui::unit::Dp{44.f}, component::PixelIcons::Speaker(), chosen.has_value());
        // A failed switch is told at once; a chosen output that a start of playback could not open (the sound
        // then plays through the system default), as soon as the chooser is shown.
        if (const std::optional<std::string> label = failed.value())
            OutputFailed(ui::foundation::stringResource(Res::string::output_switch_failed(), *label),
                         [failed]() mutable { failed.setValue(std::nullopt); });
        else if (state.notOpened)
            OutputFailed(ui::foundation::stringResource(Res::string::output_open_failed(), *state.notOpened),
                         [choice] { choice->failureTold(); });
    });
}

OutputPicker outputPickerOf(std::shared_ptr<AudioOutputChoice> choice) {
    return std::make_shared<const std::function<void(const ui::layout::Modifier&)>>(
        [choice = std::move(choice)](const ui::layout::Modifier& modifier) { OutputChooser(choice, modifier); });
}

}  // namespace orv::feature::player
