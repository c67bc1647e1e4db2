#pragma once

#include "core/model/GameSystem.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv::services::pictures {

// The names of the title-screen pictures in the public thumbnails repository: comparison keys of titles, the
// releases one list line names ('Legend of Zelda, The (USA) (Rev 1)'), the parsed list of one repository folder,
// and the release that suits a language best. Pure functions over immutable tables; any thread.
namespace TitleScreenNames {

inline constexpr std::string_view REPOSITORY = "libretro-thumbnails";
// Below this many characters a key gets no prefix match.
inline constexpr std::size_t SHORTEST_KEY = 8;

// One release of one title in one folder.
struct Release {
    // The whole trimmed list line: the picture's name.
    std::string name;
    // key() of the name with its tags removed; never empty.
    std::string key;
    // The parts of the region tag, trimmed and lower-cased, in tag order; at least one.
    std::vector<std::string> regions;
    // The parenthesised tags besides the region tag.
    std::int32_t otherTags = 0;

    bool operator==(const Release&) const = default;
};

// One folder's parsed list. Immutable once parsed.
struct NameList {
    // 40 lower-case hexadecimal digits: the repository revision the names belong to.
    std::string revision;
    // Every usable line, in file order.
    std::vector<Release> releases;
    // The releases grouped by key, each group in file order.
    std::unordered_map<std::string, std::vector<Release>> byKey;

    // The list of a whole list text: a revision line, then one picture name per line; blank lines and the spaces
    // around a line are ignored. None when the first line is not a revision.
    static std::optional<NameList> parse(std::string_view text);

    bool operator==(const NameList&) const = default;
};

// The repository folders searched for a system's pictures, first to last.
std::span<const std::string_view> foldersOf(core::model::GameSystem system);

// The comparison key of a title: "The Legend of Zelda" and "Legend of Zelda, The" both give "legendofzelda".
// May be empty.
std::string key(std::string_view title);

// The release a list line names; none without a region tag or with an empty key.
std::optional<Release> release(std::string_view line);

// The regions a user of the language tag prefers, best first.
std::vector<std::string> regionPreference(std::string_view language);

// The release of the non-empty list whose picture suits a user of the language tag best: the best-ranked region,
// then fewer other tags, then the smaller name in UTF-16 order, then the earlier one.
const Release& best(std::span<const Release> releases, std::string_view language);

}  // namespace TitleScreenNames

}  // namespace orv::services::pictures
