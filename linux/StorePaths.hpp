#pragma once

#include <filesystem>
#include <string_view>

namespace orv::linux {

// `folder` + "/" + `name`, as text: unlike std::filesystem's operator/, a name that starts with "/" never
// replaces the folder. Nothing is checked or normalised; callers check names from outside first.
std::filesystem::path childOf(const std::filesystem::path& folder, std::string_view name);

// True for a name that the stores may join to their folder: a plain file name (not empty, not "." or "..", no
// "/", no NUL or other control character, well-formed UTF-8) that holds no "\" and does not start with "."
// (so hidden and temporary names never count as stored files).
bool isPlainName(std::string_view name);

}  // namespace orv::linux
