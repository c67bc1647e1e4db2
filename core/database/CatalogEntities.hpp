#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::database {

// Rows of catalog.db, one record per table, one field per column in column order (frozen: the columns are the
// file's schema). Enumerations (system, format, region) are stored by their entry names.

struct PublisherEntity {
    std::string id;
    std::string name;
    bool operator==(const PublisherEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PublisherEntity& r) {
    core::model::RecordText(out, "PublisherEntity").field("id", r.id).field("name", r.name);
    return out;
}

struct DeveloperEntity {
    std::string id;
    std::string name;
    bool operator==(const DeveloperEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DeveloperEntity& r) {
    core::model::RecordText(out, "DeveloperEntity").field("id", r.id).field("name", r.name);
    return out;
}

struct ComposerEntity {
    std::string id;
    std::string name;
    bool operator==(const ComposerEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ComposerEntity& r) {
    core::model::RecordText(out, "ComposerEntity").field("id", r.id).field("name", r.name);
    return out;
}

struct GameEntity {
    std::string id;
    std::string title;
    std::string system;
    std::optional<int32_t> releaseYear;
    std::optional<std::string> publisherId;
    std::optional<std::string> developerId;
    // A bare location, or "<region>\t<location>" lines sorted by region.
    std::optional<std::string> artwork;
    bool operator==(const GameEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameEntity& r) {
    core::model::RecordText(out, "GameEntity")
        .field("id", r.id)
        .field("title", r.title)
        .field("system", r.system)
        .field("releaseYear", r.releaseYear)
        .field("publisherId", r.publisherId)
        .field("developerId", r.developerId)
        .field("artwork", r.artwork);
    return out;
}

struct GameComposerEntity {
    std::string gameId;
    std::string composerId;
    int32_t position = 0;  // the composer's place in the game's credits
    bool operator==(const GameComposerEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameComposerEntity& r) {
    core::model::RecordText(out, "GameComposerEntity")
        .field("gameId", r.gameId)
        .field("composerId", r.composerId)
        .field("position", r.position);
    return out;
}

struct SoundtrackSourceEntity {
    std::string id;
    std::string gameId;
    std::string fileName;
    std::string sha256;  // lower-case hex
    std::string format;
    std::string location;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> region;
    bool verified = false;
    bool operator==(const SoundtrackSourceEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SoundtrackSourceEntity& r) {
    core::model::RecordText(out, "SoundtrackSourceEntity")
        .field("id", r.id)
        .field("gameId", r.gameId)
        .field("fileName", r.fileName)
        .field("sha256", r.sha256)
        .field("format", r.format)
        .field("location", r.location)
        .field("sourceUrl", r.sourceUrl)
        .field("region", r.region)
        .field("verified", r.verified);
    return out;
}

struct TrackEntity {
    std::string id;
    std::string gameId;
    std::string sourceId;
    int32_t subsongIndex = 0;  // song number inside the file, from 0
    int32_t position = 0;      // place in its game
    std::optional<std::string> title;
    std::optional<int64_t> lengthMs;
    std::optional<int64_t> fadeMs;
    std::optional<std::string> exclusiveRegion;
    bool operator==(const TrackEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TrackEntity& r) {
    core::model::RecordText(out, "TrackEntity")
        .field("id", r.id)
        .field("gameId", r.gameId)
        .field("sourceId", r.sourceId)
        .field("subsongIndex", r.subsongIndex)
        .field("position", r.position)
        .field("title", r.title)
        .field("lengthMs", r.lengthMs)
        .field("fadeMs", r.fadeMs)
        .field("exclusiveRegion", r.exclusiveRegion);
    return out;
}

struct GameLocalizationEntity {
    std::string gameId;
    std::string language;
    std::string title;
    bool operator==(const GameLocalizationEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameLocalizationEntity& r) {
    core::model::RecordText(out, "GameLocalizationEntity")
        .field("gameId", r.gameId)
        .field("language", r.language)
        .field("title", r.title);
    return out;
}

struct GameAliasEntity {
    std::string gameId;
    std::string alias;
    bool operator==(const GameAliasEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameAliasEntity& r) {
    core::model::RecordText(out, "GameAliasEntity").field("gameId", r.gameId).field("alias", r.alias);
    return out;
}

struct TrackLocalizationEntity {
    std::string trackId;
    std::string language;
    std::string title;
    bool operator==(const TrackLocalizationEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TrackLocalizationEntity& r) {
    core::model::RecordText(out, "TrackLocalizationEntity")
        .field("trackId", r.trackId)
        .field("language", r.language)
        .field("title", r.title);
    return out;
}

struct ComposerNameEntity {
    std::string composerId;
    std::string language;
    std::string name;
    bool operator==(const ComposerNameEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ComposerNameEntity& r) {
    core::model::RecordText(out, "ComposerNameEntity")
        .field("composerId", r.composerId)
        .field("language", r.language)
        .field("name", r.name);
    return out;
}

struct CatalogMetaEntity {
    std::string key;
    std::string value;
    bool operator==(const CatalogMetaEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CatalogMetaEntity& r) {
    core::model::RecordText(out, "CatalogMetaEntity").field("key", r.key).field("value", r.value);
    return out;
}

// What the last scan of one music file found, kept so that the file is not read and probed again while its stamp
// (size, modification time) and its kept playlist stay as they were.
struct ScannedFileEntity {
    std::string fileName;
    int64_t sizeBytes = 0;
    int64_t modifiedMs = 0;
    // The SHA-256 (hex) of the playlist text the scan saw beside the file; empty for none.
    std::string playlistSha256;
    std::string sha256;
    // What the probe found, as RememberedScans writes it; absent when no decoder read the file.
    std::optional<std::string> inspected;
    std::optional<std::string> system;
    // The songs the scan named, as RememberedScans writes them; absent for none.
    std::optional<std::string> songs;
    bool operator==(const ScannedFileEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ScannedFileEntity& r) {
    core::model::RecordText(out, "ScannedFileEntity")
        .field("fileName", r.fileName)
        .field("sizeBytes", r.sizeBytes)
        .field("modifiedMs", r.modifiedMs)
        .field("playlistSha256", r.playlistSha256)
        .field("sha256", r.sha256)
        .field("inspected", r.inspected)
        .field("system", r.system)
        .field("songs", r.songs);
    return out;
}

// Query rows.

struct GameRow {
    GameEntity game;
    std::optional<std::string> publisherName;
    std::optional<std::string> developerName;
    int32_t trackCount = 0;
    bool operator==(const GameRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameRow& r) {
    core::model::RecordText(out, "GameRow")
        .field("game", r.game)
        .field("publisherName", r.publisherName)
        .field("developerName", r.developerName)
        .field("trackCount", r.trackCount);
    return out;
}

struct TrackListingRow {
    TrackEntity track;
    std::string gameTitle;
    std::optional<std::string> gameArtwork;
    std::string gameSystem;
    bool operator==(const TrackListingRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TrackListingRow& r) {
    core::model::RecordText(out, "TrackListingRow")
        .field("track", r.track)
        .field("gameTitle", r.gameTitle)
        .field("gameArtwork", r.gameArtwork)
        .field("gameSystem", r.gameSystem);
    return out;
}

// Every listing at once, shared: whoever keeps the newest listings (a combine) holds them without a copy.
using TrackListingRows = std::shared_ptr<const std::vector<TrackListingRow>>;
// Every game's row, shared alike.
using GameRows = std::shared_ptr<const std::vector<GameRow>>;

// Which first tracks CatalogDao::getFirstTrackListings reads: among the tracks of games of `systems` (stored names;
// every game when empty), the first `count` by title key (the untitled ones after all titled ones, by their game's
// title key) when `byTitle`, else by their game's title key.
struct FirstTracksAsked {
    bool byTitle = true;
    std::vector<std::string> systems{};
    std::size_t count = 0;
    bool operator==(const FirstTracksAsked&) const = default;
};

struct GameComposerRow {
    std::string gameId;
    std::string id;  // the composer's
    std::string name;
    bool operator==(const GameComposerRow&) const = default;
};

// Every game's credits, shared alike.
using GameComposerRows = std::shared_ptr<const std::vector<GameComposerRow>>;

inline std::ostream& operator<<(std::ostream& out, const GameComposerRow& r) {
    core::model::RecordText(out, "GameComposerRow").field("gameId", r.gameId).field("id", r.id).field("name", r.name);
    return out;
}

struct GameTrackCount {
    std::string gameId;
    int32_t tracks = 0;
    bool operator==(const GameTrackCount&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GameTrackCount& r) {
    core::model::RecordText(out, "GameTrackCount").field("gameId", r.gameId).field("tracks", r.tracks);
    return out;
}

// The whole catalog, in the order it is written (parents before children).
struct CatalogContents {
    std::vector<PublisherEntity> publishers{};
    std::vector<DeveloperEntity> developers{};
    std::vector<ComposerEntity> composers{};
    std::vector<GameEntity> games{};
    std::vector<GameComposerEntity> gameComposers{};
    std::vector<SoundtrackSourceEntity> sources{};
    std::vector<TrackEntity> tracks{};
    std::vector<GameLocalizationEntity> gameLocalizations{};
    std::vector<GameAliasEntity> gameAliases{};
    std::vector<TrackLocalizationEntity> trackLocalizations{};
    std::vector<ComposerNameEntity> composerNames{};
    bool operator==(const CatalogContents&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const CatalogContents& r) {
    core::model::RecordText(out, "CatalogContents")
        .field("publishers", r.publishers)
        .field("developers", r.developers)
        .field("composers", r.composers)
        .field("games", r.games)
        .field("gameComposers", r.gameComposers)
        .field("sources", r.sources)
        .field("tracks", r.tracks)
        .field("gameLocalizations", r.gameLocalizations)
        .field("gameAliases", r.gameAliases)
        .field("trackLocalizations", r.trackLocalizations)
        .field("composerNames", r.composerNames);
    return out;
}

}  // namespace orv::core::database
