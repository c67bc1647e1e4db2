// The contents builder. It has one state, "collecting": every add... call appends rows; contents() moves them
// out, after which the builder is spent. The maps that make ids unique (publishers, developers, composers,
// localized composer names) keep their first value for every key, so rows come out in order of first
// appearance and the first written form of a name is the one stored.
#include "core/catalogdata/ContentsBuilder.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/catalog/CatalogNames.hpp"
#include "core/catalogdata/EntryNames.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::catalogdata {

using model::Console;
using model::GameSystem;

namespace {

// The first 16 characters of the checksum. Source rows and track ids both take their id from here,
// so a track finds its source row only as long as the two go on sharing this function. The id
// depends on content alone: a renamed file keeps it.
std::string sourceIdOf(const std::string& sha256) {
    return sha256.substr(0, 16);
}

}  // namespace

std::optional<std::string> named(const std::optional<std::string>& text) {
    return platform::text::trimmedOrNone(text);
}

model::SoundtrackFormat formatOf(std::string_view fileName) {
    return model::ofFileName(fileName).value_or(model::SoundtrackFormat::NSF);
}

// An unknown system name ends as NES too, exactly like an empty one, and nothing tells the caller
// which of the two it was.
GameSystem manifestSystemOf(const catalog::ManifestGame& game) {
    return gameSystemIgnoringCase(game.system).value_or(GameSystem::NES);
}

// Works on code points, so a letter outside ASCII counts as one separator, not as several bytes:
// "Café Noir" gives "caf-noir", and " Sound Team #2 " gives "sound-team-2". Names that differ only
// in case or punctuation therefore share an id.
std::string slug(std::string_view text) {
    const std::string_view trimmed = platform::text::trim(text);
    const std::string lower = platform::text::lowercase(trimmed);
    std::string result;
    bool afterSeparator = false;
    platform::text::forEachCodePoint(lower, [&](char32_t c) {
        const bool retained = (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
        if (!retained) {
            afterSeparator = true;
            return;
        }
        // The dash is written only once a further kept character arrives, so a run at the end
        // leaves none; the test for an empty result does the same for a run at the start.
        if (afterSeparator && !result.empty())
            result.push_back('-');
        afterSeparator = false;
        // The cast loses nothing, since only ASCII letters and digits get this far.
        result.push_back(static_cast<char>(c));
    });
    // Without this, names written wholly in another script would all have the empty id and merge
    // into one row. The hash is taken of the trimmed text before lower-casing, so here a
    // difference in letter case does give another id.
    if (result.empty())
        return "n-" + platform::hash::Sha256::hex(trimmed).substr(0, 12);
    return result;
}

ContentsBuilder::ContentsBuilder(catalog::SoundtrackFileStore& store, ComposerNames composerNames,
                                 std::unordered_map<std::string, std::string> artwork)
    : store_(store), composerNames_(std::move(composerNames)), artwork_(std::move(artwork)) {}

void ContentsBuilder::reserve(std::size_t gameCount, std::size_t sourceCount, std::size_t trackCount) {
    games.reserve(gameCount);
    sources.reserve(sourceCount);
    tracks.reserve(trackCount);
}

std::optional<std::string> ContentsBuilder::artworkOf(const std::string& gameId) const {
    if (auto it = artwork_.find(gameId); it != artwork_.end())
        return it->second;
    return std::nullopt;
}

OrderedTexts ContentsBuilder::localized(const catalog::ManifestTexts& texts) {
    OrderedTexts result;
    std::unordered_set<std::string> tags;
    for (const auto& [key, text] : texts) {
        std::string tag = catalog::CatalogNames::tagOf(key);
        auto value = named(text);
        // A tag is claimed only by a text that is kept: when two keys normalize to the same tag
        // and the first text is blank, the second is still taken.
        if (tag.empty() || !value || tags.count(tag))
            continue;
        tags.insert(tag);
        result.emplace_back(std::move(tag), std::move(*value));
    }
    return result;
}

// An unknown region name gives the same result as an absent one.
std::optional<model::Region> ContentsBuilder::toRegion(const std::optional<std::string>& name) {
    if (!name)
        return std::nullopt;
    return regionIgnoringCase(*name);
}

database::TrackEntity ContentsBuilder::track(const std::string& gameId, const AvailableFile& file, std::int32_t subsong,
                                             std::int32_t position, const std::optional<std::string>& title,
                                             std::optional<std::int64_t> lengthMs, std::optional<std::int64_t> fadeMs,
                                             std::optional<model::Region> region) {
    std::string sourceId = sourceIdOf(file.sha256);
    // Built before the entity takes sourceId by move. The id holds the subsong, not the position,
    // so subsong 3 of a source "0123456789abcdef" is "0123456789abcdef:3" wherever it stands in
    // the game's list.
    std::string id = sourceId + ":" + std::to_string(subsong);
    return database::TrackEntity{
        .id = std::move(id),
        .gameId = gameId,
        .sourceId = std::move(sourceId),
        .subsongIndex = subsong,
        .position = position,
        .title = named(title),
        .lengthMs = lengthMs && *lengthMs > 0 ? lengthMs : std::nullopt,
        // A fade of 0 is a real value (no fade); a length of 0 is not.
        .fadeMs = fadeMs && *fadeMs >= 0 ? fadeMs : std::nullopt,
        .exclusiveRegion = region ? std::optional<std::string>(model::nameOf(*region)) : std::nullopt,
    };
}

std::vector<catalog::PlaylistSong> ContentsBuilder::songsOf(const AvailableFile& file) {
    const auto& songs = file.inspected->tracks;
    std::vector<catalog::PlaylistSong> result;
    if (file.songs) {
        for (const catalog::PlaylistSong& entry : *file.songs) {
            // Subsongs count from 0 and index the inspector's list below. With three inspected
            // songs, a playlist naming 2 and 7 yields only song 2.
            if (entry.subsong < 0 || static_cast<std::size_t>(entry.subsong) >= songs.size())
                continue;
            const catalog::InspectedTrack& info = songs[static_cast<std::size_t>(entry.subsong)];
            result.push_back({
                .subsong = entry.subsong,
                .title = entry.title ? entry.title : info.title,
                .lengthMs = entry.lengthMs ? entry.lengthMs : info.lengthMs,
                .fadeMs = entry.fadeMs ? entry.fadeMs : info.fadeMs,
            });
        }
        // A playlist with no usable entry counts as no playlist; otherwise the file would
        // contribute no tracks at all.
        if (!result.empty())
            return result;
    }
    for (std::size_t i = 0; i < songs.size(); ++i)
        result.push_back({static_cast<std::int32_t>(i), songs[i].title, songs[i].lengthMs, songs[i].fadeMs});
    return result;
}

// Names are compared by slug within the game: "Sound Team", "sound team" and "Others" give two
// links, at positions 1 and 2. The position advances only when a link is added, so skipped names
// leave no gap.
void ContentsBuilder::addComposers(const std::string& gameId, const std::vector<std::string>& names) {
    std::unordered_set<std::string> seen;
    std::int32_t position = 1;
    for (const std::string& raw : names) {
        auto name = named(raw);
        if (!name)
            continue;
        std::string id = slug(*name);
        if (!seen.insert(id).second)
            continue;
        composers_.putIfAbsent(id, database::ComposerEntity{id, *name});
        gameComposers_.push_back({gameId, id, position++});
        // The lookup uses the trimmed name as spelled, not its slug, so a different letter case
        // finds no localized names. As it runs for every link, a later game that spells the name
        // as the key does can still add them.
        if (auto it = composerNames_.find(*name); it != composerNames_.end()) {
            for (auto& [tag, localizedName] : localized(it->second)) {
                // A NUL byte cannot occur in either part, so the pair key is unambiguous.
                composerNameRows_.putIfAbsent(id + '\0' + tag,
                                              database::ComposerNameEntity{id, tag, std::move(localizedName)});
            }
        }
    }
}

// Systems are compared through their console, so a header's system that is not its console's
// default is kept too. Needs at least one console for the format, because of front().
GameSystem ContentsBuilder::unlistedSystemOf(const AvailableFile& file) {
    const auto formatConsoles = model::consoles(formatOf(file.fileName));
    if (file.system &&
        std::find(formatConsoles.begin(), formatConsoles.end(), model::console(*file.system)) != formatConsoles.end())
        return *file.system;
    return defaultSystemOf(formatConsoles.front());
}

// The first file alone decides the system, so the order of `files` matters for more than the track
// order.
void ContentsBuilder::addUnlistedGame(const std::string& id, const std::string& title,
                                      const std::vector<const AvailableFile*>& files) {
    const GameSystem system = unlistedSystemOf(*files.front());
    games.push_back({
        .id = id,
        .title = title,
        .system = std::string(model::nameOf(system)),
        .releaseYear = std::nullopt,
        .publisherId = std::nullopt,
        .developerId = std::nullopt,
        .artwork = artworkOf(id),
    });

    // Authors of all files go into one call, because addComposers starts its positions and its
    // duplicate check anew each time; a call per file would repeat links and begin at 1 again.
    std::vector<std::string> authors;
    for (const AvailableFile* file : files) {
        if (file->inspected->author)
            authors.push_back(*file->inspected->author);
    }
    addComposers(id, authors);

    // Positions run on across files: with three songs in the first and two in the second, the
    // second file's tracks get 4 and 5.
    std::int32_t position = 1;
    for (const AvailableFile* each : files) {
        const AvailableFile& file = *each;
        sources.push_back({
            .id = sourceIdOf(file.sha256),
            .gameId = id,
            .fileName = file.fileName,
            .sha256 = file.sha256,
            .format = std::string(model::nameOf(formatOf(file.fileName))),
            .location = store_.locationOf(file.fileName),
            .sourceUrl = std::nullopt,
            .region = std::nullopt,
            .verified = false,
        });
        for (const catalog::PlaylistSong& song : songsOf(file)) {
            tracks.push_back(
                track(id, file, song.subsong, position, song.title, song.lengthMs, song.fadeMs, std::nullopt));
            ++position;
        }
    }
}

// Rows that callers put straight into the public lists leave together with the private ones. The
// vectors are empty afterwards, so this has to follow the last add.
database::CatalogContents ContentsBuilder::contents() {
    return database::CatalogContents{
        .publishers = publishers.takeValues(),
        .developers = developers.takeValues(),
        .composers = composers_.takeValues(),
        .games = std::move(games),
        .gameComposers = std::move(gameComposers_),
        .sources = std::move(sources),
        .tracks = std::move(tracks),
        .gameLocalizations = std::move(gameLocalizations),
        .gameAliases = std::move(gameAliases),
        .trackLocalizations = std::move(trackLocalizations),
        .composerNames = composerNameRows_.takeValues(),
    };
}

}  // namespace orv::core::catalogdata
