/*
 * Builds the text button and the icon button from one pattern. Each opens a group, remembers an
 * interaction source, derives its colours from the pressed, selected and enabled states, and
 * passes the same source to the clickable, so that a press comes back as a change of colours. The
 * order in the modifier chain matters: size and frame come first, then the click handling, then
 * the semantics.
 */
#include "design/component/OrvelButton.hpp"

#include "design/component/OrvelText.hpp"
#include "design/component/OrvelTooltip.hpp"
#include "design/theme/OrvelFrame.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;

// Built on the first call and shared for the rest of the program, so callers may hold the
// reference.
const theme::OrvelFrameStyle& ButtonFrameStyle() {
    static const theme::OrvelFrameStyle style("Button", 2_dp, 1, 8_dp, false, std::nullopt, false);
    return style;
}

namespace {

// The one interaction source of a button, kept as long as the button stays in the composition.
const ui::input::MutableInteractionSource& rememberInteractions() {
    return ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
}

}  // namespace

void OrvelButton(const std::string& text, std::function<void()> onClick, const ui::layout::Modifier& modifier,
                 const OrvelButtonOptions& options, const ui::runtime::Site& site) {
    // Stays open until the function returns, so what is remembered and composed below belongs to
    // this call site. It must come before the first remember.
    ui::runtime::detail::GroupScope group(site);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::input::MutableInteractionSource& interactions = rememberInteractions();
    // Comparing the optional with true makes none and false alike: neither inverts the button.
    const bool inverted = interactions.isPressed() || options.selected == true;
    const Color fill = inverted ? colors.text : colors.surface;
    // Disabled is tested first and wins over inverted: a disabled, selected button keeps the
    // `text` fill but draws its label in `textDim`.
    const Color content = !options.enabled ? colors.textDim : inverted ? colors.surface : colors.text;
    const Color border = options.enabled ? colors.border : colors.textDim;
    const theme::OrvelFrameStyle& frame = ButtonFrameStyle();

    Modifier chain =
        theme::orvelFrame(modifier.defaultMinSize(MinTouchSize, MinTouchSize), frame, fill, border, frame.borderWidth)
            .then(ui::input::clickable(
                std::move(onClick),
                {.enabled = options.enabled, .role = ui::layout::Role::BUTTON, .interactionSource = interactions}));
    // Set for false as well as true, so an option button reports that it is not selected while an
    // ordinary one reports no such state.
    if (options.selected) {
        chain = chain.semantics(
            [selected = *options.selected](ui::layout::SemanticsConfiguration& c) { c.selected = selected; });
    }
    // The padding is added last, so it lies inside the frame and the clickable area, and a tap on
    // it counts.
    ui::layout::Row(chain.padding(16_dp, 8_dp),
                    {.horizontalArrangement = ui::layout::Arrangement::spacedBy(8_dp, 0.f),
                     .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                    [&] {
                        if (options.icon) {
                            // No description of its own, as the label beside it already names the
                            // button.
                            PixelIconImage(*options.icon, std::nullopt, {.tint = content, .size = 16_dp});
                        }
                        OrvelText(text, {},
                                  {.style = theme::OrvelTheme::typography().label, .color = content, .maxLines = 1});
                    });
}

void OrvelIconButton(const PixelIcon& icon, const std::string& contentDescription, std::function<void()> onClick,
                     const ui::layout::Modifier& modifier, const OrvelIconButtonOptions& options,
                     const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    const ui::input::MutableInteractionSource& interactions = rememberInteractions();
    const bool pressed = interactions.isPressed();
    // One hover state for two users: tooltipHover is given it in the chain, and OrvelTooltip below
    // reads it to know when to show.
    const TooltipHovering hovering = rememberTooltipHovering();
    // The first match wins. Pressed comes before selected, so a selected icon turns from `accent`
    // to `surface` while the fill is `text`.
    const Color tint = !options.enabled   ? colors.textDim
                       : pressed          ? colors.surface
                       : options.selected ? colors.accent
                                          : colors.text;
    // Comes after the caller's modifier, whose size therefore bounds this one.
    Modifier chain = modifier.size(MinTouchSize);
    if (options.framed) {
        const theme::OrvelFrameStyle& frame = ButtonFrameStyle();
        // Unlike the text button, the border keeps its colour when the button is disabled; only
        // the icon dims.
        chain =
            theme::orvelFrame(chain, frame, pressed ? colors.text : colors.surface, colors.border, frame.borderWidth);
    } else {
        // Always there, so the chain keeps its shape (and the press its element) when the press begins.
        chain = chain.background(pressed ? colors.text : Color::TRANSPARENT);
    }
    chain = chain
                .then(ui::input::clickable(
                    std::move(onClick),
                    {.enabled = options.enabled, .role = ui::layout::Role::BUTTON, .interactionSource = interactions}))
                .then(tooltipHover(hovering))
                .semantics([description = contentDescription,
                            state = options.stateDescription](ui::layout::SemanticsConfiguration& c) {
                    c.contentDescription = description;
                    c.stateDescription = state;
                });
    ui::layout::Box(chain, {.contentAlignment = ui::layout::Alignment::CENTER}, [&] {
        // The description is left out here because the box already carries it; giving it twice
        // would make two described elements of one button.
        PixelIconImage(icon, std::nullopt, {.tint = tint, .size = options.iconSize});
        // An icon says nothing to a mouse user until its description shows.
        OrvelTooltip(contentDescription, hovering);
    });
}

}  // namespace orv::design::component
