#include "feature/library/TitleBar.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/Res.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::feature::library {

namespace component = design::component;
using ui::layout::Modifier;
using namespace ui::unit::literals;

void TitleBar(const std::string& title, std::function<void()> onBack, std::function<void()> actions,
              const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope scope(site);
    ui::layout::Row(Modifier().fillMaxWidth(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                    [&] {
                        component::OrvelIconButton(component::PixelIcons::Back(),
                                                   ui::foundation::stringResource(Res::string::action_back()), onBack);
                        ui::layout::Spacer(Modifier().width(4_dp));
                        component::OrvelText(title, Modifier().weight(1.f),
                                             {.style = design::theme::OrvelTheme::typography().heading, .maxLines = 1});
                        if (actions)
                            actions();
                    });
}

}  // namespace orv::feature::library
