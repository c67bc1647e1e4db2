#include "feature/settings/LookChoices.hpp"

#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/settings/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::feature::settings {
namespace {

namespace component = design::component;
namespace strings = resources::Res::string;
using core::preferences::FontPreference;
using core::preferences::FramePreference;
using core::preferences::ThemeMode;
using ui::layout::Modifier;
using Key = const ui::resources::TextResource& (*)();

constexpr std::array<Key, 3> THEME_KEYS{strings::theme_system, strings::theme_light, strings::theme_dark};
constexpr std::array<Key, 7> FONT_KEYS{strings::font_classic,     strings::font_chrono,       strings::font_fantasy_vi,
                                       strings::font_to_the_past, strings::font_robot_master, strings::font_mana,
                                       strings::font_bros_1};
constexpr std::array<Key, 19> FRAME_KEYS{
    strings::frame_classic,    strings::frame_rounded,    strings::frame_ornate,    strings::frame_minimal,
    strings::frame_fantasy_iv, strings::frame_fantasy_vi, strings::frame_phantasia, strings::frame_breath_ii,
    strings::frame_mana_3,     strings::frame_terra,      strings::frame_soul,      strings::frame_phantasy_iv,
    strings::frame_lagoon,     strings::frame_chrys,      strings::frame_olympus,   strings::frame_avatar,
    strings::frame_ogre_blue,  strings::frame_ogre_red,   strings::frame_ocean,
};

template <std::size_t N>
std::array<std::string, N> namesOf(const std::array<Key, N>& keys) {
    std::array<std::string, N> names;
    for (std::size_t i = 0; i < N; ++i)
        names[i] = ui::foundation::stringResource(keys[i]());
    return names;
}

component::OrvelListItemOptions rowOptions(bool selected, std::function<void()> trailing = {}) {
    return {.selected = selected, .trailing = std::move(trailing), .titleMaxLines = 2};
}

}  // namespace

std::string currentLanguageTag() {
    return ui::resources::languageTagOf(ui::foundation::LocalResourceEnvironment.current());
}

void ChoiceList(const std::function<void()>& rows, const ui::runtime::Site& site) {
    ui::layout::Column(Modifier().fillMaxWidth().then(ui::semantics::selectableGroup()).then(ui::input::radioGroup()),
                       rows, site);
}

void ThemeChoices(const SettingsState& state, const IntentSink& onIntent, const ui::runtime::Site& site) {
    ChoiceList(
        [&] {
            for (std::size_t i = 0; i < THEME_KEYS.size(); ++i) {
                const auto mode = static_cast<ThemeMode>(i);
                ui::runtime::key(i, [&] {
                    component::OrvelListItem(
                        ui::foundation::stringResource(THEME_KEYS[i]()),
                        [onIntent, mode] { onIntent(intent::SelectTheme{mode}); }, {},
                        rowOptions(state.themeMode == mode));
                });
            }
        },
        site);
}

void FontChoices(const SettingsState& state, const IntentSink& onIntent, const LookChoicesOptions& options,
                 const ui::runtime::Site& site) {
    ChoiceList(
        [&] {
            const FontNames names = namesOf(FONT_KEYS);
            const std::string tag = currentLanguageTag();
            // Sorting and the glyph scan run only when the names or the language change.
            const auto& order = ui::runtime::remember(ui::runtime::Keys(names, tag), [&] {
                return fontsInOrder(names, options.order ? options.order : alphabeticalOrder(tag));
            });
            const bool samples = ui::runtime::remember(ui::runtime::Keys(names), [&] {
                return fontSamplesShown(names, options.drawsAll ? options.drawsAll : DrawsAll(drawsOwnName));
            });
            for (const FontPreference font : order) {
                ui::runtime::key(static_cast<int>(font), [&] {
                    design::theme::ProvideOrvelFontStyle(toFontStyle(font), [&] {
                        std::function<void()> sample;
                        if (samples)
                            sample = [font] { FontSample(font); };
                        component::OrvelListItem(
                            names[static_cast<std::size_t>(font)],
                            [onIntent, font] { onIntent(intent::SelectFont{font}); }, {},
                            rowOptions(state.font == font, std::move(sample)));
                    });
                });
            }
        },
        site);
}

void FrameChoices(const SettingsState& state, const IntentSink& onIntent, const LookChoicesOptions& options,
                  const ui::runtime::Site& site) {
    ChoiceList(
        [&] {
            const FrameNames names = namesOf(FRAME_KEYS);
            const std::string tag = currentLanguageTag();
            const auto& order = ui::runtime::remember(ui::runtime::Keys(names, tag), [&] {
                return framesInOrder(names, options.order ? options.order : alphabeticalOrder(tag));
            });
            for (const FramePreference frame : order) {
                ui::runtime::key(static_cast<int>(frame), [&] {
                    Modifier placed;
                    if (options.onFramePlaced) {
                        placed = ui::layout::onGloballyPositioned(
                            [told = options.onFramePlaced, frame](const ui::layout::LayoutCoordinates& at) {
                                told(frame, at);
                            });
                    }
                    component::OrvelListItem(
                        names[static_cast<std::size_t>(frame)],
                        [onIntent, frame] { onIntent(intent::SelectFrame{frame}); }, placed,
                        rowOptions(state.frame == frame, [frame] {
                            component::OrvelFrameSample(
                                toFrameStyle(frame),
                                Modifier().testTag("frame-sample-" + std::string(core::preferences::nameOf(frame))));
                        }));
                });
            }
        },
        site);
}

std::vector<design::theme::FontStylePreview> fontChoicePreviews(const ui::resources::ResourceLookup& lookup,
                                                                const ui::resources::ResourceEnvironment& environment,
                                                                const ui::foundation::TextStyle& body) {
    const std::string sample = lookup.stringOf(strings::font_sample(), environment);
    std::vector<design::theme::FontStylePreview> previews;
    for (std::size_t i = 0; i < FONT_KEYS.size(); ++i) {
        const design::theme::OrvelFontStyle* style = &toFontStyle(static_cast<FontPreference>(i));
        previews.push_back(
            {style, lookup.stringOf(FONT_KEYS[i](), environment), body, rowOptions(false).titleMaxLines});
        previews.push_back({style, sample, body, 1});
    }
    return previews;
}

void FontSample(FontPreference font, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        component::OrvelText(ui::foundation::stringResource(strings::font_sample()),
                             Modifier().testTag("font-sample-" + std::string(core::preferences::nameOf(font))),
                             {.color = design::theme::OrvelTheme::colors().textDim, .maxLines = 1});
    });
}

}  // namespace orv::feature::settings
