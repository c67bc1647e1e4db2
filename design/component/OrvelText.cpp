#include "design/component/OrvelText.hpp"

#include "design/theme/OrveltideTheme.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

void OrvelText(const std::string& text, const ui::layout::Modifier& modifier, const OrvelTextOptions& options,
               const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::foundation::TextStyle style = options.style ? *options.style : theme::OrvelTheme::typography().body;
    const theme::OrvelTextFace face = theme::OrvelTheme::textFace();
    const ui::text::AnnotatedString& styled = ui::runtime::remember(ui::runtime::Keys(text, face, style.fontSize.value),
                                                                    [&] { return face.styled(text, style); });
    style.color = options.color.value_or(theme::OrvelTheme::colors().text);
    if (options.textAlign) {
        style.textAlign = *options.textAlign;
    }
    ui::foundation::BasicText(styled, modifier,
                              {.style = std::move(style),
                               .overflow = ui::text::TextOverflow::ELLIPSIS,
                               .softWrap = true,
                               .maxLines = options.maxLines});
}

}  // namespace orv::design::component
