#pragma once

#include <string>
#include <variant>
#include <vector>

namespace orv::ui::resources {

// A language code in lower case ("de", "zh"). Frozen: the generated accessors spell these codes.
struct LanguageQualifier {
    std::string language;

    bool operator==(const LanguageQualifier&) const = default;
};

// A region code in upper case ("CN", "TW"). Codes compare exactly; letter case counts.
struct RegionQualifier {
    std::string region;

    bool operator==(const RegionQualifier&) const = default;
};

// Two qualifiers are equal when they are of the same kind with equal codes.
using Qualifier = std::variant<LanguageQualifier, RegionQualifier>;

}  // namespace orv::ui::resources
