#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/database/CatalogEntities.hpp"
#include "platform/hash/Sha256.hpp"

namespace orv::core::database {

using GameDigest = platform::hash::Sha256::Digest;

// The digest of each game's rows: the game row, its credits, sources, tracks, localized titles, aliases and its
// tracks' localized titles, each field of each row in the order of `contents`. Two catalogs give a game the same
// digest exactly when they hold the same rows for it. In the order of contents.games.
std::vector<std::pair<std::string, GameDigest>> gameDigestsOf(const CatalogContents& contents);

// What catalog.db holds before an update, as far as the update compares it: the digests kept with it and the rows of
// the tables that games share.
struct CatalogBefore {
    std::unordered_map<std::string, GameDigest> digests{};
    std::vector<PublisherEntity> publishers{};
    std::vector<DeveloperEntity> developers{};
    std::vector<ComposerEntity> composers{};
    std::vector<ComposerNameEntity> composerNames{};
};

// The writes that bring a catalog from `before` to some contents. Applied in this order: the games of `gamesGone`
// deleted with all their rows, then the shared rows of the ..Gone lists, the renamed ones updated in place (a
// publisher, developer or composer that unchanged games point at is never deleted), then `added` inserted (parents
// before children), and the digests of the added games kept.
struct CatalogChanges {
    // Games whose rows changed or that are gone, and the old composer names that changed or are gone.
    std::vector<std::string> gamesGone{};
    std::vector<std::string> publishersGone{};
    std::vector<std::string> developersGone{};
    std::vector<std::string> composersGone{};
    std::vector<std::pair<std::string, std::string>> composerNamesGone{};  // (composer id, language)
    // Shared rows that stay under their id with another name.
    std::vector<PublisherEntity> publishersRenamed{};
    std::vector<DeveloperEntity> developersRenamed{};
    std::vector<ComposerEntity> composersRenamed{};
    // The rows to insert: those of new and changed games, and the new shared rows.
    CatalogContents added{};
    std::vector<std::pair<std::string, GameDigest>> addedDigests{};
};

CatalogChanges changesOf(const CatalogBefore& before, const CatalogContents& after);

}  // namespace orv::core::database
