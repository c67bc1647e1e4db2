#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::catalog {

// A JSON object of texts, in document order: keys that differ only in case ("ja", "JA") are two entries.
using ManifestTexts = std::vector<std::pair<std::string, std::string>>;

// One library file a music file needs beside it (GSF libraries).
struct ManifestLibrary {
    std::string fileName;
    std::string sha256;
    std::optional<std::string> archiveEntry;

    bool operator==(const ManifestLibrary&) const = default;
};

// One song of a source.
struct ManifestTrack {
    // Index inside the file, from 0.
    std::int32_t subsong = 0;
    std::optional<std::string> title;
    // Language tag -> title.
    ManifestTexts titles;
    // Milliseconds.
    std::optional<std::int64_t> lengthMs;
    std::optional<std::int64_t> fadeMs;

    bool operator==(const ManifestTrack&) const = default;
};

// One music file of a game; the catalog matches it to a file by `sha256` alone.
struct ManifestSource {
    std::string fileName;
    // Hex SHA-256 as written (the rebuild lower-cases it).
    std::string sha256;
    // A Region name, any case; another text means no region.
    std::optional<std::string> region;
    bool verified = false;
    std::optional<std::string> pageUrl;
    std::optional<std::string> downloadUrl;
    std::optional<std::string> archiveEntry;
    std::vector<ManifestLibrary> libraries;
    std::vector<ManifestTrack> tracks;

    bool operator==(const ManifestSource&) const = default;
};

struct ManifestGame {
    std::string id;
    std::string title;
    // Language tag -> title.
    ManifestTexts titles;
    std::vector<std::string> aliases;
    // A GameSystem name, any case; another text counts as NES.
    std::string system = "NES";
    std::optional<std::int32_t> releaseYear;
    std::optional<std::string> publisher;
    std::optional<std::string> developer;
    // In credit order.
    std::vector<std::string> composers;
    // Free pairs carried with the game; the catalog stores nothing of them.
    ManifestTexts references;
    std::vector<ManifestSource> sources;

    bool operator==(const ManifestGame&) const = default;
};

// A catalog manifest: the games, sources and tracks of the app bundle or of one add-on pack.
struct CatalogManifest {
    std::int32_t version = 1;
    std::vector<ManifestGame> games;
    // Composer name as written in a game's `composers` -> (language tag -> name).
    std::vector<std::pair<std::string, ManifestTexts>> composerNames;

    bool operator==(const CatalogManifest&) const = default;

    // Reads a whole manifest text (lenient JSON: unquoted values allowed, unknown keys skipped at every
    // level, sizes and nesting bounded). Throws std::invalid_argument "Invalid catalog manifest: <reason>"
    // with the reader's failure nested inside; one bad game or track fails the whole document. Stateless;
    // any thread.
    static CatalogManifest parse(std::string_view text);
};

std::ostream& operator<<(std::ostream& out, const ManifestLibrary& library);
std::ostream& operator<<(std::ostream& out, const ManifestTrack& track);
std::ostream& operator<<(std::ostream& out, const ManifestSource& source);
std::ostream& operator<<(std::ostream& out, const ManifestGame& game);
std::ostream& operator<<(std::ostream& out, const CatalogManifest& manifest);

}  // namespace orv::core::catalog
