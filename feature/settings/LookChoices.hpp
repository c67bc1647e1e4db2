#pragma once

#include <vector>

#include "design/theme/FontStyleWarmUp.hpp"
#include "feature/settings/FrameOrder.hpp"
#include "feature/settings/SettingsContract.hpp"
#include "ui/layout/GloballyPositioned.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::settings {

// What the lists may be given instead of the platform's: the order of names and the drawability test.
struct LookChoicesOptions {
    TextComparator order{};  // default: alphabeticalOrder of the current language
    DrawsAll drawsAll{};     // default: the font styles' own coverage
    // Told where a frame row was laid out, after every layout pass that moved it; none: not told.
    std::function<void(core::preferences::FramePreference, const ui::layout::LayoutCoordinates&)> onFramePlaced{};
};

// The three theme modes (system, light, dark), the current one selected. Emits rows into the caller's column.
// Composable.
void ThemeChoices(const SettingsState& state, const IntentSink& onIntent,
                  const ui::runtime::Site& site = ui::runtime::Site::current());
// The seven fonts by name, each row in its own font, with a sample line on every row when some font cannot draw its
// own name. Composable.
void FontChoices(const SettingsState& state, const IntentSink& onIntent, const LookChoicesOptions& options = {},
                 const ui::runtime::Site& site = ui::runtime::Site::current());
// The nineteen frames, the leading four first, each with a sample tile. Composable.
void FrameChoices(const SettingsState& state, const IntentSink& onIntent, const LookChoicesOptions& options = {},
                  const ui::runtime::Site& site = ui::runtime::Site::current());
// One line of sample text in the surrounding font, tagged "font-sample-" + the entry's name. Composable.
void FontSample(core::preferences::FontPreference font, const ui::runtime::Site& site = ui::runtime::Site::current());

// What FontChoices draws in each style (the style's name, and the sample line a row may show) in the language of
// `environment`, the rows' text in `body` (the typography's body style): for readying the style fonts before the
// settings first show.
std::vector<design::theme::FontStylePreview> fontChoicePreviews(const ui::resources::ResourceLookup& lookup,
                                                                const ui::resources::ResourceEnvironment& environment,
                                                                const ui::foundation::TextStyle& body);

// The language tag of the texts shown here ("de", "zh-Hant-TW"). Composable.
std::string currentLanguageTag();

}  // namespace orv::feature::settings
