#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/catalog/CatalogManifest.hpp"
#include "core/catalog/MusicFileScan.hpp"
#include "core/catalog/PlaylistSong.hpp"
#include "core/catalog/SoundtrackFacts.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"
#include "core/catalogdata/detail/InsertionOrderedMap.hpp"
#include "core/database/CatalogEntities.hpp"
#include "core/model/GameSystem.hpp"
#include "core/model/Region.hpp"
#include "core/model/SoundtrackFormat.hpp"

namespace orv::core::catalogdata {

// An insertion-ordered map of texts (language tag -> text), as the builder hands localized texts around.
using OrderedTexts = std::vector<std::pair<std::string, std::string>>;

// A scanned music file that the inspector could read: its `inspected` is set. The builder reads it where the scan
// holds it, so that a catalog of many files is built without a second copy of their scans.
using AvailableFile = catalog::ScannedFile;

// The text without surrounding white space; nothing when absent or nothing remains.
std::optional<std::string> named(const std::optional<std::string>& text);
// The format that claims the file name; NSF when none does.
model::SoundtrackFormat formatOf(std::string_view fileName);
// The system a manifest game names (any letter case); NES when it names none.
model::GameSystem manifestSystemOf(const catalog::ManifestGame& game);
// The id of a composer, publisher or developer name: its ASCII letters and digits in lower case, runs of
// anything else as one "-" between them; "n-" and 12 hex digits of the trimmed name's SHA-256 when the name
// has no such character at all.
std::string slug(std::string_view text);

// Collects the rows of one catalog from manifests and music files; it never touches the database. Made by the
// rebuild, filled in one pass, read once through contents(), then dropped. Ids are made unique for publishers,
// developers, composers and localized composer names (the first form met wins); other rows are only collected.
// Thread affinity: the one rebuild call that made it.
class ContentsBuilder {
  public:
    using ComposerNames = std::unordered_map<std::string, catalog::ManifestTexts>;

    // `composerNames`: composer name as written -> (language key -> name). `artwork`: game id -> stored
    // artwork string.
    ContentsBuilder(catalog::SoundtrackFileStore& store, ComposerNames composerNames,
                    std::unordered_map<std::string, std::string> artwork);

    // Composer rows, game-composer links (positions from 1) and localized composer names of one game.
    void addComposers(const std::string& gameId, const std::vector<std::string>& names);
    // Room for at least this many games, sources and tracks, so that a large catalog is collected without the
    // lists growing in steps (each step holds the old list and the new one, twice its size, at once).
    void reserve(std::size_t gameCount, std::size_t sourceCount, std::size_t trackCount);
    // A game row with its composers, sources and tracks made from music files alone; `files` is not empty.
    void addUnlistedGame(const std::string& id, const std::string& title,
                         const std::vector<const AvailableFile*>& files);

    // Cleaned localized texts keyed by normalized language tag: the first text per tag, blank texts and
    // blank keys dropped.
    static OrderedTexts localized(const catalog::ManifestTexts& texts);
    static std::optional<model::Region> toRegion(const std::optional<std::string>& name);
    static database::TrackEntity track(const std::string& gameId, const AvailableFile& file, std::int32_t subsong,
                                       std::int32_t position, const std::optional<std::string>& title,
                                       std::optional<std::int64_t> lengthMs, std::optional<std::int64_t> fadeMs,
                                       std::optional<model::Region> region);
    // The songs a file contributes, in order: the playlist's songs within the inspector's range, completed by
    // the inspector; else every inspector song.
    static std::vector<catalog::PlaylistSong> songsOf(const AvailableFile& file);
    // The system of an unlisted game made of `file`: its header's system when the file's format plays on that
    // system's console, else the default system of the format's first console.
    static model::GameSystem unlistedSystemOf(const AvailableFile& file);

    std::optional<std::string> artworkOf(const std::string& gameId) const;
    std::string locationOf(const std::string& fileName) const { return store_.locationOf(fileName); }

    detail::InsertionOrderedMap<database::PublisherEntity> publishers;
    detail::InsertionOrderedMap<database::DeveloperEntity> developers;
    std::vector<database::GameEntity> games;
    std::vector<database::SoundtrackSourceEntity> sources;
    std::vector<database::TrackEntity> tracks;
    std::vector<database::GameLocalizationEntity> gameLocalizations;
    std::vector<database::GameAliasEntity> gameAliases;
    std::vector<database::TrackLocalizationEntity> trackLocalizations;

    // Everything collected, in the order it was first met; the builder is spent afterwards.
    database::CatalogContents contents();

  private:
    catalog::SoundtrackFileStore& store_;
    ComposerNames composerNames_;
    std::unordered_map<std::string, std::string> artwork_;
    detail::InsertionOrderedMap<database::ComposerEntity> composers_;
    std::vector<database::GameComposerEntity> gameComposers_;
    detail::InsertionOrderedMap<database::ComposerNameEntity> composerNameRows_;
};

}  // namespace orv::core::catalogdata
