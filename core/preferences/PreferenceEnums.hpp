#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string_view>

#include "core/model/RepeatMode.hpp"

namespace orv::core::preferences {

// The player's repeat rule, stored by the names core/model gives it.
using core::model::RepeatMode;

// The entry names are what the preference file stores (frozen: users' files hold them).
enum class ThemeMode { SYSTEM, LIGHT, DARK };
enum class FramePreference {
    CLASSIC,
    ROUNDED,
    ORNATE,
    MINIMAL,
    FANTASY_IV,
    FANTASY_VI,
    PHANTASIA,
    BREATH_II,
    MANA_3,
    TERRA,
    SOUL,
    PHANTASY_IV,
    LAGOON,
    CHRYS,
    OLYMPUS,
    AVATAR,
    OGRE_BLUE,
    OGRE_RED,
    OCEAN,
};
enum class FontPreference { CLASSIC, CHRONO, FANTASY_VI, TO_THE_PAST, ROBOT_MASTER, MANA, BROS_1 };

inline constexpr std::array<std::string_view, 3> THEME_MODE_NAMES = {"SYSTEM", "LIGHT", "DARK"};
inline constexpr std::array<std::string_view, 19> FRAME_PREFERENCE_NAMES = {
    "CLASSIC",   "ROUNDED", "ORNATE",    "MINIMAL",  "FANTASY_IV",  "FANTASY_VI", "PHANTASIA",
    "BREATH_II", "MANA_3",  "TERRA",     "SOUL",     "PHANTASY_IV", "LAGOON",     "CHRYS",
    "OLYMPUS",   "AVATAR",  "OGRE_BLUE", "OGRE_RED", "OCEAN",
};
inline constexpr std::array<std::string_view, 7> FONT_PREFERENCE_NAMES = {
    "CLASSIC", "CHRONO", "FANTASY_VI", "TO_THE_PAST", "ROBOT_MASTER", "MANA", "BROS_1",
};

namespace detail {
template <typename E>
constexpr auto& namesOf();
template <>
constexpr auto& namesOf<ThemeMode>() {
    return THEME_MODE_NAMES;
}
template <>
constexpr auto& namesOf<RepeatMode>() {
    return core::model::REPEAT_MODE_NAMES;
}
template <>
constexpr auto& namesOf<FramePreference>() {
    return FRAME_PREFERENCE_NAMES;
}
template <>
constexpr auto& namesOf<FontPreference>() {
    return FONT_PREFERENCE_NAMES;
}
template <typename E>
concept PreferenceEnum = requires {
    namesOf<E>();
};
}  // namespace detail

template <detail::PreferenceEnum E>
constexpr std::string_view nameOf(E entry) {
    return detail::namesOf<E>()[static_cast<size_t>(entry)];
}

// The entry whose name equals `name` exactly (letter case counts), or none.
template <detail::PreferenceEnum E>
constexpr std::optional<E> entryNamed(std::string_view name) {
    const auto& names = detail::namesOf<E>();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <detail::PreferenceEnum E>
std::ostream& operator<<(std::ostream& out, E entry) {
    return out << nameOf(entry);
}

}  // namespace orv::core::preferences
