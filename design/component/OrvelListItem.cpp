#include "design/component/OrvelListItem.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/layout/WrapContent.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {
namespace {

using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

// The second line: `end` measured first and always whole, `start` in what is left (cut with an ellipsis); both
// on one baseline, as high as the higher of the two.
void SecondLine(const std::optional<std::string>& start, const std::string& end, ui::graphics::Color color) {
    const ui::foundation::TextStyle caption = theme::OrvelTheme::typography().caption;
    ui::layout::Layout(
        Modifier(),
        [](ui::layout::MeasureScope& scope, std::span<ui::layout::Measurable* const> children,
           const ui::unit::Constraints& constraints) {
            const ui::unit::Constraints loose = constraints.loosen();
            ui::layout::Placeable& last = children.back()->measure(loose);
            std::vector<ui::layout::Placeable*> placed;
            if (children.size() == 2) {
                ui::unit::Constraints rest = loose;
                if (rest.hasBoundedWidth()) {
                    rest.maxWidth = std::max(0, loose.maxWidth - last.width());
                }
                placed.push_back(&children.front()->measure(rest));
            }
            placed.push_back(&last);
            int baseline = 0;
            int width = 0;
            int height = 0;
            for (const ui::layout::Placeable* child : placed) {
                baseline = std::max(baseline, child->firstBaseline().value_or(0));
                width += child->width();
                height = std::max(height, child->height());
            }
            return scope.layout(width, height, [&](ui::layout::PlacementScope& placement) {
                int x = 0;
                for (ui::layout::Placeable* child : placed) {
                    placement.placeRelative(*child, x, baseline - child->firstBaseline().value_or(0));
                    x += child->width();
                }
            });
        },
        [&] {
            if (start) {
                OrvelText(*start, {}, {.style = caption, .color = color, .maxLines = 1});
            }
            OrvelText(end, {}, {.style = caption, .color = color, .maxLines = 1});
        });
}

// Reports the content `pull` narrower and places it that far to the left, keeping its right edge in place.
Modifier pulledIn(Dp pull) {
    return Modifier().layout([pull](ui::layout::MeasureScope& scope, ui::layout::Measurable& measurable,
                                    const ui::unit::Constraints& constraints) {
        ui::layout::Placeable& content = measurable.measure(constraints);
        const int k = std::min(scope.roundToPx(pull), content.width());
        return scope.layout(content.width() - k, content.height(),
                            [&](ui::layout::PlacementScope& placement) { placement.place(content, -k, 0); });
    });
}

}  // namespace

void OrvelListItem(const std::string& title, std::function<void()> onClick, const ui::layout::Modifier& modifier,
                   const OrvelListItemOptions& options, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::input::MutableInteractionSource& interactions =
        ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
    const bool clickable = static_cast<bool>(onClick);
    const bool inverted = (clickable && interactions.isPressed()) || options.highlighted;
    const ui::graphics::Color background = inverted ? colors.text : ui::graphics::Color::TRANSPARENT;
    const ui::graphics::Color titleColor = inverted ? colors.surface : options.selected ? colors.accent : colors.text;
    const ui::graphics::Color secondary = inverted ? colors.surface : colors.textDim;

    Modifier row = modifier.fillMaxWidth().sizeIn(Dp{NAN}, MinTouchSize, Dp{NAN}, Dp{NAN}).background(background);
    if (clickable) {
        row = row.then(ui::input::clickable(std::move(onClick), {.interactionSource = interactions}));
    }
    row = row.semantics([merge = !clickable, selected = options.selected](ui::layout::SemanticsConfiguration& c) {
                 c.mergeDescendants = c.mergeDescendants || merge;
                 c.selected = selected;
             })
              .padding(0_dp, 0_dp, options.trailing ? 0_dp : 4_dp, 0_dp);
    ui::layout::Row(
        row,
        {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp),
         .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
        [&] {
            if (options.reserveCursor) {
                ui::layout::Box(Modifier().width(CursorColumnWidth), [&] {
                    if (options.selected) {
                        PixelIconImage(
                            PixelIcons::Cursor(), std::nullopt,
                            {.modifier = ui::layout::wrapContentWidth(ui::layout::HorizontalAlignment::START, true),
                             .tint = titleColor,
                             .size = CursorSize});
                    }
                });
            }
            if (options.leading) {
                options.leading();
            }
            ui::layout::Column(Modifier().weight(1.f).padding(0_dp, 6_dp), [&] {
                OrvelText(title, {}, {.color = titleColor, .maxLines = options.titleMaxLines});
                if (options.subtitleSuffix) {
                    SecondLine(options.subtitle, *options.subtitleSuffix, secondary);
                } else if (options.subtitle) {
                    OrvelText(*options.subtitle, {},
                              {.style = theme::OrvelTheme::typography().caption, .color = secondary, .maxLines = 1});
                }
            });
            if (options.trailingText) {
                OrvelText(*options.trailingText, {},
                          {.style = theme::OrvelTheme::typography().caption, .color = secondary, .maxLines = 1});
            }
            if (options.trailing) {
                ui::layout::Box(pulledIn(TrailingPullIn), [&] { options.trailing(); });
            }
        });
}

}  // namespace orv::design::component
