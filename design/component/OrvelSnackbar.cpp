#include "design/component/OrvelSnackbar.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {

using theme::OrvelTheme;
using ui::layout::Modifier;
using ui::unit::Dp;

namespace {
constexpr ui::layout::PaddingValues PADDING{Dp{12.f}, Dp{4.f}, Dp{4.f}, Dp{4.f}};
constexpr Dp GAP{8.f};
}  // namespace

void OrvelSnackbar(const std::string& message, const std::string& dismissLabel, std::function<void()> onDismiss,
                   const Modifier& modifier, const OrvelSnackbarOptions& options, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const auto mode = options.isError ? ui::layout::LiveRegionMode::ASSERTIVE : ui::layout::LiveRegionMode::POLITE;
        const Modifier window =
            modifier.fillMaxWidth().semantics([mode](ui::layout::SemanticsConfiguration& c) { c.liveRegion = mode; });
        OrvelWindow(window, {.padding = PADDING}, [&] {
            // Inside the window: a painted frame's colours.
            const theme::OrvelColors colors = OrvelTheme::colors();
            ui::layout::Row(Modifier(),
                            {.horizontalArrangement = ui::layout::Arrangement::spacedBy(GAP),
                             .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                            [&] {
                                PixelIconImage(options.isError ? PixelIcons::Warning() : PixelIcons::Check(),
                                               std::nullopt, {.tint = options.isError ? colors.accent : colors.text});
                                ui::layout::Column(Modifier().weight(1.f), [&] {
                                    OrvelText(message, {}, {.style = OrvelTheme::typography().label});
                                    if (options.detail) {
                                        OrvelText(*options.detail, {},
                                                  {.style = OrvelTheme::typography().caption,
                                                   .color = options.isError ? colors.accent : colors.textDim});
                                    }
                                });
                                OrvelIconButton(PixelIcons::Close(), dismissLabel, std::move(onDismiss));
                            });
        });
    });
}

}  // namespace orv::design::component
