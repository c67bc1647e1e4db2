#include "feature/settings/SettingsTexts.hpp"

#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"

namespace orv::feature::settings {

using design::component::OrvelText;
using design::theme::OrvelTheme;

void Hint(const std::string& text, const ui::runtime::Site& site) {
    OrvelText(text, {}, {.style = OrvelTheme::typography().caption, .color = OrvelTheme::colors().textDim}, site);
}

void SectionLabel(const std::string& text, const ui::runtime::Site& site) {
    OrvelText(text, {}, {.style = OrvelTheme::typography().label, .color = OrvelTheme::colors().textDim}, site);
}

void StatusLine(const StatusText& status, const ui::layout::Modifier& modifier, const ui::runtime::Site& site) {
    const auto colors = OrvelTheme::colors();
    OrvelText(status.text, modifier,
              {.style = OrvelTheme::typography().caption, .color = status.failure ? colors.accent : colors.text}, site);
}

}  // namespace orv::feature::settings
