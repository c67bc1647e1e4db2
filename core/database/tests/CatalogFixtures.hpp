#pragma once

#include <string>

#include "core/database/CatalogEntities.hpp"

namespace orv::core::database::testing {

// A small catalog: one publisher and developer, two games (g1 with both, g2 with neither), one composer credited
// on g1, one source per game, `tracksPerGame` tracks on g1's source, one localization per kind.
inline CatalogContents smallCatalog(int tracksOfFirstGame = 2) {
    CatalogContents c;
    c.publishers = {{"pub", "Publisher"}};
    c.developers = {{"dev", "Developer"}};
    c.composers = {{"comp", "Composer"}};
    c.games = {{"g1", "Alpha", "NES", 1990, "pub", "dev", "art1"},
               {"g2", "beta", "SNES", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    c.gameComposers = {{"g1", "comp", 0}};
    c.sources = {
        {"s1", "g1", "a.nsf", std::string(64, 'a'), "NSF", "a.nsf", std::nullopt, "NTSC_U", true},
        {"s2", "g2", "b.spc", std::string(64, 'b'), "SPC", "b.spc", "https://example.org/b", std::nullopt, false}};
    for (int i = 0; i < tracksOfFirstGame; ++i) {
        c.tracks.push_back(
            {"s1:" + std::to_string(i), "g1", "s1", i, i, std::nullopt, 1000 + i, std::nullopt, std::nullopt});
    }
    c.gameLocalizations = {{"g1", "ja", "アルファ"}};
    c.gameAliases = {{"g1", "A"}};
    if (tracksOfFirstGame > 0)
        c.trackLocalizations = {{"s1:0", "ja", "曲"}};
    c.composerNames = {{"comp", "ja", "作曲家"}};
    return c;
}

}  // namespace orv::core::database::testing
