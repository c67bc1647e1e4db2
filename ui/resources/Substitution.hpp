#pragma once

#include "ui/resources/FormatArgument.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ui::resources {

// A placeholder "%<n>$s" or "%<n>$d" found in a text: its argument number (1-based, as written; 0 is
// possible and is an error when substituting), its letter, and where it stands.
struct Placeholder {
    std::size_t number = 0;
    char letter = 's';
    std::size_t position = 0;
    std::size_t length = 0;

    bool operator==(const Placeholder&) const = default;
};

// Every placeholder of the text, left to right. A number too long to hold is no placeholder.
std::vector<Placeholder> findPlaceholders(std::string_view text);

// Replaces every placeholder by the text of its argument in one pass from left to right; inserted texts are
// not searched again and every other percent sign stays. Throws ResourceError for a placeholder whose
// number is 0 or larger than the number of arguments.
std::string substitute(std::string_view text, std::span<const FormatArgument> arguments);

}  // namespace orv::ui::resources
