#include "services/library/AddOnChecksums.hpp"

#include "platform/json/JsonReader.hpp"
#include "platform/text/Utf16.hpp"
#include "services/library/AddOnFiles.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace orv::services::library::AddOnChecksums {

namespace json = platform::json;

namespace {

bool isLowerHexDigest(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool endsWithVgz(std::string_view name) {
    if (name.size() < AddOnChecksums::vgzSuffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - AddOnChecksums::vgzSuffix.size());
    return std::equal(tail.begin(), tail.end(), AddOnChecksums::vgzSuffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool isEntry(std::string_view name, std::string_view digest) {
    return AddOnFiles::isSafePath(name) && name.find('/') == std::string_view::npos && endsWithVgz(name) &&
           isLowerHexDigest(digest);
}

}  // namespace

std::optional<std::map<std::string, std::string>> parse(std::string_view text) {
    std::map<std::string, std::string> digests;
    try {
        const json::JsonValue document = json::parseJson(text, {.maxBytes = AddOnChecksums::maxBytes, .maxDepth = 2});
        const json::JsonObjectView root(document);
        for (std::size_t i = 0; i < root.size(); ++i) {
            const json::JsonValue& value = root.valueAt(i);
            if (value.kind() != json::JsonKind::STRING || !isEntry(root.keyAt(i), value.text()))
                return std::nullopt;
            digests.insert_or_assign(root.keyAt(i), value.text());
        }
    } catch (const json::JsonException&) {
        return std::nullopt;
    }
    return digests;
}

std::string write(const std::map<std::string, std::string>& digests) {
    std::vector<std::pair<std::string, std::string>> entries(digests.begin(), digests.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return platform::text::compareUtf16(a.first, b.first) < 0; });
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [name, digest] : entries)
        object[name] = digest;
    return object.dump();
}

}  // namespace orv::services::library::AddOnChecksums
