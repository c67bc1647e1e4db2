#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ui/graphics/Color.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::theme {

// A pixel glyph for a painted frame's top-left corner (mirrored into the other three). Each character is one
// unit-square cell; a character without a colour is not drawn. Throws std::invalid_argument("rows of one length")
// unless there is at least one row and all rows have the first's length of at least one.
struct FrameCorner {
    std::vector<std::string> rows;
    std::map<char, ui::graphics::Color> colors;

    FrameCorner(std::vector<std::string> rows, std::map<char, ui::graphics::Color> colors);
    bool operator==(const FrameCorner&) const = default;
};

// A painted ring frame: rings from the outermost inwards (one unit each), a banded gradient fill and the
// palette of the content inside it. The constructor throws std::invalid_argument at the first broken rule.
struct FramePaint {
    std::vector<ui::graphics::Color> rings;
    std::optional<std::vector<int>> ringCorners;
    std::optional<std::vector<int>> ringCornerSizes;
    std::optional<std::vector<std::optional<ui::graphics::Color>>> ringShades;
    std::optional<FrameCorner> corner;
    ui::graphics::Color fillTop;
    ui::graphics::Color fillBottom;
    std::optional<ui::graphics::Color> fillMiddle;
    std::optional<ui::unit::Dp> fillPeriod;
    int fillCorners;
    int bands;
    ui::graphics::Color text;
    ui::graphics::Color textDim;
    ui::graphics::Color accent;
    ui::graphics::Color onAccent;

    FramePaint(std::vector<ui::graphics::Color> rings, std::optional<std::vector<int>> ringCorners,
               std::optional<std::vector<int>> ringCornerSizes,
               std::optional<std::vector<std::optional<ui::graphics::Color>>> ringShades,
               std::optional<FrameCorner> corner, ui::graphics::Color fillTop, ui::graphics::Color fillBottom,
               std::optional<ui::graphics::Color> fillMiddle, std::optional<ui::unit::Dp> fillPeriod, int fillCorners,
               int bands, ui::graphics::Color text, ui::graphics::Color textDim, ui::graphics::Color accent,
               ui::graphics::Color onAccent);
    bool operator==(const FramePaint&) const = default;
};

// A window frame style: a plain border in the caller's colours (`paint` none), or a painted ring frame.
struct OrvelFrameStyle {
    std::string name;
    ui::unit::Dp borderWidth;
    int cornerSteps;
    ui::unit::Dp contentPadding;
    bool innerLine;
    std::optional<FramePaint> paint;
    bool framedTitle;

    // Throws std::invalid_argument("cornerSteps must be in 0..3").
    OrvelFrameStyle(std::string name, ui::unit::Dp borderWidth, int cornerSteps, ui::unit::Dp contentPadding,
                    bool innerLine, std::optional<FramePaint> paint, bool framedTitle);
    bool operator==(const OrvelFrameStyle&) const = default;

    // The depth of the frame band on each side: rings x width, line-gap-line, or one line.
    ui::unit::Dp thickness() const;

    // The 19 built-in styles, in the order of the frame preference's entries; made once, on first use.
    static const std::vector<OrvelFrameStyle>& builtIn();
    static const OrvelFrameStyle& Classic();
};

// The frame style chosen at this point; Classic by default.
inline const ui::runtime::CompositionLocal<OrvelFrameStyle> LocalOrvelFrameStyle =
    ui::runtime::staticCompositionLocalOf<OrvelFrameStyle>([] { return OrvelFrameStyle::Classic(); });

}  // namespace orv::design::theme
