#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "ui/resources/LocalizedResource.hpp"

namespace orv::design::theme {

// A selectable pixel font: its own font file (none for Classic), the exact characters that font draws and the
// scale of the text it draws. The seven styles below are the only ones; they compare by identity.
class OrvelFontStyle {
  public:
    OrvelFontStyle(const OrvelFontStyle&) = delete;
    OrvelFontStyle& operator=(const OrvelFontStyle&) = delete;

    const std::string& name() const { return name_; }
    const ui::resources::FontResource* font() const { return font_; }
    const std::optional<std::string>& fontPath() const { return fontPath_; }
    const std::unordered_set<char16_t>& coverage() const { return coverage_; }
    float sizeScale() const { return sizeScale_; }

    // Whether this style draws one UTF-16 unit: always for Classic; else white space, or a unit of the coverage.
    bool draws(char16_t unit) const;
    // Whether it draws every UTF-16 unit of a UTF-8 text (true for an empty text).
    bool drawsAll(std::string_view utf8) const;

    static const OrvelFontStyle& Classic();
    static const OrvelFontStyle& Chrono();
    static const OrvelFontStyle& FantasyVI();
    static const OrvelFontStyle& ToThePast();
    static const OrvelFontStyle& RobotMaster();
    static const OrvelFontStyle& Mana();
    static const OrvelFontStyle& Bros1();

    OrvelFontStyle(std::string name, const ui::resources::FontResource* font, std::u16string coverage, float sizeScale);

  private:
    std::string name_;
    const ui::resources::FontResource* font_;
    std::optional<std::string> fontPath_;
    std::unordered_set<char16_t> coverage_;
    float sizeScale_;
};

// The characters a font style counts as white space.
bool isFontWhiteSpace(char16_t unit);

}  // namespace orv::design::theme
