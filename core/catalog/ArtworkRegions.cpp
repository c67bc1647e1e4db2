#include "core/catalog/ArtworkRegions.hpp"

#include <algorithm>
#include <vector>

#include "platform/text/Utf16.hpp"

namespace orv::core::catalog {

bool ArtworkRegions::matches(const Step& step, std::string_view code) {
    if (const auto* exactly = std::get_if<Exactly>(&step))
        return code == exactly->region;
    return code == EUROPE || (code.starts_with("eu-") && code != ENGLISH_EUROPE);
}

std::pair<std::string, std::string> ArtworkRegions::split(std::string_view name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos)
        return {std::string(name), std::string()};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

std::optional<std::string> ArtworkRegions::encode(const std::map<std::string, std::string>& pictures) {
    if (pictures.empty())
        return std::nullopt;
    if (pictures.size() == 1 && pictures.begin()->first.empty())
        return pictures.begin()->second;

    std::vector<const std::pair<const std::string, std::string>*> entries;
    entries.reserve(pictures.size());
    for (const auto& entry : pictures)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return platform::text::compareUtf16(a->first, b->first) < 0; });
    std::string out;
    for (const auto* entry : entries) {
        if (!out.empty())
            out.push_back('\n');
        out += entry->first;
        out.push_back('\t');
        out += entry->second;
    }
    return out;
}

}  // namespace orv::core::catalog
