#include "core/designsystem/component/OrvelWindow.hpp"

#include <algorithm>

#include "core/designsystem/component/OrvelText.hpp"
#include "core/designsystem/theme/OrvelFrame.hpp"
#include "core/designsystem/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/layout/WrapContent.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::core::designsystem::component {

namespace {

using theme::OrvelColors;
using theme::OrvelFrameStyle;
using ui::layout::Modifier;
using ui::unit::Dp;

constexpr Dp PLAIN_PLATE_SIDE{10.f};
constexpr Dp PLAIN_PLATE_SPACE{2.f};
constexpr Dp FRAMED_PLATE_SIDE{6.f};

void framedWindow(const Modifier& modifier, const std::optional<std::string>& title, const OrvelFrameStyle& style,
                  const ui::layout::PaddingValues& padding, const std::function<void()>& content) {
    const OrvelColors colors = theme::OrvelTheme::colors();
    const ui::unit::Density density = ui::layout::detail::currentDensity();
    const Dp band = density.toDp(theme::frameBand(style, style.borderWidth, density));
    std::optional<TitlePlate> plate;
    if (title) {
        const ui::foundation::TextStyle label = theme::OrvelTheme::typography().label;
        const Dp line{label.lineHeight.value_or(label.fontSize).value * density.fontScale};
        plate = titlePlateOf(style, band, line);
    }
    const Dp lift = plate ? plate->lift : Dp{0.f};
    const Dp inset = plate ? plate->inset : Dp{0.f};
    ui::layout::Box(
        modifier.padding(Dp{0.f}, lift, Dp{0.f}, Dp{0.f}),
        {.contentAlignment = ui::layout::Alignment::TOP_START, .propagateMinConstraints = true}, [&] {
            ui::layout::Column(theme::orvelFrame(Modifier(), style, colors.surface, colors.border, style.borderWidth)
                                   .padding(padding)
                                   .padding(Dp{0.f}, inset, Dp{0.f}, Dp{0.f}),
                               content);
            if (!plate)
                return;
            Modifier at = Modifier()
                              .align(ui::layout::Alignment::TOP_CENTER)
                              .padding(band, Dp{0.f})
                              .then(ui::layout::wrapContentSize(ui::layout::Alignment::TOP_CENTER))
                              .offset(Dp{0.f}, Dp{-lift.value})
                              .height(plate->height);
            at = plate->framed ? theme::orvelFrame(at, style, colors.surface, colors.border, style.borderWidth)
                                     .padding(FRAMED_PLATE_SIDE, Dp{0.f})
                               : at.background(colors.surface).padding(PLAIN_PLATE_SIDE, Dp{0.f});
            ui::layout::Box(at, {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
                OrvelText(*title,
                          Modifier().then(
                              ui::layout::wrapContentHeight(ui::layout::VerticalAlignment::CENTER_VERTICALLY, true)),
                          {.style = theme::OrvelTheme::typography().label, .maxLines = 1});
            });
        });
}

}  // namespace

TitlePlate titlePlateOf(const OrvelFrameStyle& style, Dp band, Dp lineHeight) {
    const float t = band.value;
    const float height = style.framedTitle ? lineHeight.value + 2.f * t
                                           : std::max(lineHeight.value, t + 2.f * style.borderWidth.value) +
                                                 2.f * PLAIN_PLATE_SPACE.value;
    const float lift = (height - t) / 2.f;
    return {Dp{height}, Dp{lift}, Dp{std::max(lift, 0.f)}, style.framedTitle};
}

OrvelColors paintedColors(const theme::FramePaint& paint, const OrvelColors& outside) {
    return {outside.background, paint.fillTop, paint.text,     paint.text,
            paint.textDim,      paint.accent,  paint.onAccent, true};
}

void OrvelWindow(const Modifier& modifier, const OrvelWindowOptions& options, const std::function<void()>& content,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelFrameStyle style = options.style.value_or(theme::OrvelTheme::frameStyle());
        const Dp p = style.contentPadding;
        const ui::layout::PaddingValues padding = options.padding.value_or(ui::layout::PaddingValues{p, p, p, p});
        if (!style.paint) {
            framedWindow(modifier, options.title, style, padding, content);
            return;
        }
        ui::runtime::CompositionLocalProvider(
            {theme::LocalOrvelColors.provides(paintedColors(*style.paint, theme::OrvelTheme::colors()))},
            [&] { framedWindow(modifier, options.title, style, padding, content); });
    });
}

}  // namespace orv::core::designsystem::component
