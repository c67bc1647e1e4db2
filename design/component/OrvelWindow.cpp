#include "design/component/OrvelWindow.hpp"

#include <algorithm>

#include "design/component/OrvelText.hpp"
#include "design/theme/OrvelFrame.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/layout/WrapContent.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using theme::OrvelFrameStyle;
using theme::OrvelTheme;
using ui::layout::Alignment;
using ui::layout::Box;
using ui::layout::Modifier;
using ui::layout::PaddingValues;
using ui::unit::Dp;

namespace {

constexpr Dp PLAIN_PLATE_SIDE{10.f};
constexpr Dp PLAIN_PLATE_SPACE{2.f};
constexpr Dp FRAMED_PLATE_SIDE{6.f};
constexpr Dp SAMPLE_WIDTH{48.f};
constexpr Dp SAMPLE_HEIGHT{32.f};
constexpr Dp PANEL_PADDING{8.f};

PaddingValues all(Dp value) {
    return {value, value, value, value};
}

// The body of a window in the colours already current inside it.
void FramedWindow(const Modifier& modifier, const std::optional<std::string>& title, const OrvelFrameStyle& style,
                  const PaddingValues& padding, const ui::layout::Content& content) {
    const theme::OrvelColors colors = OrvelTheme::colors();
    const ui::unit::Density density = ui::layout::LocalDensity.current();
    std::optional<TitlePlate> plate;
    if (title) {
        const auto& label = OrvelTheme::typography().label;
        Dp lineHeight{label.lineHeight.value_or(label.fontSize).value * density.fontScale};
        Dp band = density.toDp(theme::frameBand(style, style.borderWidth, density));
        plate = titlePlate(style, lineHeight, band);
    }
    const Dp lift = plate ? plate->lift : Dp{0};
    Box(modifier.padding(Dp{0}, lift, Dp{0}, Dp{0}), {.propagateMinConstraints = true}, [&] {
        ui::layout::Column(theme::orvelFrame(Modifier(), style, colors.surface, colors.border, style.borderWidth)
                               .padding(padding)
                               .padding(Dp{0}, plate ? plate->inset : Dp{0}, Dp{0}, Dp{0}),
                           content);
        if (!plate)
            return;
        Dp side = density.toDp(theme::frameBand(style, style.borderWidth, density));
        Modifier box = Modifier()
                           .align(Alignment::TOP_CENTER)
                           .padding(side, Dp{0})
                           .then(ui::layout::wrapContentSize(Alignment::TOP_CENTER))
                           .offset(Dp{0}, Dp{-lift.value})
                           .height(plate->height);
        box = plate->framed ? theme::orvelFrame(box, style, colors.surface, colors.border, style.borderWidth)
                                  .padding(FRAMED_PLATE_SIDE, Dp{0})
                            : box.background(colors.surface).padding(PLAIN_PLATE_SIDE, Dp{0});
        Box(box, {.contentAlignment = Alignment::CENTER}, [&] {
            OrvelText(*title, ui::layout::wrapContentHeight(ui::layout::VerticalAlignment::CENTER_VERTICALLY, true),
                      {.style = OrvelTheme::typography().label, .maxLines = 1});
        });
    });
}

}  // namespace

TitlePlate titlePlate(const OrvelFrameStyle& style, Dp lineHeight, Dp band) {
    float height = style.framedTitle ? lineHeight.value + 2 * band.value
                                     : std::max(lineHeight.value, band.value + 2 * style.borderWidth.value) +
                                           2 * PLAIN_PLATE_SPACE.value;
    float lift = (height - band.value) / 2;
    return {Dp{height}, Dp{lift}, Dp{std::max(lift, 0.f)}, style.framedTitle};
}

theme::OrvelColors paintedWindowColors(const theme::FramePaint& paint, const theme::OrvelColors& outside) {
    return {outside.background, paint.fillTop, paint.text,     paint.text,
            paint.textDim,      paint.accent,  paint.onAccent, true};
}

const OrvelFrameStyle& panelFrameStyle() {
    static const OrvelFrameStyle style("Panel", Dp{1}, 0, PANEL_PADDING, false, std::nullopt, false);
    return style;
}

void OrvelScreen(const Modifier& modifier, const PaddingValues& padding, const ui::layout::Content& content,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        ui::layout::Column(modifier.fillMaxSize().background(OrvelTheme::colors().background).padding(padding),
                           content);
    });
}

void OrvelWindow(const Modifier& modifier, const OrvelWindowOptions& options, const ui::layout::Content& content,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const OrvelFrameStyle style = options.style ? *options.style : OrvelTheme::frameStyle();
        const PaddingValues padding = options.padding ? *options.padding : all(style.contentPadding);
        if (!style.paint) {
            FramedWindow(modifier, options.title, style, padding, content);
            return;
        }
        ui::runtime::CompositionLocalProvider(
            {theme::LocalOrvelColors.provides(paintedWindowColors(*style.paint, OrvelTheme::colors()))},
            [&] { FramedWindow(modifier, options.title, style, padding, content); });
    });
}

void OrvelPanel(const Modifier& modifier, const std::optional<PaddingValues>& padding,
                const ui::layout::Content& content, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const theme::OrvelColors colors = OrvelTheme::colors();
        ui::layout::Column(theme::orvelFrame(modifier, panelFrameStyle(), colors.surface, colors.textDim, Dp{1})
                               .padding(padding.value_or(all(PANEL_PADDING))),
                           content);
    });
}

void OrvelFrameSample(const OrvelFrameStyle& style, const Modifier& modifier, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const theme::OrvelColors scheme = OrvelTheme::scheme();
        Box(theme::orvelFrame(modifier.size(SAMPLE_WIDTH, SAMPLE_HEIGHT), style, scheme.surface, scheme.border,
                              style.borderWidth));
    });
}

}  // namespace orv::design::component
