#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/Composer.hpp"
#include "core/model/Developer.hpp"
#include "core/model/GameSystem.hpp"
#include "core/model/Publisher.hpp"
#include "core/model/TextForm.hpp"

namespace orv::core::model {

// A catalog game as lists and the game screen show it, with names in the app language.
struct Game {
    // The id its manifest gives, or "local-" and 16 lower-case hex digits for a game no manifest lists.
    std::string id;
    std::string title;
    GameSystem system = GameSystem::NES;
    std::optional<std::int32_t> releaseYear;
    // Present only when the game names a publisher whose name is known; likewise the developer.
    std::optional<Publisher> publisher;
    std::optional<Developer> developer;
    // In the game's credit order.
    std::vector<Composer> composers;
    std::vector<std::string> alternateTitles;
    std::int32_t trackCount = 0;
    // Location of the title picture chosen for the app language.
    std::optional<std::string> artwork;

    bool operator==(const Game&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Game& g) {
    RecordText(out, "Game")
        .field("id", g.id)
        .field("title", g.title)
        .field("system", g.system)
        .field("releaseYear", g.releaseYear)
        .field("publisher", g.publisher)
        .field("developer", g.developer)
        .field("composers", g.composers)
        .field("alternateTitles", g.alternateTitles)
        .field("trackCount", g.trackCount)
        .field("artwork", g.artwork);
    return out;
}

}  // namespace orv::core::model
