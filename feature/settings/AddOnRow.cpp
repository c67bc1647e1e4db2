#include "feature/settings/AddOnRow.hpp"

#include <algorithm>

#include "core/addons/KnownAddOns.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelProgressBar.hpp"
#include "design/component/OrvelSpinner.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/settings/Res.hpp"
#include "feature/settings/SettingsTexts.hpp"
#include "feature/settings/SizeUnit.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::settings {
namespace {

namespace component = design::component;
namespace strings = resources::Res::string;
using core::addons::AddOnProblem;
using core::addons::AddOnState;
using core::addons::AddOnStatus;
using design::theme::OrvelTheme;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using namespace ui::unit::literals;
using Key = const ui::resources::TextResource& (*)();

constexpr ui::unit::Dp CONTROL_MIN_WIDTH = 120_dp;
constexpr ui::unit::Dp CONTROL_MIN_HEIGHT = 48_dp;
constexpr ui::unit::Dp SPINNER_SIZE = 32_dp;

// The name key of each known pack, by its console.
std::optional<Key> nameKeyOf(const std::string& console) {
    static const std::vector<std::pair<std::string, Key>> keys{
        {"NES", strings::addon_famicom_nes},
        {"GAME_BOY", strings::addon_game_boy},
        {"GAME_BOY_ADVANCE", strings::addon_game_boy_advance},
        {"SNES", strings::addon_super_nes},
        {"MASTER_SYSTEM", strings::addon_master_system},
        {"MEGA_DRIVE", strings::addon_mega_drive},
        {"PC_ENGINE", strings::addon_pc_engine},
        {"GAME_GEAR", strings::addon_game_gear},
        {"MSX", strings::addon_msx},
    };
    for (const auto& [known, key] : keys) {
        if (known == console)
            return key;
    }
    return std::nullopt;
}

std::string separator() {
    return stringResource(strings::decimal_separator());
}

void Control(const AddOnState& state, const std::string& name, const std::function<void()>& onInstall,
             const std::function<void()>& onUninstall, const std::function<void()>& onCancel,
             const std::function<void()>& ask) {
    const Modifier button = Modifier().defaultMinSize(CONTROL_MIN_WIDTH, ui::unit::Dp{NAN});
    const auto described = [](std::string text) {
        return Modifier().semantics(
            [text](ui::layout::SemanticsConfiguration& config) { config.contentDescription = text; });
    };
    switch (state.status) {
        case AddOnStatus::NOT_INSTALLED:
            component::OrvelButton(stringResource(strings::action_download()), onInstall, button);
            break;
        case AddOnStatus::DOWNLOADING:
            ui::layout::Column({},
                               {.verticalArrangement = ui::layout::Arrangement::spacedBy(4_dp),
                                .horizontalAlignment = ui::layout::HorizontalAlignment::CENTER_HORIZONTALLY},
                               [&] {
                                   component::OrvelProgressBar(
                                       downloadFraction(state),
                                       Modifier()
                                           .width(CONTROL_MIN_WIDTH)
                                           .then(described(stringResource(strings::addon_downloading(), name))));
                                   if (onCancel)
                                       component::OrvelButton(stringResource(strings::action_cancel()), onCancel,
                                                              button);
                               });
            break;
        case AddOnStatus::INSTALLING:
            if (state.installProgress) {
                component::OrvelProgressBar(*state.installProgress,
                                            Modifier()
                                                .width(CONTROL_MIN_WIDTH)
                                                .then(described(stringResource(strings::addon_installing(), name))));
            } else {
                component::OrvelSpinner(stringResource(strings::addon_installing(), name), {}, SPINNER_SIZE);
            }
            break;
        case AddOnStatus::INSTALLED:
            if (onUninstall) {
                component::OrvelButton(stringResource(strings::action_uninstall()), ask, button);
            } else {
                component::OrvelText(
                    stringResource(strings::addon_installed()), {},
                    {.style = OrvelTheme::typography().label, .color = OrvelTheme::colors().textDim, .maxLines = 1});
            }
            break;
        case AddOnStatus::UNINSTALLING:
            component::OrvelSpinner(stringResource(strings::addon_uninstalling(), name), {}, SPINNER_SIZE);
            break;
    }
}

}  // namespace

std::string addOnName(const std::string& id) {
    for (const core::addons::KnownAddOn& pack : core::addons::KnownAddOns::all()) {
        if (pack.id == id) {
            if (const std::optional<Key> key = nameKeyOf(pack.console))
                return stringResource((*key)());
            return id;
        }
    }
    return id;
}

const ui::resources::TextResource& problemMessage(AddOnProblem problem) {
    switch (problem) {
        case AddOnProblem::CONNECTION:
            return strings::addon_error_connection();
        case AddOnProblem::UNAVAILABLE:
            return strings::addon_error_unavailable();
        case AddOnProblem::INTERRUPTED:
            return strings::addon_error_interrupted();
        case AddOnProblem::DAMAGED:
            return strings::addon_error_damaged();
        case AddOnProblem::NO_SPACE:
            return strings::addon_error_no_space();
        case AddOnProblem::NEEDS_UPDATE:
            return strings::addon_error_needs_update();
        case AddOnProblem::NOT_REMOVED:
            return strings::addon_error_not_removed();
        case AddOnProblem::STORAGE_UNAVAILABLE:
            return strings::addon_error_storage_unavailable();
        case AddOnProblem::TOO_SLOW:
            return strings::addon_error_too_slow();
    }
    return strings::addon_error_damaged();
}

std::string sizeText(std::int64_t bytes) {
    const SizeUnit unit = sizeUnitOf(bytes);
    const ui::resources::TextResource& label = unit == SizeUnit::KB   ? strings::size_unit_kb()
                                               : unit == SizeUnit::MB ? strings::size_unit_mb()
                                                                      : strings::size_unit_gb();
    return stringResource(strings::size_value(), sizeNumber(bytes, unit, separator()), stringResource(label));
}

std::vector<std::string> addOnSizes(const AddOnState& state) {
    std::vector<std::string> lines;
    if (state.status == AddOnStatus::INSTALLING) {
        lines.push_back(stringResource(strings::addon_installing_now()));
    } else if (state.status == AddOnStatus::UNINSTALLING) {
        lines.push_back(stringResource(strings::addon_uninstalling_now()));
    } else if (state.bytes) {
        if (state.status == AddOnStatus::DOWNLOADING) {
            lines.push_back(stringResource(strings::size_progress(),
                                           sizeNumber(state.downloadedBytes, sizeUnitOf(*state.bytes), separator()),
                                           sizeText(*state.bytes)));
        } else {
            lines.push_back(stringResource(strings::addon_download_size(), sizeText(*state.bytes)));
        }
    }
    if (state.installedBytes)
        lines.push_back(stringResource(strings::addon_install_size(), sizeText(*state.installedBytes)));
    return lines;
}

float downloadFraction(const AddOnState& state) {
    if (!state.bytes || *state.bytes < 1)
        return 0.f;
    const auto fraction =
        static_cast<float>(static_cast<double>(state.downloadedBytes) / static_cast<double>(*state.bytes));
    return std::clamp(fraction, 0.f, 1.f);
}

void AddOnRow(const AddOnState& state, std::function<void()> onInstall, std::function<void()> onUninstall,
              std::function<void()> onCancel, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const std::string name = addOnName(state.id);
        // Saved with the screen, and kept per pack: a row given another pack starts closed.
        ui::runtime::key(state.id, [&] {
            const ui::runtime::MutableState<bool> asking =
                ui::runtime::rememberSaveable([] { return ui::runtime::MutableState<bool>(false); });
            ui::layout::Row(Modifier().fillMaxWidth(),
                            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp),
                             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                            [&] {
                                ui::layout::Column(Modifier().weight(1.f), [&] {
                                    component::OrvelText(name, {}, {.maxLines = 4});
                                    for (const std::string& line : addOnSizes(state)) {
                                        component::OrvelText(line, {},
                                                             {.style = OrvelTheme::typography().caption,
                                                              .color = OrvelTheme::colors().textDim,
                                                              .maxLines = 2});
                                    }
                                });
                                ui::layout::Box(Modifier().defaultMinSize(CONTROL_MIN_WIDTH, CONTROL_MIN_HEIGHT),
                                                {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
                                                    Control(state, name, onInstall, onUninstall, onCancel,
                                                            [asking] { asking.setValue(true); });
                                                });
                            });
            if (asking.value() && onUninstall && state.status == AddOnStatus::INSTALLED) {
                UninstallQuestion(
                    name,
                    [asking, onUninstall] {
                        asking.setValue(false);
                        onUninstall();
                    },
                    [asking] { asking.setValue(false); });
            }
            if (state.problem) {
                ui::layout::Spacer(Modifier().height(4_dp));
                StatusLine({stringResource(problemMessage(*state.problem)), true});
            }
        });
    });
}

void UninstallQuestion(const std::string& name, std::function<void()> onConfirm, std::function<void()> onCancel,
                       const ui::runtime::Site& site) {
    component::OrvelDialog(
        onCancel, stringResource(strings::action_uninstall()), std::move(onConfirm), {},
        {.dismissText = stringResource(strings::action_cancel())},
        [&] { component::OrvelText(stringResource(strings::addon_uninstall_question(), name)); }, site);
}

}  // namespace orv::feature::settings
