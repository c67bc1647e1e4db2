// The games' digests and the difference between two catalogs. A game's rows are found through the ids they carry
// (a track's localized titles through the track), gathered per game by a counting sort of row references that keeps
// the contents' order, and written into one buffer per game (FieldWriter: no two different sets of rows write the
// same bytes).
#include "core/database/CatalogChanges.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>

#include "platform/bytes/FieldBytes.hpp"

namespace orv::core::database {

namespace {

// One row of one table, by its place in the contents.
struct RowRef {
    std::uint8_t table;
    std::uint32_t row;
};

enum Table : std::uint8_t { GAME, GAME_COMPOSER, SOURCE, TRACK, GAME_LOCALIZATION, GAME_ALIAS, TRACK_LOCALIZATION };

void write(platform::bytes::FieldWriter& out, const CatalogContents& c, RowRef ref) {
    out.integer(ref.table);
    switch (ref.table) {
        case GAME: {
            const GameEntity& r = c.games[ref.row];
            out.text(r.id).text(r.title).text(r.system).integer(r.releaseYear).text(r.publisherId);
            out.text(r.developerId).text(r.artwork);
            return;
        }
        case GAME_COMPOSER: {
            const GameComposerEntity& r = c.gameComposers[ref.row];
            out.text(r.gameId).text(r.composerId).integer(r.position);
            return;
        }
        case SOURCE: {
            const SoundtrackSourceEntity& r = c.sources[ref.row];
            out.text(r.id).text(r.gameId).text(r.fileName).text(r.sha256).text(r.format).text(r.location);
            out.text(r.sourceUrl).text(r.region).integer(r.verified ? 1 : 0);
            return;
        }
        case TRACK: {
            const TrackEntity& r = c.tracks[ref.row];
            out.text(r.id).text(r.gameId).text(r.sourceId).integer(r.subsongIndex).integer(r.position);
            out.text(r.title).integer(r.lengthMs).integer(r.fadeMs).text(r.exclusiveRegion);
            return;
        }
        case GAME_LOCALIZATION: {
            const GameLocalizationEntity& r = c.gameLocalizations[ref.row];
            out.text(r.gameId).text(r.language).text(r.title);
            return;
        }
        case GAME_ALIAS: {
            const GameAliasEntity& r = c.gameAliases[ref.row];
            out.text(r.gameId).text(r.alias);
            return;
        }
        default: {
            const TrackLocalizationEntity& r = c.trackLocalizations[ref.row];
            out.text(r.trackId).text(r.language).text(r.title);
            return;
        }
    }
}

// Every row of a game's tables with the index of its game, in the contents' order; rows of no game left out.
std::vector<std::pair<std::uint32_t, RowRef>> rowsByGame(const CatalogContents& c) {
    std::unordered_map<std::string_view, std::uint32_t> gameOf;
    gameOf.reserve(c.games.size());
    for (std::uint32_t i = 0; i < c.games.size(); ++i)
        gameOf.emplace(c.games[i].id, i);
    std::vector<std::pair<std::uint32_t, RowRef>> rows;
    rows.reserve(c.games.size() + c.gameComposers.size() + c.sources.size() + c.tracks.size() +
                 c.gameLocalizations.size() + c.gameAliases.size() + c.trackLocalizations.size());
    auto add = [&](Table table, std::uint32_t row, std::string_view gameId) {
        if (const auto it = gameOf.find(gameId); it != gameOf.end())
            rows.push_back({it->second, RowRef{table, row}});
    };
    for (std::uint32_t i = 0; i < c.games.size(); ++i)
        rows.push_back({i, RowRef{GAME, i}});
    for (std::uint32_t i = 0; i < c.gameComposers.size(); ++i)
        add(GAME_COMPOSER, i, c.gameComposers[i].gameId);
    for (std::uint32_t i = 0; i < c.sources.size(); ++i)
        add(SOURCE, i, c.sources[i].gameId);
    std::unordered_map<std::string_view, std::string_view> gameOfTrack;
    if (!c.trackLocalizations.empty())
        gameOfTrack.reserve(c.tracks.size());
    for (std::uint32_t i = 0; i < c.tracks.size(); ++i) {
        add(TRACK, i, c.tracks[i].gameId);
        if (!c.trackLocalizations.empty())
            gameOfTrack.emplace(c.tracks[i].id, c.tracks[i].gameId);
    }
    for (std::uint32_t i = 0; i < c.gameLocalizations.size(); ++i)
        add(GAME_LOCALIZATION, i, c.gameLocalizations[i].gameId);
    for (std::uint32_t i = 0; i < c.gameAliases.size(); ++i)
        add(GAME_ALIAS, i, c.gameAliases[i].gameId);
    for (std::uint32_t i = 0; i < c.trackLocalizations.size(); ++i) {
        if (const auto it = gameOfTrack.find(c.trackLocalizations[i].trackId); it != gameOfTrack.end())
            add(TRACK_LOCALIZATION, i, it->second);
    }
    return rows;
}

// The references of `rows` put in game order, each game's in the order they came; `starts[g]` is where game g's
// begin (one entry more than there are games).
std::vector<RowRef> groupedByGame(const std::vector<std::pair<std::uint32_t, RowRef>>& rows, std::size_t games,
                                  std::vector<std::uint32_t>& starts) {
    starts.assign(games + 1, 0);
    for (const auto& [game, ref] : rows)
        ++starts[game + 1];
    for (std::size_t g = 1; g < starts.size(); ++g)
        starts[g] += starts[g - 1];
    std::vector<RowRef> ordered(rows.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const auto& [game, ref] : rows)
        ordered[next[game]++] = ref;
    return ordered;
}

// The rows of `after` whose key is not in `before` with the same row, and those whose key is there with another
// name; the keys of `before` that `after` lacks.
template <typename Row>
void compareShared(const std::vector<Row>& before, const std::vector<Row>& after, std::vector<std::string>& gone,
                   std::vector<Row>& renamed, std::vector<Row>& added) {
    std::unordered_map<std::string_view, const Row*> old;
    old.reserve(before.size());
    for (const Row& row : before)
        old.emplace(row.id, &row);
    std::unordered_set<std::string_view> kept;
    kept.reserve(after.size());
    for (const Row& row : after) {
        kept.insert(row.id);
        const auto it = old.find(row.id);
        if (it == old.end())
            added.push_back(row);
        else if (it->second->name != row.name)
            renamed.push_back(row);
    }
    for (const Row& row : before) {
        if (!kept.contains(row.id))
            gone.push_back(row.id);
    }
}

}  // namespace

std::vector<std::pair<std::string, GameDigest>> gameDigestsOf(const CatalogContents& contents) {
    std::vector<std::uint32_t> starts;
    const std::vector<RowRef> ordered = groupedByGame(rowsByGame(contents), contents.games.size(), starts);
    std::vector<std::pair<std::string, GameDigest>> digests;
    digests.reserve(contents.games.size());
    platform::bytes::FieldWriter bytes;
    for (std::size_t g = 0; g < contents.games.size(); ++g) {
        bytes.clear();
        for (std::uint32_t i = starts[g]; i < starts[g + 1]; ++i)
            write(bytes, contents, ordered[i]);
        digests.emplace_back(contents.games[g].id, platform::hash::Sha256::digest(std::string_view(bytes.bytes())));
    }
    return digests;
}

CatalogChanges changesOf(const CatalogBefore& before, const CatalogContents& after) {
    CatalogChanges changes;
    std::unordered_set<std::string_view> written;
    std::unordered_set<std::string_view> present;
    present.reserve(after.games.size());
    for (auto& [id, digest] : gameDigestsOf(after)) {
        const auto old = before.digests.find(id);
        if (old != before.digests.end() && old->second == digest)
            continue;
        if (old != before.digests.end())
            changes.gamesGone.push_back(id);
        changes.addedDigests.emplace_back(std::move(id), digest);
    }
    for (const GameEntity& game : after.games)
        present.insert(game.id);
    for (const auto& [id, digest] : before.digests) {
        if (!present.contains(id))
            changes.gamesGone.push_back(id);
    }
    for (const auto& [id, digest] : changes.addedDigests)
        written.insert(id);

    CatalogContents& added = changes.added;
    const auto copyOfWritten = [&written](const auto& rows, auto& into, auto gameOf) {
        for (const auto& row : rows) {
            if (written.contains(gameOf(row)))
                into.push_back(row);
        }
    };
    copyOfWritten(after.games, added.games, [](const GameEntity& r) -> std::string_view { return r.id; });
    copyOfWritten(after.gameComposers, added.gameComposers,
                  [](const GameComposerEntity& r) -> std::string_view { return r.gameId; });
    copyOfWritten(after.sources, added.sources,
                  [](const SoundtrackSourceEntity& r) -> std::string_view { return r.gameId; });
    std::unordered_set<std::string_view> writtenTracks;
    for (const TrackEntity& track : after.tracks) {
        if (written.contains(track.gameId)) {
            added.tracks.push_back(track);
            writtenTracks.insert(track.id);
        }
    }
    copyOfWritten(after.gameLocalizations, added.gameLocalizations,
                  [](const GameLocalizationEntity& r) -> std::string_view { return r.gameId; });
    copyOfWritten(after.gameAliases, added.gameAliases,
                  [](const GameAliasEntity& r) -> std::string_view { return r.gameId; });
    for (const TrackLocalizationEntity& row : after.trackLocalizations) {
        if (writtenTracks.contains(row.trackId))
            added.trackLocalizations.push_back(row);
    }

    compareShared(before.publishers, after.publishers, changes.publishersGone, changes.publishersRenamed,
                  added.publishers);
    compareShared(before.developers, after.developers, changes.developersGone, changes.developersRenamed,
                  added.developers);
    compareShared(before.composers, after.composers, changes.composersGone, changes.composersRenamed, added.composers);

    // Composer names have no children: one that changed goes and comes anew.
    std::map<std::pair<std::string_view, std::string_view>, std::string_view> oldNames;
    for (const ComposerNameEntity& row : before.composerNames)
        oldNames.emplace(std::pair<std::string_view, std::string_view>(row.composerId, row.language), row.name);
    std::set<std::pair<std::string_view, std::string_view>> keptNames;
    for (const ComposerNameEntity& row : after.composerNames) {
        const std::pair<std::string_view, std::string_view> key(row.composerId, row.language);
        const auto it = oldNames.find(key);
        if (it != oldNames.end() && it->second == row.name) {
            keptNames.insert(key);
            continue;
        }
        added.composerNames.push_back(row);
    }
    for (const ComposerNameEntity& row : before.composerNames) {
        if (!keptNames.contains({row.composerId, row.language}))
            changes.composerNamesGone.emplace_back(row.composerId, row.language);
    }
    return changes;
}

}  // namespace orv::core::database
