#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/catalog/MusicFileScan.hpp"
#include "core/catalog/SeedResult.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"
#include "core/catalogdata/KeptGameMarks.hpp"
#include "core/database/CatalogDao.hpp"
#include "core/database/CatalogEntities.hpp"

namespace orv::core::catalogdata {

// Turns the catalog manifests and the scanned music files into one catalog and replaces catalog.db's with it.
// Stateless; runs inside one seeding run (the seeder calls it one at a time).
struct CatalogRebuild {
    struct Built {
        database::CatalogContents contents;
        // English sentences about inputs that were skipped, in the order they arose.
        std::vector<std::string> warnings;
        // The grouped games whose id under the older group key is no game of these contents, in game order, each
        // older id once (the first game that had it): the games that may have been filed under that id before.
        // Which of them were is for the catalog before to tell (movesOfTheSameGames).
        std::vector<GameIdMove> moves;
        bool operator==(const Built&) const = default;
    };

    // Reads every manifest through store.forEachManifest and builds the contents; writes nothing. `files` in
    // ascending name order as the scan gives them; `artwork`: game id -> stored artwork string. A manifest the
    // reader rejects becomes a warning; any other failure of the store passes to the caller.
    static Built build(catalog::SoundtrackFileStore& store, const std::vector<catalog::ScannedFile>& files,
                       const std::unordered_map<std::string, std::string>& artwork);

    // The games to build again when only the files `changed` (listed names) changed since the catalog in `dao` was
    // built, and the checksums `formerChecksums` of changed and gone files were there before (as remembered), the
    // manifests and pictures being as they were then: the games those files belonged to or now make, built from
    // their files alone, which gives them the rows a full build would give them. `gone`: the ids of the games the
    // catalog holds among them. None when a full build is needed to tell: a changed file that a manifest lists, or
    // whose checksum another file has; a game that moves; a composer whose name is written in more than one way.
    // `files` as build() takes them, but that those not changed may be outlines (RememberedScans::scanFiles) with
    // the name, checksum and author alone: `whole` makes those of the games built whole, in `files` itself when
    // every file is among them.
    struct Changed {
        database::IdList gone;
        Built built;
    };
    static std::optional<Changed> buildChanged(database::CatalogDao& dao, catalog::SoundtrackFileStore& store,
                                               std::vector<catalog::ScannedFile>& files,
                                               const std::vector<std::string>& changed,
                                               const std::set<std::string, std::less<>>& formerChecksums,
                                               const std::unordered_map<std::string, std::string>& artwork,
                                               const std::function<void(std::vector<catalog::ScannedFile>&)>& whole);

    // build(), then one replacement transaction, then "seed_fingerprint" and "seed_content_version". The result
    // reports seeded = true with the counts and warnings and elapsedMs 0. A failed replacement leaves the
    // previous catalog and both meta keys as they were.
    static catalog::SeedResult rebuild(database::CatalogDao& dao, catalog::SoundtrackFileStore& store,
                                       const std::vector<catalog::ScannedFile>& files,
                                       const std::unordered_map<std::string, std::string>& artwork,
                                       const std::string& fingerprint, const std::string& contentVersion);
    // The moves of `built` as the catalog in `dao` (the one before `built`) bears them out: each older id goes to
    // the game of `built` that holds the most of the files the catalog before gave it (the first in the game order
    // among equals), which is most often the move's own new id; a game split in two goes to one of the two. An
    // older id whose game is gone (none of its files is here) moves nothing: its marks stay with it and come back
    // with its game. In the order of `built.moves`.
    static std::vector<GameIdMove> movesOfTheSameGames(database::CatalogDao& dao, const Built& built);

    // The writing half of rebuild(): the replacement of `built`, then the two meta keys, and the result.
    static catalog::SeedResult record(database::CatalogDao& dao, Built built, const std::string& fingerprint,
                                      const std::string& contentVersion);
    // record() for what buildChanged gave: the games replaced, then the two meta keys. The result's counts are the
    // catalog's.
    static catalog::SeedResult recordChanged(database::CatalogDao& dao, Changed changed, const std::string& fingerprint,
                                             const std::string& contentVersion);
};

}  // namespace orv::core::catalogdata
