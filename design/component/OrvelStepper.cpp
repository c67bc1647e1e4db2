#include "design/component/OrvelStepper.hpp"

#include <cmath>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

void OrvelStepper(const std::string& value, std::function<void()> onDecrease, std::function<void()> onIncrease,
                  const std::string& decreaseDescription, const std::string& increaseDescription,
                  const ui::layout::Modifier& modifier, const OrvelStepperOptions& options,
                  const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::layout::Row(modifier,
                    {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp),
                     .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                    [&] {
                        OrvelIconButton(PixelIcons::Minus(), decreaseDescription, std::move(onDecrease), {},
                                        {.enabled = options.canDecrease, .iconSize = 16_dp, .framed = true});
                        OrvelText(value, Modifier().sizeIn(64_dp, Dp{NAN}, Dp{NAN}, Dp{NAN}),
                                  {.maxLines = 1, .textAlign = ui::text::TextAlign::CENTER});
                        OrvelIconButton(PixelIcons::Plus(), increaseDescription, std::move(onIncrease), {},
                                        {.enabled = options.canIncrease, .iconSize = 16_dp, .framed = true});
                    });
}

}  // namespace orv::design::component
