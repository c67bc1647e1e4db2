#pragma once

#include "ui/resources/Qualifier.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace orv::ui::resources {

// One bundle file that holds a resource: its qualifiers (empty for the default item), its path relative to
// the bundle folder, and the byte position and length of the resource's entry in it. A font or drawable
// item is read whole: offset and size are WHOLE_FILE.
struct LocaleEntry {
    static constexpr std::int64_t WHOLE_FILE = -1;

    std::vector<Qualifier> qualifiers{};
    std::string path{};
    std::int64_t offset = WHOLE_FILE;
    std::int64_t size = WHOLE_FILE;

    bool operator==(const LocaleEntry&) const = default;
};

// A string key: id "string:<key>", its items in the generated order (the default item last).
struct TextResource {
    std::string id{};
    std::vector<LocaleEntry> items{};
    std::string key{};

    bool operator==(const TextResource&) const = default;
};

// A plural key: id "plurals:<key>", one text per plural category in each item's entry.
struct PluralResource {
    std::string id{};
    std::vector<LocaleEntry> items{};
    std::string key{};

    bool operator==(const PluralResource&) const = default;
};

// A font file by key: id "font:<name>", one item with no qualifiers, read whole.
struct FontResource {
    std::string id{};
    std::vector<LocaleEntry> items{};

    bool operator==(const FontResource&) const = default;
};

// A picture file by key: id "drawable:<name>", read whole.
struct DrawableResource {
    std::string id{};
    std::vector<LocaleEntry> items{};

    bool operator==(const DrawableResource&) const = default;
};

}  // namespace orv::ui::resources
