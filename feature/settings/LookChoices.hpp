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

// The rows of a list of choices (`rows`) as one group: one Tab stop entered at the selected row, the arrows moving
// between the rows, Home and End to the first and the last, Space and Enter choosing. Composable.
void ChoiceList(const std::function<void()>& rows, const ui::runtime::Site& site = ui::runtime::Site::current());

// The three theme modes (system, light, dark), the current one selected, as a ChoiceList. Composable.
void ThemeChoices(const SettingsState& state, const IntentSink& onIntent,
                  const ui::runtime::Site& site = ui::runtime::Site::current());
// The seven fonts by name, each row in its own font, with a sample line on every row when some font cannot draw its
// own name, as a ChoiceList. Composable.
void FontChoices(const SettingsState& state, const IntentSink& onIntent, const LookChoicesOptions& options = {},
                 const ui::runtime::Site& site = ui::runtime::Site::current());
// The nineteen frames, the leading four first, each with a sample tile, as a ChoiceList. Composable.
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
