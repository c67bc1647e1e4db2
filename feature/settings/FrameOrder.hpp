#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/preferences/PreferenceEnums.hpp"
#include "design/theme/OrvelFontStyle.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "feature/settings/AlphabeticalOrder.hpp"

namespace orv::feature::settings {

// The built-in style of the same name as the stored choice; none gives Classic. The same object every time; any
// thread.
const design::theme::OrvelFrameStyle& toFrameStyle(std::optional<core::preferences::FramePreference> frame);
const design::theme::OrvelFontStyle& toFontStyle(std::optional<core::preferences::FontPreference> font);

// The shown name of every entry, indexed by the enumeration.
using FontNames = std::array<std::string, core::preferences::FONT_PREFERENCE_NAMES.size()>;
using FrameNames = std::array<std::string, core::preferences::FRAME_PREFERENCE_NAMES.size()>;

// Classic, Rounded, Ornate and Minimal lead the frame list in every language.
inline constexpr std::array<core::preferences::FramePreference, 4> LEADING_FRAMES{
    core::preferences::FramePreference::CLASSIC, core::preferences::FramePreference::ROUNDED,
    core::preferences::FramePreference::ORNATE, core::preferences::FramePreference::MINIMAL};

// Every font by its name in `order`; equal names keep the declaration order.
std::vector<core::preferences::FontPreference> fontsInOrder(const FontNames& names, const TextComparator& order);
// The leading four, then the other fifteen by their names in `order` (equal names in declaration order).
std::vector<core::preferences::FramePreference> framesInOrder(const FrameNames& names, const TextComparator& order);

// Whether the style of `font` draws every character of `name`.
using DrawsAll = std::function<bool(core::preferences::FontPreference font, const std::string& name)>;
// The font styles' own answer.
bool drawsOwnName(core::preferences::FontPreference font, const std::string& name);
// True when some font cannot draw its own name: then every font row shows a sample, else none does.
bool fontSamplesShown(const FontNames& names, const DrawsAll& drawsAll = drawsOwnName);

}  // namespace orv::feature::settings
