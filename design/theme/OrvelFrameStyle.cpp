#include "design/theme/OrvelFrameStyle.hpp"

#include <stdexcept>

namespace orv::design::theme {
namespace {

using ui::graphics::Color;
using ui::unit::Dp;

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

template <typename T>
bool sizedLike(const std::optional<std::vector<T>>& list, size_t count) {
    return !list || list->size() == count;
}

void require(bool rule, const char* message) {
    if (!rule)
        throw std::invalid_argument(message);
}

}  // namespace

FrameCorner::FrameCorner(std::vector<std::string> rows_, std::map<char, Color> colors_)
    : rows(std::move(rows_)), colors(std::move(colors_)) {
    bool even = !rows.empty() && !rows.front().empty();
    for (const std::string& row : rows)
        even = even && row.size() == rows.front().size();
    require(even, "rows of one length");
}

FramePaint::FramePaint(std::vector<Color> rings_, std::optional<std::vector<int>> ringCorners_,
                       std::optional<std::vector<int>> ringCornerSizes_,
                       std::optional<std::vector<std::optional<Color>>> ringShades_, std::optional<FrameCorner> corner_,
                       Color fillTop_, Color fillBottom_, std::optional<Color> fillMiddle_,
                       std::optional<Dp> fillPeriod_, int fillCorners_, int bands_, Color text_, Color textDim_,
                       Color accent_, Color onAccent_)
    : rings(std::move(rings_)),
      ringCorners(std::move(ringCorners_)),
      ringCornerSizes(std::move(ringCornerSizes_)),
      ringShades(std::move(ringShades_)),
      corner(std::move(corner_)),
      fillTop(fillTop_),
      fillBottom(fillBottom_),
      fillMiddle(fillMiddle_),
      fillPeriod(fillPeriod_),
      fillCorners(fillCorners_),
      bands(bands_),
      text(text_),
      textDim(textDim_),
      accent(accent_),
      onAccent(onAccent_) {
    require(!rings.empty(), "a painted frame needs a border");
    require(sizedLike(ringCorners, rings.size()), "one corner per ring");
    if (ringCorners)
        for (int steps : *ringCorners)
            require(inRange(steps, 0, 3), "corner steps out of range");
    require(sizedLike(ringCornerSizes, rings.size()), "one corner size per ring");
    if (ringCornerSizes)
        for (int size : *ringCornerSizes)
            require(inRange(size, 1, 3), "corner size out of range");
    require(sizedLike(ringShades, rings.size()), "one shade per ring");
    require(inRange(fillCorners, 0, 3), "corner steps out of range");
    require(bands >= 1, "bands must be at least 1");
}

OrvelFrameStyle::OrvelFrameStyle(std::string name_, Dp borderWidth_, int cornerSteps_, Dp contentPadding_,
                                 bool innerLine_, std::optional<FramePaint> paint_, bool framedTitle_)
    : name(std::move(name_)),
      borderWidth(borderWidth_),
      cornerSteps(cornerSteps_),
      contentPadding(contentPadding_),
      innerLine(innerLine_),
      paint(std::move(paint_)),
      framedTitle(framedTitle_) {
    require(inRange(cornerSteps, 0, 3), "cornerSteps must be in 0..3");
}

Dp OrvelFrameStyle::thickness() const {
    if (paint)
        return borderWidth * static_cast<float>(paint->rings.size());
    return innerLine ? borderWidth * 3.f : borderWidth;
}

namespace {

Color rgb(uint32_t value) {
    return Color(0xFF000000u | value);
}

std::vector<Color> rgbs(std::initializer_list<uint32_t> values) {
    std::vector<Color> colors;
    for (uint32_t value : values)
        colors.push_back(rgb(value));
    return colors;
}

const auto NONE = std::nullopt;
const Color WHITE_TEXT = rgb(0xFCFCFC);
const Color BLACK = rgb(0x000000);

// A painted style that frames its title, with an own fill and the common white text on black accent text.
OrvelFrameStyle painted(const char* name, float width, int cornerSteps, FramePaint paint, bool framedTitle = true) {
    return OrvelFrameStyle(name, Dp{width}, cornerSteps, Dp{12}, false, std::move(paint), framedTitle);
}

// The plain paint fields: rings with the style's corner steps, no shades, no glyph, one straight gradient.
FramePaint simplePaint(std::vector<Color> rings, uint32_t fillTop, uint32_t fillBottom, int bands, uint32_t textDim,
                       uint32_t accent = 0xF8D038, std::optional<std::vector<int>> ringCorners = NONE,
                       int fillCorners = 0, std::optional<uint32_t> fillMiddle = NONE) {
    return FramePaint(std::move(rings), std::move(ringCorners), NONE, NONE, NONE, rgb(fillTop), rgb(fillBottom),
                      fillMiddle ? std::optional<Color>(rgb(*fillMiddle)) : NONE, NONE, fillCorners, bands, WHITE_TEXT,
                      rgb(textDim), rgb(accent), BLACK);
}

OrvelFrameStyle ogre(const char* name, uint32_t first, uint32_t second, uint32_t third) {
    return painted(name, 1.5f, 0,
                   FramePaint(rgbs({0x000000, 0xC78328, 0xFFF430, 0x6B4826, second}), NONE, NONE,
                              std::vector<std::optional<Color>>{NONE, rgb(0x6B4826), NONE, rgb(0xC78328), rgb(first)},
                              FrameCorner({"...", "...", "..w"}, {{'w', rgb(0xFFFFFF)}}), rgb(first), rgb(first), NONE,
                              NONE, 0, 1, WHITE_TEXT, rgb(third), rgb(0xFFF430), BLACK));
}

std::vector<OrvelFrameStyle> makeBuiltIn() {
    std::vector<OrvelFrameStyle> styles;
    styles.push_back(OrvelFrameStyle("Classic", Dp{3}, 1, Dp{12}, false, NONE, false));
    styles.push_back(OrvelFrameStyle("Rounded", Dp{3}, 3, Dp{12}, false, NONE, false));
    styles.push_back(OrvelFrameStyle("Ornate", Dp{2}, 1, Dp{10}, true, NONE, false));
    styles.push_back(OrvelFrameStyle("Minimal", Dp{1}, 0, Dp{14}, false, NONE, false));
    styles.push_back(painted("Fantasy (IV)", 2, 1,
                             simplePaint(rgbs({0x737373, 0xFFFFFF, 0x737373}), 0x000063, 0x000063, 1, 0xBCC4E4)));
    styles.push_back(painted("Fantasy (VI)", 2, 1,
                             simplePaint(rgbs({0xE6EEF0, 0xA5A3A8, 0x43484B}), 0x4A49A5, 0x000052, 12, 0xC8CCE8)));
    styles.push_back(painted("Phantasia", 2, 1,
                             simplePaint(rgbs({0x000000, 0x635239, 0xCEBDA5, 0xCEBDA5, 0x635239, 0x000000}), 0x003994,
                                         0x001031, 16, 0xC4D0EC, 0xF0C860, std::vector<int>{0, 1, 1, 1, 0, 0})));
    styles.push_back(painted("Breath (II)", 2, 1,
                             simplePaint(rgbs({0x000000, 0xDDD0F0, 0x8A82A0, 0x2E0612, 0xD8CBEA}), 0x290009, 0x270004,
                                         16, 0xE0C8D8, 0xF8D038, std::vector<int>{0, 1, 1, 1, 1}, 0, 0x530031)));
    styles.push_back(painted("Mana (3)", 1.5f, 0,
                             simplePaint(rgbs({0x000000, 0xC4C4CA, 0xFCFBFF, 0x8C8D92, 0x000000}), 0x027A00, 0x024100,
                                         16, 0xE0F2D8, 0xFFF080)));
    styles.push_back(painted(
        "Terra", 1.5f, 2,
        FramePaint(rgbs({0xA8A8A2, 0xFFFFFF, 0xFFFFFF, 0x7E7E76}), NONE, NONE, NONE, NONE, rgb(0x00006B), rgb(0x00006B),
                   rgb(0x000042), Dp{64}, 0, 13, WHITE_TEXT, rgb(0xC8C8F0), rgb(0xF8E040), BLACK)));
    styles.push_back(painted(
        "Soul", 2, 1, simplePaint(rgbs({0x000000, 0x99CDFF, 0xFFFCF8, 0x99CDFF}), 0x000000, 0x000000, 1, 0xB8C8DC)));
    styles.push_back(painted("Phantasy (IV)", 1.5f, 0,
                             simplePaint(rgbs({0x00246B, 0x6B6D6B, 0xB5B6B5, 0xB5B6B5, 0x6B6D6B}), 0x00246B, 0x00246B,
                                         1, 0xB8C4E0, 0xF8D038, std::vector<int>{0, 0, 0, 0, 2}, 2)));
    styles.push_back(painted(
        "Lagoon", 1.5f, 1,
        simplePaint(rgbs({0x000478, 0x7C8094, 0xECF2FA, 0x7C8094, 0x000478}), 0x000029, 0x00009C, 16, 0xC0C8EC)));
    styles.push_back(painted("Chrys", 2, 0,
                             FramePaint(rgbs({0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}), std::vector<int>{0, 1, 1, 1},
                                        std::vector<int>{1, 2, 1, 2}, NONE, NONE, rgb(0x0052FF), rgb(0x0052FF), NONE,
                                        NONE, 1, 1, WHITE_TEXT, rgb(0xE4ECFF), rgb(0xFFE860), BLACK)));
    styles.push_back(
        painted("Olympus", 2, 0,
                FramePaint(rgbs({0xFFFFFF, 0x6460CC}), NONE, NONE,
                           std::vector<std::optional<Color>>{rgb(0x6460CC), rgb(0xFFFFFF)}, NONE, rgb(0x000000),
                           rgb(0x000000), NONE, NONE, 0, 1, WHITE_TEXT, rgb(0xC4C4EC), rgb(0xF8D038), BLACK)));
    styles.push_back(painted(
        "Avatar", 2, 0,
        FramePaint(rgbs({0xFFFFFF, 0xFFFFFF, 0x000000, 0xB6A5FF}), NONE, NONE, NONE,
                   FrameCorner({"llll w", "l  l w", "l  l w", "llllll", "   lw ", "wwwl  "},
                               {{'l', rgb(0xB6A5FF)}, {'w', rgb(0xFFFFFF)}, {' ', rgb(0x000000)}}),
                   rgb(0x000000), rgb(0x000000), NONE, NONE, 0, 1, WHITE_TEXT, rgb(0xCFC4FF), rgb(0xF8D038), BLACK),
        false));
    styles.push_back(ogre("Ogre (Blue)", 0x202085, 0x11114B, 0xC4C8F0));
    styles.push_back(ogre("Ogre (Red)", 0x8D3838, 0x3D0C0B, 0xF4CCCC));
    styles.push_back(painted(
        "Ocean", 1.5f, 3,
        FramePaint(rgbs({0x3C4646, 0x748282, 0xE6F6FA, 0x2C4A4E}), NONE, NONE, NONE,
                   FrameCorner({"         ", "         ", "         ", "      ww ", "     wwd ", "    wwd  ",
                                "   wwd   ", "   wd    "},
                               {{'w', rgb(0xE6F6FA)}, {'d', rgb(0x2C4A4E)}}),
                   rgb(0x012224), rgb(0x007474), NONE, NONE, 3, 16, WHITE_TEXT, rgb(0xD0F0F0), rgb(0xFFF080), BLACK)));
    return styles;
}

}  // namespace

const std::vector<OrvelFrameStyle>& OrvelFrameStyle::builtIn() {
    static const std::vector<OrvelFrameStyle> styles = makeBuiltIn();
    return styles;
}

const OrvelFrameStyle& OrvelFrameStyle::Classic() {
    return builtIn().front();
}

}  // namespace orv::design::theme
