#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orv::core::catalog {

// The stored artwork string of a game row, which packs one picture per release region:
//   - absent or empty: no picture;
//   - text without a tab: one picture without a region, the whole text its location;
//   - otherwise lines "<region code>\t<location>" joined by "\n", sorted by code in UTF-16 order, so an
//     unregioned picture (code "") comes first as a line starting with the tab.
// Frozen: stored in catalog.db's game table. Stateless; any thread.
struct ArtworkRegions {
    static constexpr std::string_view NORTH_AMERICA = "na";
    static constexpr std::string_view ENGLISH_EUROPE = "eu-en";
    static constexpr std::string_view EUROPE = "eu";
    static constexpr std::string_view JAPAN = "jp";
    static constexpr std::string_view KOREA = "kr";
    static constexpr std::string_view CHINA = "zh";
    static constexpr std::string_view NO_REGION = "";
    // Language subtags that prefer the English-European picture.
    static constexpr std::array<std::string_view, 4> ENGLISH_EUROPE_SUBTAGS{"gb", "ie", "au", "nz"};
    // Tried when no step matched and there is no unregioned picture.
    static constexpr std::array<std::string_view, 5> FALLBACK_ORDER{"na", "eu-en", "jp", "kr", "zh"};

    // A step of the picture choice: a test on region codes.
    struct Exactly {
        std::string region;
        bool operator==(const Exactly&) const = default;
    };
    // "eu" and every "eu-..." code except "eu-en".
    struct EuropeOther {
        bool operator==(const EuropeOther&) const = default;
    };
    using Step = std::variant<Exactly, EuropeOther>;

    static bool matches(const Step& step, std::string_view code);

    // The part of `name` before its first "." (the game key) and the part after it (the region code; "" when
    // there is no ".").
    static std::pair<std::string, std::string> split(std::string_view name);

    // The stored artwork string of one game's pictures (region code -> location); nothing for no pictures.
    static std::optional<std::string> encode(const std::map<std::string, std::string>& pictures);
};

}  // namespace orv::core::catalog
