#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv::services::library {

// The names inside an installed pack's folder, the rules for pack ids and pack-relative paths, and the
// locations "addon:<id>/<path>" by which the catalog points into a pack. Stateless; any thread.
namespace AddOnFiles {

inline constexpr std::string_view descriptorFile = "addon.json";
inline constexpr std::string_view manifestFile = "manifest.json";
inline constexpr std::string_view checksumsFile = "checksums.json";
inline constexpr std::string_view nsfFolder = "nsf";
inline constexpr std::string_view artworkFolder = "artwork";
inline constexpr std::string_view locationPrefix = "addon:";
inline constexpr std::size_t maxIdLength = 40;
inline constexpr std::array<std::string_view, 4> pictureExtensions{".jpg", ".jpeg", ".png", ".webp"};

// 1 to 40 characters: groups of a-z and 0-9 joined by single hyphens.
bool isId(std::string_view text);

// A path inside a pack: not empty, no "\" or ":", not starting with "/", every "/"-separated part non-empty,
// not starting with "." and free of control characters (NUL included), the whole well-formed UTF-8.
bool isSafePath(std::string_view text);

// "addon:" + id + "/" + path, unchecked.
std::string location(std::string_view id, std::string_view path);

// The (id, path) of a location whose id passes isId and whose path passes isSafePath; none otherwise.
std::optional<std::pair<std::string, std::string>> parse(std::string_view location);

}  // namespace AddOnFiles

}  // namespace orv::services::library
