#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orv::services::library {

// A pack's checksums.json: one JSON object from file names (one path part ending in ".vgz" in any letter case)
// to SHA-256 digests (64 lower-case hexadecimal digits). Stateless; any thread.
namespace AddOnChecksums {

inline constexpr std::string_view vgmSuffix = ".vgm";
inline constexpr std::string_view vgzSuffix = ".vgz";
// Longest checksums.json read, in bytes.
inline constexpr std::size_t maxBytes = 4 * 1024 * 1024;

// The digests of a checksums.json text; the empty object gives an empty map. None when the text is not a JSON
// object of strings or any entry breaks the rules above. A key given twice keeps its last value.
std::optional<std::map<std::string, std::string>> parse(std::string_view text);

// The compact JSON object of the digests, keys in UTF-16 order: {"a.vgz":"<digest>",...}.
std::string write(const std::map<std::string, std::string>& digests);

}  // namespace AddOnChecksums

}  // namespace orv::services::library
