#include "feature/settings/WelcomeDialog.hpp"

#include "design/component/OrvelDialog.hpp"
#include "design/component/OrvelText.hpp"
#include "feature/settings/AddOnRow.hpp"
#include "feature/settings/AddOnSnackbar.hpp"
#include "feature/settings/AddOnsDialog.hpp"
#include "feature/settings/LookChoices.hpp"
#include "feature/settings/Res.hpp"
#include "feature/settings/RouteEffects.hpp"
#include "feature/settings/SettingsScreen.hpp"
#include "feature/settings/SettingsTexts.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::feature::settings {
namespace {

namespace component = design::component;
namespace strings = resources::Res::string;
using ui::foundation::stringResource;
using ui::layout::Modifier;
using ui::layout::Spacer;
using namespace ui::unit::literals;

void Gap(ui::unit::Dp height, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    Spacer(Modifier().height(height), site);
}

void OwnFiles(const SettingsState& state, const IntentSink& onIntent) {
    SectionLabel(stringResource(strings::files_title()));
    Gap(8_dp);
    AddMusic(state, onIntent);
}

// Where packs are offered: the packs, then one's own files. Where not: one's own files first, then the notice
// that this build offers no packs, without any pack.
void MusicStep(const SettingsState& state, const IntentSink& onIntent) {
    if (!state.addOnsOffered) {
        component::OrvelText(stringResource(strings::welcome_intro_own_files()));
        Gap(12_dp);
        OwnFiles(state, onIntent);
        Gap(16_dp);
        SectionLabel(stringResource(strings::addons_title()));
        Gap(4_dp);
        Hint(stringResource(strings::addons_not_offered()));
        return;
    }
    component::OrvelText(stringResource(strings::welcome_intro()));
    Gap(12_dp);
    SectionLabel(stringResource(strings::addons_title()));
    for (const core::addons::AddOnState& pack : state.addOns) {
        ui::runtime::key(pack.id, [&] {
            Gap(8_dp);
            AddOnRow(
                pack, [onIntent, id = pack.id] { onIntent(intent::InstallAddOn{id}); }, {},
                [onIntent, id = pack.id] { onIntent(intent::CancelAddOn{id}); });
        });
    }
    Gap(16_dp);
    OwnFiles(state, onIntent);
}

// A heading, its hint and the choices under it.
void LookPart(const ui::resources::TextResource& title, const ui::resources::TextResource& hint,
              const std::function<void()>& choices, const ui::runtime::Site& site = ui::runtime::Site::current()) {
    ui::runtime::group(site, [&] {
        SectionLabel(stringResource(title));
        Gap(4_dp);
        Hint(stringResource(hint));
        Gap(4_dp);
        choices();
    });
}

void LookStep(const SettingsState& state, const IntentSink& onIntent) {
    component::OrvelText(stringResource(strings::welcome_look_intro()));
    Gap(12_dp);
    LookPart(strings::appearance_title(), strings::welcome_appearance_hint(), [&] { ThemeChoices(state, onIntent); });
    Gap(16_dp);
    LookPart(strings::text_style_title(), strings::welcome_text_style_hint(), [&] { FontChoices(state, onIntent); });
    Gap(16_dp);
    LookPart(strings::frame_title(), strings::welcome_frame_hint(), [&] { FrameChoices(state, onIntent); });
}

}  // namespace

void WelcomeDialog(const SettingsState& state, const IntentSink& onIntent, WelcomeStep initialStep,
                   const ui::layout::Content& snackbar, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const ui::runtime::MutableState<WelcomeStep> step =
            ui::runtime::rememberSaveable([&] { return ui::runtime::MutableState<WelcomeStep>(initialStep); });
        const bool music = step.value() == WelcomeStep::MUSIC;
        const std::function<void()> next =
            music ? std::function<void()>([step] { step.setValue(WelcomeStep::LOOK); })
                  : std::function<void()>([onIntent] { onIntent(intent::CloseWelcome{}); });
        // Back (Escape) closes it as Finish does; a click outside leaves it as it is. The look step goes back to
        // the music step by its own button.
        component::OrvelDialog(
            [onIntent] { onIntent(intent::CloseWelcome{}); },
            stringResource(music ? strings::action_next() : strings::action_finish()), next, {},
            {.title = stringResource(music ? strings::welcome_title() : strings::welcome_look_title()),
             .dismissText = music ? std::nullopt : std::optional(stringResource(strings::action_back())),
             .dismissible = false,
             .backDismisses = true,
             .onDismissButton = [step] { step.setValue(WelcomeStep::MUSIC); }},
            [&] {
                ui::runtime::key(music, [&] {
                    Scrolling(snackbar, [&] {
                        if (music) {
                            MusicStep(state, onIntent);
                        } else {
                            LookStep(state, onIntent);
                        }
                    });
                });
                Gap(12_dp);
                Hint(stringResource(music ? strings::welcome_later_hint() : strings::welcome_look_later_hint()));
            });
    });
}

void WelcomeRoute(const std::shared_ptr<SettingsViewModel>& viewModel,
                  const std::shared_ptr<core::addons::AddOnRepository>& addOns, std::function<void()> onPickMusicFiles,
                  std::function<void()> onPickMusicFolder, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const SettingsState state = ui::lifecycle::collectAsState(viewModel->state()).value();
        CollectSettingsEffects(viewModel, [onPickMusicFiles, onPickMusicFolder](SettingsEffect effect) {
            if (effect == SettingsEffect::PickMusicFiles && onPickMusicFiles)
                onPickMusicFiles();
            else if (effect == SettingsEffect::PickMusicFolder && onPickMusicFolder)
                onPickMusicFolder();
        });
        WelcomeDialog(state, rememberIntentSink(viewModel), WelcomeStep::MUSIC, [addOns] { AddOnSnackbar(addOns); });
    });
}

}  // namespace orv::feature::settings
