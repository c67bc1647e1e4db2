/*
 * Builds paths inside a folder and passes the plain-name test on to MusicFileNames.
 */
#include "linux/StorePaths.hpp"

#include "services/library/MusicFileNames.hpp"

#include <string>

namespace orv::linux {

std::filesystem::path childOf(const std::filesystem::path& folder, std::string_view name) {
    // Joined as text: with operator/, a name starting with "/" would replace the folder.
    std::string text = folder.native();
    text += '/';
    text += name;
    return std::filesystem::path(std::move(text));
}

bool isPlainName(std::string_view name) {
    return services::library::MusicFileNames::isPlainName(name);
}

}  // namespace orv::linux
