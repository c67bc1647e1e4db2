#include "services/library/FetchedPictureFiles.hpp"

#include <algorithm>

namespace orv::services::library::FetchedPictureFiles {

namespace {

constexpr std::string_view EXTENSION = ".png";
constexpr std::size_t MAX_STEM = 100;

bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool isName(std::string_view name) {
    if (!name.ends_with(EXTENSION))
        return false;
    const std::string_view stem = name.substr(0, name.size() - EXTENSION.size());
    if (stem.empty() || stem.size() > MAX_STEM || !isAsciiAlnum(stem.front()))
        return false;
    return std::all_of(stem.begin(), stem.end(), [](char c) { return isAsciiAlnum(c) || c == '_' || c == '-'; });
}

std::string nameOfGame(std::string_view gameId) {
    return std::string(gameId) + std::string(EXTENSION);
}

std::string location(std::string_view name) {
    return std::string(FetchedPictureFiles::locationPrefix) + std::string(name);
}

std::optional<std::string> nameOf(std::string_view location) {
    if (!location.starts_with(FetchedPictureFiles::locationPrefix))
        return std::nullopt;
    const std::string_view name = location.substr(FetchedPictureFiles::locationPrefix.size());
    if (!isName(name))
        return std::nullopt;
    return std::string(name);
}

}  // namespace orv::services::library::FetchedPictureFiles
