#include "core/catalogdata/CatalogRebuild.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "core/catalog/CatalogManifest.hpp"
#include "core/catalog/SearchText.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/ContentsBuilder.hpp"
#include "core/database/BoundIds.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::catalogdata {

using catalog::CatalogManifest;
using catalog::ManifestGame;
using catalog::ScannedFile;

namespace {

// The manifests merged into one: every game id once (the first game with it wins whole), and every (composer,
// language key) pair with its first value.
struct MergedManifest {
    std::vector<ManifestGame> games;
    ContentsBuilder::ComposerNames composerNames;
};

MergedManifest merge(std::vector<CatalogManifest> manifests, std::vector<std::string>& warnings) {
    MergedManifest merged;
    std::unordered_set<std::string> ids;
    for (CatalogManifest& manifest : manifests) {
        std::unordered_set<std::string> idsOfThisManifest;
        for (ManifestGame& game : manifest.games) {
            const bool repeatedHere = !idsOfThisManifest.insert(game.id).second;
            if (!ids.insert(game.id).second) {
                // A repeat inside one manifest would otherwise abort every replacement on its key; a game that
                // a later manifest repeats is a plain override and stays silent.
                if (repeatedHere)
                    warnings.push_back(game.id + " is listed twice in one manifest; the first entry is kept");
                continue;
            }
            merged.games.push_back(std::move(game));
        }
        for (auto& [composer, names] : manifest.composerNames) {
            catalog::ManifestTexts& target = merged.composerNames[composer];
            for (auto& entry : names) {
                const std::string& language = entry.first;
                const bool known =
                    std::any_of(target.begin(), target.end(), [&](const auto& kept) { return kept.first == language; });
                if (!known)
                    target.emplace_back(language, std::move(entry.second));
            }
        }
    }
    return merged;
}

std::string sourceIdOf(const std::string& sha256) {
    return sha256.substr(0, 16);
}

std::string withoutExtension(const std::string& fileName) {
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// The game a file's tags name: none for a blank tag and for "Unknown" in any case, which rippers write when they do
// not know the game; such files are games of their own, named after the file, rather than one game "Unknown".
std::optional<std::string> gameNameOf(const std::optional<std::string>& tag) {
    std::optional<std::string> name = named(tag);
    if (name && platform::text::lowercase(*name) == "unknown")
        return std::nullopt;
    return name;
}

std::string groupIdOf(const std::string& groupKey) {
    return "local-" + platform::hash::Sha256::hex(groupKey).substr(0, 16);
}

// The group of files that a file of one song joins: files of one format and one system whose titles fold alike make
// one game. The key comes from the format and the folded title, with the system's name added when it is not the
// format's default system, so the games of the default system keep the ids they had before systems were told apart;
// the others had the id of the older key. None for a file that makes a game of its own.
struct GroupKey {
    std::string key;
    std::string olderKey;
    std::string folded;
};

std::optional<GroupKey> groupKeyOf(const AvailableFile& file) {
    const model::SoundtrackFormat format = formatOf(file.fileName);
    const auto title = gameNameOf(file.inspected->title);
    if (model::songsPerFile(format) != model::SongsPerFile::ONE || !title)
        return std::nullopt;
    std::string folded = catalog::SearchText::fold(*title);
    GroupKey group{std::string(model::nameOf(format)) + ":" + folded, {}, std::move(folded)};
    group.olderKey = group.key;
    const model::GameSystem system = ContentsBuilder::unlistedSystemOf(file);
    if (system != model::defaultSystemOf(model::consoles(format).front()))
        group.key += ":" + std::string(model::nameOf(system));
    return group;
}

// The id of the game that a file no manifest lists makes or joins.
std::string unlistedGameIdOf(const AvailableFile& file) {
    const auto group = groupKeyOf(file);
    return group ? groupIdOf(group->key) : "local-" + sourceIdOf(file.sha256);
}

struct UsableSource {
    const catalog::ManifestSource* source;
    const AvailableFile* file;
};

class Rebuilder {
  public:
    Rebuilder(catalog::SoundtrackFileStore& store, const std::unordered_map<std::string, std::string>& artwork)
        : store_(store), artwork_(artwork) {}

    CatalogRebuild::Built run(const std::vector<ScannedFile>& files) {
        std::vector<CatalogManifest> manifests;
        store_.forEachManifest([&](const std::string& text) {
            try {
                manifests.push_back(CatalogManifest::parse(text));
            } catch (const std::invalid_argument& error) {
                const std::string message = error.what();
                warnings_.push_back(message.empty() ? "Invalid catalog manifest" : message);
            }
        });
        MergedManifest merged = merge(std::move(manifests), warnings_);

        keepReadableFiles(files);
        for (std::string& skipped : store_.skippedFiles())
            warnings_.push_back(std::move(skipped));
        ContentsBuilder builder(store_, std::move(merged.composerNames),
                                std::unordered_map<std::string, std::string>(artwork_));
        reserveRows(builder);
        for (const ManifestGame& game : merged.games)
            addListedGame(builder, game);
        addUnlistedGames(builder);
        database::CatalogContents contents = builder.contents();
        std::vector<GameIdMove> moves = movesAmong(contents);
        return {std::move(contents), std::move(warnings_), std::move(moves)};
    }

  private:
    // Room for the most rows the files can give, so that the lists do not grow in steps: every file is the source
    // of one game at most, every game has a source, and a file gives at most one track per song of its playlist
    // (an unlisted game's) or per song the inspector found (a listed game's tracks name each song once).
    void reserveRows(ContentsBuilder& builder) const {
        std::size_t tracks = 0;
        for (const AvailableFile* file : distinct_)
            tracks += std::max(file->songs ? file->songs->size() : 0, file->inspected->tracks.size());
        builder.reserve(distinct_.size(), distinct_.size(), tracks);
    }

    std::vector<GameIdMove> movesAmong(const database::CatalogContents& contents) {
        std::unordered_set<std::string> ids;
        for (const database::GameEntity& game : contents.games)
            ids.insert(game.id);
        std::vector<GameIdMove> moves;
        std::unordered_set<std::string> moved;
        for (GameIdMove& move : movedGroups_) {
            if (!ids.contains(move.from) && moved.insert(move.from).second)
                moves.push_back(std::move(move));
        }
        return moves;
    }

    void keepReadableFiles(const std::vector<ScannedFile>& files) {
        bySha_.reserve(files.size());
        distinct_.reserve(files.size());
        for (const ScannedFile& file : files) {
            if (file.inspected) {
                if (bySha_.emplace(file.sha256, &file).second)
                    distinct_.push_back(&file);
            } else if (file.readFailure) {
                warnings_.push_back(file.fileName + " could not be read (" + *file.readFailure + "); skipped");
            } else if (file.inspectFailure) {
                warnings_.push_back(file.fileName + " could not be inspected (" + *file.inspectFailure + "); skipped");
            } else {
                warnings_.push_back(file.fileName + " is not a playable music file; skipped");
            }
        }
    }

    void addListedGame(ContentsBuilder& builder, const ManifestGame& game) {
        const std::vector<UsableSource> usable = usableSources(game);
        if (usable.empty())
            return;
        for (const UsableSource& u : usable)
            owners_.emplace(u.file->sha256, game.id);
        addGameRow(builder, game);
        const std::optional<model::Region> primary = ContentsBuilder::toRegion(usable.front().source->region);
        std::int32_t position = 1;
        for (std::size_t index = 0; index < usable.size(); ++index)
            addListedSource(builder, game, usable[index], index > 0, primary, position);
    }

    // The sources of `game` whose files are here, are music of the game's console, belong to no other game and
    // are listed once; a warning for each one left out.
    std::vector<UsableSource> usableSources(const ManifestGame& game) {
        const model::Console console = model::console(manifestSystemOf(game));
        std::vector<UsableSource> usable;
        std::unordered_set<std::string> usedHere;
        for (const catalog::ManifestSource& source : game.sources) {
            auto match = bySha_.find(platform::text::lowercase(source.sha256));
            if (match == bySha_.end())
                continue;
            const AvailableFile& file = *match->second;
            const auto consoles = model::consoles(formatOf(file.fileName));
            if (std::find(consoles.begin(), consoles.end(), console) == consoles.end()) {
                warnings_.push_back(game.id + ": " + file.fileName + " is not " + std::string(model::nameOf(console)) +
                                    " music; left out of the game");
                continue;
            }
            // One file as two sources would repeat the source's key and abort the replacement.
            if (auto owner = owners_.find(file.sha256); owner != owners_.end()) {
                warnings_.push_back(game.id + ": " + file.fileName + " already belongs to " + owner->second +
                                    "; left out of the game");
                continue;
            }
            if (!usedHere.insert(file.sha256).second) {
                warnings_.push_back(game.id + ": " + file.fileName + " is listed twice; the first listing is kept");
                continue;
            }
            usable.push_back({&source, &file});
        }
        return usable;
    }

    // The game's row with its publisher, developer, composers, localized titles and aliases.
    void addGameRow(ContentsBuilder& builder, const ManifestGame& game) {
        const model::GameSystem system = manifestSystemOf(game);
        std::optional<std::string> publisherId;
        if (auto publisher = named(game.publisher)) {
            publisherId = slug(*publisher);
            builder.publishers.putIfAbsent(*publisherId, {*publisherId, *publisher});
        }
        std::optional<std::string> developerId;
        if (auto developer = named(game.developer)) {
            developerId = slug(*developer);
            builder.developers.putIfAbsent(*developerId, {*developerId, *developer});
        }
        builder.games.push_back({
            .id = game.id,
            .title = game.title,
            .system = std::string(model::nameOf(system)),
            .releaseYear = game.releaseYear,
            .publisherId = publisherId,
            .developerId = developerId,
            .artwork = builder.artworkOf(game.id),
        });
        builder.addComposers(game.id, game.composers);
        for (auto& [tag, title] : ContentsBuilder::localized(game.titles))
            builder.gameLocalizations.push_back({game.id, tag, title});

        std::unordered_set<std::string> aliases;
        for (const std::string& raw : game.aliases) {
            auto alias = named(raw);
            if (!alias || *alias == game.title || !aliases.insert(*alias).second)
                continue;
            builder.gameAliases.push_back({game.id, *alias});
        }
    }

    // One source row and its tracks: the listed songs of the file, or, without a list, all its songs unless the
    // file is another region's (which is taken to repeat the primary file's songs: no tracks of its own).
    // `position` counts the game's tracks on.
    void addListedSource(ContentsBuilder& builder, const ManifestGame& game, const UsableSource& usable, bool secondary,
                         const std::optional<model::Region>& primary, std::int32_t& position) {
        const catalog::ManifestSource& source = *usable.source;
        const AvailableFile& file = *usable.file;
        const std::optional<model::Region> region = ContentsBuilder::toRegion(source.region);
        builder.sources.push_back({
            .id = sourceIdOf(file.sha256),
            .gameId = game.id,
            .fileName = file.fileName,
            .sha256 = file.sha256,
            .format = std::string(model::nameOf(formatOf(file.fileName))),
            .location = builder.locationOf(file.fileName),
            .sourceUrl = source.pageUrl ? source.pageUrl : source.downloadUrl,
            .region = region ? std::optional<std::string>(model::nameOf(*region)) : std::nullopt,
            .verified = source.verified,
        });
        const bool exclusive = secondary && region && region != primary;

        if (!source.tracks.empty()) {
            const auto& songs = file.inspected->tracks;
            std::unordered_set<std::int32_t> listed;
            for (const catalog::ManifestTrack& listedTrack : source.tracks) {
                if (listedTrack.subsong < 0 || static_cast<std::size_t>(listedTrack.subsong) >= songs.size())
                    continue;
                if (!listed.insert(listedTrack.subsong).second) {
                    warnings_.push_back(game.id + ": song " + std::to_string(listedTrack.subsong) + " of " +
                                        file.fileName + " is listed twice; the first listing is kept");
                    continue;
                }
                const catalog::InspectedTrack& info = songs[static_cast<std::size_t>(listedTrack.subsong)];
                auto title = named(listedTrack.title);
                database::TrackEntity row = ContentsBuilder::track(
                    game.id, file, listedTrack.subsong, position, title ? title : info.title,
                    listedTrack.lengthMs ? listedTrack.lengthMs : info.lengthMs,
                    listedTrack.fadeMs ? listedTrack.fadeMs : info.fadeMs, exclusive ? region : std::nullopt);
                ++position;
                for (auto& [tag, localizedTitle] : ContentsBuilder::localized(listedTrack.titles))
                    builder.trackLocalizations.push_back({row.id, tag, localizedTitle});
                builder.tracks.push_back(std::move(row));
            }
        } else if (!exclusive) {
            for (const catalog::PlaylistSong& song : ContentsBuilder::songsOf(file)) {
                builder.tracks.push_back(ContentsBuilder::track(game.id, file, song.subsong, position, song.title,
                                                                song.lengthMs, song.fadeMs, std::nullopt));
                ++position;
            }
        }
    }

    // Each file a game of its own, or of its group (groupKeyOf); the groups whose key is not the older one record
    // their moves.
    void addUnlistedGames(ContentsBuilder& builder) {
        struct Group {
            std::string key;
            std::string folded;
            std::vector<const AvailableFile*> files;
        };
        std::vector<Group> groups;
        std::unordered_map<std::string, std::size_t> groupIndex;

        for (const AvailableFile* file : distinct_) {
            if (owners_.count(file->sha256))
                continue;
            if (auto group = groupKeyOf(*file)) {
                auto [it, added] = groupIndex.emplace(group->key, groups.size());
                if (added) {
                    if (group->key != group->olderKey)
                        movedGroups_.push_back({groupIdOf(group->olderKey), groupIdOf(group->key)});
                    groups.push_back({std::move(group->key), std::move(group->folded), {}});
                }
                groups[it->second].files.push_back(file);
                continue;
            }
            builder.addUnlistedGame(unlistedGameIdOf(*file),
                                    gameNameOf(file->inspected->title).value_or(withoutExtension(file->fileName)),
                                    {file});
        }
        for (Group& group : groups) {
            const std::string id = groupIdOf(group.key);
            const std::string title = gameNameOf(group.files.front()->inspected->title).value_or(group.folded);
            std::stable_sort(group.files.begin(), group.files.end(),
                             [](const AvailableFile* a, const AvailableFile* b) {
                                 return platform::text::compareUtf16(a->fileName, b->fileName) < 0;
                             });
            builder.addUnlistedGame(id, title, group.files);
        }
    }

    catalog::SoundtrackFileStore& store_;
    const std::unordered_map<std::string, std::string>& artwork_;
    // The groups whose key holds their system: the id of the key without it, and their own.
    std::vector<GameIdMove> movedGroups_;
    std::vector<std::string> warnings_;
    // The inspected files of the scan given to run (which outlives the run), the first of each checksum, in order.
    std::vector<const AvailableFile*> distinct_;
    // Keyed by the checksums of distinct_, held by the scan.
    std::unordered_map<std::string_view, const AvailableFile*> bySha_;
    // SHA-256 of every file that became a source of a listed game -> that game's id.
    std::unordered_map<std::string, std::string> owners_;
};

}  // namespace

CatalogRebuild::Built CatalogRebuild::build(catalog::SoundtrackFileStore& store, const std::vector<ScannedFile>& files,
                                            const std::unordered_map<std::string, std::string>& artwork) {
    return Rebuilder(store, artwork).run(files);
}

std::vector<GameIdMove> CatalogRebuild::movesOfTheSameGames(database::CatalogDao& dao, const Built& built) {
    if (built.moves.empty())
        return {};
    // SHA-256 -> the game of the new contents that has the file; game id -> its place in the new contents.
    std::unordered_map<std::string_view, std::string_view> gameOfFile;
    for (const database::SoundtrackSourceEntity& source : built.contents.sources)
        gameOfFile.emplace(source.sha256, source.gameId);
    std::unordered_map<std::string_view, std::size_t> placeOfGame;
    for (std::size_t i = 0; i < built.contents.games.size(); ++i)
        placeOfGame.emplace(built.contents.games[i].id, i);
    std::vector<std::string> older;
    for (const GameIdMove& move : built.moves)
        older.push_back(move.from);
    // Older id -> the SHA-256 of the files the catalog before gave it.
    std::unordered_map<std::string, std::vector<std::string>> filesBefore;
    for (const auto& batch : database::batchesOf(older)) {
        for (database::SoundtrackSourceEntity& source : dao.getSourcesOfGames(batch))
            filesBefore[source.gameId].push_back(std::move(source.sha256));
    }
    std::vector<GameIdMove> moves;
    for (const GameIdMove& move : built.moves) {
        const auto before = filesBefore.find(move.from);
        if (before == filesBefore.end())
            continue;
        // The older id names no game now: the game that holds the most of its files that are still here takes
        // it, the first in the catalog's order among equals. None of them here: the game is gone.
        std::unordered_map<std::string_view, std::size_t> heldBy;
        for (const std::string& sha256 : before->second) {
            if (const auto now = gameOfFile.find(sha256); now != gameOfFile.end())
                ++heldBy[now->second];
        }
        const auto earlierOrMore = [&placeOfGame](const auto& a, const auto& b) {
            return a.second != b.second ? a.second < b.second : placeOfGame.at(a.first) > placeOfGame.at(b.first);
        };
        const auto taker = std::max_element(heldBy.begin(), heldBy.end(), earlierOrMore);
        if (taker != heldBy.end())
            moves.push_back({move.from, std::string(taker->first)});
    }
    return moves;
}

std::optional<CatalogRebuild::Changed> CatalogRebuild::buildChanged(
    database::CatalogDao& dao, catalog::SoundtrackFileStore& store, std::vector<ScannedFile>& files,
    const std::vector<std::string>& changed, const std::set<std::string, std::less<>>& formerChecksums,
    const std::unordered_map<std::string, std::string>& artwork,
    const std::function<void(std::vector<ScannedFile>&)>& whole) {
    // What the manifests list: their games, their files' checksums and their composers as written.
    std::unordered_set<std::string> listedGames, listedChecksums;
    std::vector<std::string> listedComposers;
    store.forEachManifest([&](const std::string& text) {
        try {
            for (const ManifestGame& game : CatalogManifest::parse(text).games) {
                listedGames.insert(game.id);
                for (const catalog::ManifestSource& source : game.sources)
                    listedChecksums.insert(platform::text::lowercase(source.sha256));
                for (const std::string& composer : game.composers) {
                    if (auto name = named(composer))
                        listedComposers.push_back(std::move(*name));
                }
            }
        } catch (const std::invalid_argument&) {
            // Left out of the catalog either way.
        }
    });

    // The files that changed, with those that hold a checksum a changed or gone file held (which may now be the
    // file a game names). How many files hold each of their checksums, counted for those few alone.
    std::unordered_set<std::string_view> changedNames(changed.begin(), changed.end());
    std::unordered_map<std::string_view, int> holders;
    for (const ScannedFile& file : files) {
        if (file.inspected && (changedNames.contains(file.fileName) || formerChecksums.contains(file.sha256)))
            holders.emplace(file.sha256, 0);
    }
    for (const ScannedFile& file : files) {
        if (!file.inspected)
            continue;
        if (const auto holder = holders.find(file.sha256); holder != holders.end())
            ++holder->second;
    }
    database::IdList sources;
    for (const std::string& sha256 : formerChecksums) {
        if (listedChecksums.contains(sha256))
            return std::nullopt;
        sources.push_back(sourceIdOf(sha256));
    }
    std::vector<ScannedFile> touched;
    for (const ScannedFile& file : files) {
        if (changedNames.contains(file.fileName) || (file.inspected && formerChecksums.contains(file.sha256)))
            touched.push_back(file);
    }
    // The unchanged among them may be outlines: the games they make are told by all they hold.
    whole(touched);
    std::set<std::string> games;
    std::unordered_set<std::string_view> members;
    for (const ScannedFile& file : touched) {
        members.insert(file.fileName);
        if (!file.inspected)
            continue;
        if (const auto holder = holders.find(file.sha256);
            listedChecksums.contains(file.sha256) || (holder != holders.end() && holder->second > 1))
            return std::nullopt;
        sources.push_back(sourceIdOf(file.sha256));
        games.insert(unlistedGameIdOf(file));
    }
    // The games those files belonged to, and every file of the games they belong to now or did before.
    for (const auto& batch : database::batchesOf(sources)) {
        for (database::SoundtrackSourceEntity& source : dao.getSourcesById(batch))
            games.insert(std::move(source.gameId));
    }
    // Moved out one by one, and what only led to them let go, so that none of it is held while the games are built.
    database::IdList().swap(sources);
    decltype(holders)().swap(holders);
    database::IdList gameIds;
    gameIds.reserve(games.size());
    while (!games.empty())
        gameIds.push_back(std::move(games.extract(games.begin()).value()));
    std::vector<std::string> memberNames;
    std::unordered_map<std::string, std::string> composersBefore;
    for (const std::string& game : gameIds) {
        if (listedGames.contains(game))
            return std::nullopt;
        for (database::ComposerEntity& composer : dao.getComposers(game))
            composersBefore.emplace(std::move(composer.id), std::move(composer.name));
    }
    for (const auto& batch : database::batchesOf(gameIds)) {
        for (database::SoundtrackSourceEntity& source : dao.getSourcesOfGames(batch))
            memberNames.push_back(std::move(source.fileName));
    }
    members.insert(memberNames.begin(), memberNames.end());
    const auto rebuilt = [&members](const ScannedFile& file) {
        return !file.inspected || members.contains(file.fileName);
    };
    // After a big import every file is often among them: those are built from the scan itself, not from a copy
    // of it beside it.
    const auto count = static_cast<std::size_t>(std::count_if(files.begin(), files.end(), rebuilt));
    std::vector<ScannedFile> some;
    if (count < files.size()) {
        some.reserve(count);
        std::copy_if(files.begin(), files.end(), std::back_inserter(some), rebuilt);
    }
    std::vector<ScannedFile>& subset = count < files.size() ? some : files;
    decltype(changedNames)().swap(changedNames);
    decltype(members)().swap(members);
    std::vector<std::string>().swap(memberNames);

    // A composer's row is named after the first game that names it: with its name written in one way only, that is
    // the same whichever games are built.
    std::unordered_map<std::string, std::optional<std::string>> spellings;
    for (const auto& [id, name] : composersBefore)
        spellings.emplace(id, name);
    for (const ScannedFile& file : subset) {
        if (!file.inspected)
            continue;
        if (auto name = named(file.inspected->author))
            spellings.emplace(slug(*name), std::nullopt);
    }
    const auto writtenOneWay = [&spellings](const std::string& name) {
        const auto it = spellings.find(slug(name));
        if (it == spellings.end())
            return true;
        if (!it->second)
            it->second = name;
        return *it->second == name;
    };
    if (!spellings.empty()) {
        if (!std::all_of(listedComposers.begin(), listedComposers.end(), writtenOneWay))
            return std::nullopt;
        std::unordered_set<std::string_view> seen;
        for (const ScannedFile& file : files) {
            if (!file.inspected || !file.inspected->author || seen.contains(*file.inspected->author))
                continue;
            seen.insert(*file.inspected->author);
            if (auto name = named(file.inspected->author); name && !writtenOneWay(*name))
                return std::nullopt;
        }
    }

    whole(subset);
    Built built = Rebuilder(store, artwork).run(subset);
    if (!movesOfTheSameGames(dao, built).empty())
        return std::nullopt;
    return Changed{std::move(gameIds), std::move(built)};
}

catalog::SeedResult CatalogRebuild::rebuild(database::CatalogDao& dao, catalog::SoundtrackFileStore& store,
                                            const std::vector<ScannedFile>& files,
                                            const std::unordered_map<std::string, std::string>& artwork,
                                            const std::string& fingerprint, const std::string& contentVersion) {
    return record(dao, build(store, files, artwork), fingerprint, contentVersion);
}

catalog::SeedResult CatalogRebuild::record(database::CatalogDao& dao, Built built, const std::string& fingerprint,
                                           const std::string& contentVersion) {
    dao.updateCatalog(built.contents);
    // Recorded only once the new catalog is in place: a failure before leaves the old fingerprint, so the next
    // run rebuilds again.
    dao.putMeta({std::string(CatalogSeeder::FINGERPRINT_KEY), fingerprint});
    dao.putMeta({std::string(CatalogSeeder::CONTENT_VERSION_KEY), contentVersion});
    return catalog::SeedResult{
        .seeded = true,
        .gameCount = static_cast<std::int32_t>(built.contents.games.size()),
        .trackCount = static_cast<std::int32_t>(built.contents.tracks.size()),
        .warnings = std::move(built.warnings),
        .elapsedMs = 0,
    };
}

catalog::SeedResult CatalogRebuild::recordChanged(database::CatalogDao& dao, Changed changed,
                                                  const std::string& fingerprint, const std::string& contentVersion) {
    const database::CatalogSize size = dao.replaceGames(changed.gone, changed.built.contents);
    dao.putMeta({std::string(CatalogSeeder::FINGERPRINT_KEY), fingerprint});
    dao.putMeta({std::string(CatalogSeeder::CONTENT_VERSION_KEY), contentVersion});
    return catalog::SeedResult{
        .seeded = true,
        .gameCount = static_cast<std::int32_t>(size.games),
        .trackCount = static_cast<std::int32_t>(size.tracks),
        .warnings = std::move(changed.built.warnings),
        .elapsedMs = 0,
    };
}

}  // namespace orv::core::catalogdata
