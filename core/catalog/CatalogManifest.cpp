#include "core/catalog/CatalogManifest.hpp"

#include <exception>
#include <stdexcept>

#include "platform/json/JsonReader.hpp"

namespace orv::core::catalog {
namespace {

namespace json = platform::json;
using model::RecordText;

ManifestLibrary readLibrary(const json::JsonObjectView& o) {
    return ManifestLibrary{o.requireString("fileName"), o.requireString("sha256"), o.optionalString("archiveEntry")};
}

ManifestTrack readTrack(const json::JsonObjectView& o) {
    return ManifestTrack{o.requireInt32("subsong"), o.optionalString("title"),
                         o.objectOrEmpty("titles").stringEntries(), o.optionalInt64("lengthMs"),
                         o.optionalInt64("fadeMs")};
}

ManifestSource readSource(const json::JsonObjectView& o) {
    ManifestSource source;
    source.fileName = o.requireString("fileName");
    source.sha256 = o.requireString("sha256");
    source.region = o.optionalString("region");
    source.verified = o.boolOr("verified", false);
    source.pageUrl = o.optionalString("pageUrl");
    source.downloadUrl = o.optionalString("downloadUrl");
    source.archiveEntry = o.optionalString("archiveEntry");
    for (const json::JsonObjectView& library : o.arrayOrEmpty("libraries").objects()) {
        source.libraries.push_back(readLibrary(library));
    }
    for (const json::JsonObjectView& track : o.arrayOrEmpty("tracks").objects()) {
        source.tracks.push_back(readTrack(track));
    }
    return source;
}

ManifestGame readGame(const json::JsonObjectView& o) {
    ManifestGame game;
    game.id = o.requireString("id");
    game.title = o.requireString("title");
    game.titles = o.objectOrEmpty("titles").stringEntries();
    game.aliases = o.arrayOrEmpty("aliases").strings();
    game.system = o.stringOr("system", "NES");
    game.releaseYear = o.optionalInt32("releaseYear");
    game.publisher = o.optionalString("publisher");
    game.developer = o.optionalString("developer");
    game.composers = o.arrayOrEmpty("composers").strings();
    game.references = o.objectOrEmpty("references").stringEntries();
    for (const json::JsonObjectView& source : o.arrayOrEmpty("sources").objects()) {
        game.sources.push_back(readSource(source));
    }
    return game;
}

CatalogManifest readManifest(std::string_view text) {
    const json::JsonValue document = json::parseJson(text);
    const json::JsonObjectView root(document);
    CatalogManifest manifest;
    manifest.version = root.int32Or("version", 1);
    for (const json::JsonObjectView& game : root.arrayOrEmpty("games").objects()) {
        manifest.games.push_back(readGame(game));
    }
    for (const auto& [composer, names] : root.objectOrEmpty("composerNames").objectEntries()) {
        manifest.composerNames.emplace_back(composer, names.stringEntries());
    }
    return manifest;
}

}  // namespace

CatalogManifest CatalogManifest::parse(std::string_view text) {
    try {
        return readManifest(text);
    } catch (const json::JsonException& e) {
        std::throw_with_nested(std::invalid_argument(std::string("Invalid catalog manifest: ") + e.what()));
    }
}

std::ostream& operator<<(std::ostream& out, const ManifestLibrary& l) {
    RecordText(out, "ManifestLibrary")
        .field("fileName", l.fileName)
        .field("sha256", l.sha256)
        .field("archiveEntry", l.archiveEntry);
    return out;
}

std::ostream& operator<<(std::ostream& out, const ManifestTrack& t) {
    RecordText(out, "ManifestTrack")
        .field("subsong", t.subsong)
        .field("title", t.title)
        .field("titles", t.titles)
        .field("lengthMs", t.lengthMs)
        .field("fadeMs", t.fadeMs);
    return out;
}

std::ostream& operator<<(std::ostream& out, const ManifestSource& s) {
    RecordText(out, "ManifestSource")
        .field("fileName", s.fileName)
        .field("sha256", s.sha256)
        .field("region", s.region)
        .field("verified", s.verified)
        .field("pageUrl", s.pageUrl)
        .field("downloadUrl", s.downloadUrl)
        .field("archiveEntry", s.archiveEntry)
        .field("libraries", s.libraries)
        .field("tracks", s.tracks);
    return out;
}

std::ostream& operator<<(std::ostream& out, const ManifestGame& g) {
    RecordText(out, "ManifestGame")
        .field("id", g.id)
        .field("title", g.title)
        .field("titles", g.titles)
        .field("aliases", g.aliases)
        .field("system", g.system)
        .field("releaseYear", g.releaseYear)
        .field("publisher", g.publisher)
        .field("developer", g.developer)
        .field("composers", g.composers)
        .field("references", g.references)
        .field("sources", g.sources);
    return out;
}

std::ostream& operator<<(std::ostream& out, const CatalogManifest& m) {
    RecordText(out, "CatalogManifest")
        .field("version", m.version)
        .field("games", m.games)
        .field("composerNames", m.composerNames);
    return out;
}

}  // namespace orv::core::catalog
