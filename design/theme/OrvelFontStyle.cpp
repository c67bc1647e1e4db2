#include "design/theme/OrvelFontStyle.hpp"

#include <initializer_list>
#include <utility>

#include "design/resources/Fonts.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::design::theme {
namespace {

using Range = std::pair<char16_t, char16_t>;

// The 62 ASCII letters and digits every pixel font draws, then the style's further characters (ranges inclusive).
std::u16string coverageText(std::initializer_list<Range> further) {
    std::u16string text;
    for (Range range : {Range{u'A', u'Z'}, Range{u'a', u'z'}, Range{u'0', u'9'}})
        for (char16_t c = range.first; c <= range.second; ++c)
            text.push_back(c);
    for (Range range : further)
        for (char32_t c = range.first; c <= range.second; ++c)
            text.push_back(static_cast<char16_t>(c));
    return text;
}

}  // namespace

bool isFontWhiteSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

OrvelFontStyle::OrvelFontStyle(std::string name, const ui::resources::FontResource* font, std::u16string coverage,
                               float sizeScale)
    : name_(std::move(name)), font_(font), coverage_(coverage.begin(), coverage.end()), sizeScale_(sizeScale) {
    if (font_) {
        const std::string& path = font_->items.front().path;
        fontPath_ = "font/" + path.substr(path.rfind('/') + 1);
    }
}

bool OrvelFontStyle::draws(char16_t unit) const {
    return font_ == nullptr || isFontWhiteSpace(unit) || coverage_.contains(unit);
}

bool OrvelFontStyle::drawsAll(std::string_view utf8) const {
    if (font_ == nullptr)
        return true;
    for (char16_t unit : platform::text::toUtf16(utf8))
        if (!draws(unit))
            return false;
    return true;
}

const OrvelFontStyle& OrvelFontStyle::Classic() {
    static const OrvelFontStyle style("Classic", nullptr, u"", 1.0f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::Chrono() {
    static const OrvelFontStyle style(
        "Chrono", &resources::chrono_trigger(),
        coverageText({{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}, {0x2018, 0x2019}, {0x201C, 0x201D}}),
        1.4f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::FantasyVI() {
    static const OrvelFontStyle style("Fantasy (VI)", &resources::sixtek_black(),
                                      coverageText({{0x21, 0x23},
                                                    {0x25, 0x25},
                                                    {0x27, 0x2F},
                                                    {0x3A, 0x3F},
                                                    {0x5B, 0x5D},
                                                    {0x5F, 0x60},
                                                    {0x7B, 0x7E},
                                                    {0xA1, 0xA1},
                                                    {0xAB, 0xAB},
                                                    {0xBB, 0xBB},
                                                    {0xBF, 0xBF},
                                                    {0xD7, 0xD7},
                                                    {0x2018, 0x2019},
                                                    {0x201C, 0x201D},
                                                    {0x2025, 0x2026}}),
                                      0.7f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::ToThePast() {
    static const OrvelFontStyle style("To the Past", &resources::return_of_ganon(),
                                      coverageText({{0x21, 0x22},
                                                    {0x27, 0x29},
                                                    {0x2C, 0x2E},
                                                    {0x3A, 0x3B},
                                                    {0x3D, 0x3D},
                                                    {0x3F, 0x3F},
                                                    {0x5B, 0x5B},
                                                    {0x5D, 0x5D},
                                                    {0x2010, 0x2010},
                                                    {0x2018, 0x2019},
                                                    {0x201C, 0x201D},
                                                    {0x2026, 0x2026}}),
                                      1.1f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::RobotMaster() {
    static const OrvelFontStyle style("Robot Master", &resources::megaman_2(),
                                      coverageText({{0x21, 0x21},
                                                    {0x24, 0x24},
                                                    {0x27, 0x27},
                                                    {0x2C, 0x2F},
                                                    {0x3A, 0x3B},
                                                    {0x3D, 0x3D},
                                                    {0x3F, 0x3F},
                                                    {0x5C, 0x5C},
                                                    {0x5F, 0x5F},
                                                    {0x2018, 0x2019}}),
                                      0.65f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::Mana() {
    static const OrvelFontStyle style("Mana", &resources::manaspace(),
                                      coverageText({{0x21, 0x29},
                                                    {0x2B, 0x2F},
                                                    {0x3A, 0x3B},
                                                    {0x3D, 0x3D},
                                                    {0x3F, 0x40},
                                                    {0x5B, 0x5D},
                                                    {0x5F, 0x5F},
                                                    {0x7B, 0x7D},
                                                    {0x2010, 0x2010},
                                                    {0x2018, 0x2019},
                                                    {0x201C, 0x201D}}),
                                      0.9f);
    return style;
}

const OrvelFontStyle& OrvelFontStyle::Bros1() {
    static const OrvelFontStyle style(
        "Bros. (1)", &resources::super_mario_bros_nes(),
        coverageText({{0x21, 0x2F},     {0x3A, 0x40},     {0x5B, 0x60},     {0x7B, 0x7E},     {0xA1, 0xA1},
                      {0xA9, 0xA9},     {0xAB, 0xAB},     {0xAE, 0xAE},     {0xB0, 0xB0},     {0xB7, 0xB7},
                      {0xBB, 0xBB},     {0xBF, 0xCF},     {0xD1, 0xDD},     {0xDF, 0xEF},     {0xF1, 0xFD},
                      {0xFF, 0x101},    {0x112, 0x113},   {0x12A, 0x12B},   {0x14C, 0x14D},   {0x152, 0x153},
                      {0x16A, 0x16B},   {0x178, 0x178},   {0x2010, 0x2010}, {0x2013, 0x2014}, {0x2018, 0x2019},
                      {0x201C, 0x201D}, {0x2022, 0x2022}, {0x2026, 0x2026}, {0x2122, 0x2122}, {0x2190, 0x2193},
                      {0x2605, 0x2606}, {0x2665, 0x2665}, {0x266A, 0x266A}}),
        0.65f);
    return style;
}

}  // namespace orv::design::theme
