// The catalog seeder. A run moves through the states that catalog_meta shows:
//   idle (no marker) --version differs--> checking (marker "1", fingerprint being computed)
//   checking --fingerprint equal--> version recorded, idle
//   checking --fingerprint differs--> rebuilding --> catalog replaced, fingerprint and version recorded, idle
//   any failure or cancellation while checking or rebuilding --> marker removed, failure rethrown, idle
// A run the process does not survive leaves the marker; no other run can exist when the process starts, so the
// process's first run removes it whatever the version test says (seedIfNeeded, firstRun_).
#include "core/catalogdata/CatalogSeeder.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/catalog/ArtworkRegions.hpp"
#include "core/catalogdata/CatalogRebuild.hpp"
#include "core/catalogdata/RememberedScans.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::catalogdata {

namespace {

// Texts are fed to the hasher in pieces of this many bytes.
constexpr std::int32_t FEED_PIECE = 65536;

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested())
        throw platform::concurrent::CancelledError{};
}

catalog::SeedResult notSeeded() {
    return {};
}

std::int64_t elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

CatalogSeeder::CatalogSeeder(std::shared_ptr<database::CatalogDatabase> database,
                             std::shared_ptr<catalog::SoundtrackFileStore> store,
                             std::shared_ptr<catalog::SoundtrackFileInspector> inspector,
                             std::shared_ptr<KeptGameMarks> marks)
    : database_(std::move(database)),
      store_(std::move(store)),
      inspector_(std::move(inspector)),
      marks_(std::move(marks)) {}

catalog::SeedResult CatalogSeeder::seedIfNeeded(std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    database::CatalogDao& dao = database_->catalogDao();
    // One look at the sources for the whole run (the version, the scan and the rebuild), where the store offers it.
    const std::unique_ptr<catalog::SoundtrackFileStore> once = store_->forOneRun();
    catalog::SoundtrackFileStore& store = once ? *once : *store_;
    const std::string version = std::string(SEED_PREFIX) + ":" + store.contentVersion();
    std::optional<std::string> stored;
    if (firstRun_.exchange(false)) {
        // The version and the stale marker in one transaction: a file made anew for damage meanwhile (marked from
        // its creation on) keeps its marker until it is rebuilt.
        database_->database()->write([&](database::Connection&) {
            stored = dao.getMeta(std::string(CONTENT_VERSION_KEY));
            if (stored == version)
                dao.deleteMeta(std::string(IN_PROGRESS_KEY));
        });
    } else {
        stored = dao.getMeta(std::string(CONTENT_VERSION_KEY));
    }
    // Scans kept without the games they stand for (by a build that kept them before the catalog was written, and
    // ended between the two) are built again whatever the version tells. None is kept so since: they are looked for
    // until a run has built them, which is at the first run as a rule.
    database::IdList unbuilt;
    if (lookForUnbuilt_) {
        unbuilt = dao.getScannedFilesWithoutSource();
        lookForUnbuilt_ = !unbuilt.empty();
    }
    if (stored == version && unbuilt.empty())
        return notSeeded();
    dao.putMeta({std::string(IN_PROGRESS_KEY), "1"});

    catalog::SeedResult result;
    // The marker goes in every case; a failure of its own deletion takes the place of the run's failure.
    try {
        result = compareAndRebuild(store, version, unbuilt, stop);
    } catch (const platform::concurrent::CancelledError&) {
        dao.deleteMeta(std::string(IN_PROGRESS_KEY));
        throw;
    } catch (const std::exception&) {
        dao.deleteMeta(std::string(IN_PROGRESS_KEY));
        throw;
    }
    lookForUnbuilt_ = false;
    result.elapsedMs = elapsedSince(start);
    dao.deleteMeta(std::string(IN_PROGRESS_KEY));
    return result;
}

std::string CatalogSeeder::fingerprintOf(const std::vector<std::string>& manifests,
                                         const std::vector<catalog::ScannedFile>& files,
                                         const std::map<std::string, std::string>& artwork) {
    auto hasher = platform::hash::platformSha256Hasher();
    hasher->update(std::string(SEED_PREFIX) + "\n", FEED_PIECE);
    for (const std::string& manifest : manifests) {
        hasher->update(manifest, FEED_PIECE);
        hasher->update("\n", FEED_PIECE);
    }
    // One line per file, gathered into pieces: the digest is that of the lines one after the other either way.
    std::string lines;
    lines.reserve(static_cast<std::size_t>(FEED_PIECE) + 1024);
    for (const catalog::ScannedFile& file : files) {
        lines += file.fileName;
        lines += ':';
        lines += file.sha256;
        if (!file.playlistText.empty()) {
            lines += ":playlist:";
            lines += platform::hash::Sha256::hex(file.playlistText);
        }
        lines += '\n';
        if (lines.size() >= static_cast<std::size_t>(FEED_PIECE)) {
            hasher->update(lines, FEED_PIECE);
            lines.clear();
        }
    }
    hasher->update(lines, FEED_PIECE);
    std::vector<const std::pair<const std::string, std::string>*> entries;
    for (const auto& entry : artwork)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return platform::text::compareUtf16(a->first, b->first) < 0; });
    for (const auto* entry : entries)
        hasher->update("artwork:" + entry->first + "=" + entry->second + "\n", FEED_PIECE);
    return hasher->hex();
}

std::unordered_map<std::string, std::string> CatalogSeeder::artworkByGame(
    const std::map<std::string, std::string>& artwork) {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::map<std::string, std::string>> pictures;
    for (const auto& [key, location] : artwork) {
        auto [game, region] = catalog::ArtworkRegions::split(key);
        auto [it, added] = pictures.try_emplace(game);
        if (added)
            order.push_back(game);
        it->second[region] = location;
    }
    std::unordered_map<std::string, std::string> byGame;
    for (const std::string& game : order) {
        if (auto encoded = catalog::ArtworkRegions::encode(pictures[game]))
            byGame.emplace(game, std::move(*encoded));
    }
    return byGame;
}

catalog::SeedResult CatalogSeeder::compareAndRebuild(catalog::SoundtrackFileStore& store, const std::string& version,
                                                     const database::IdList& unbuilt, std::stop_token stop) {
    database::CatalogDao& dao = database_->catalogDao();
    // The manifests are fed to the fingerprint whole, in the store's order; they are kept for no longer than the
    // fingerprint needs them (the rebuild reads them afresh).
    std::vector<std::string> manifests;
    store.forEachManifest([&](const std::string& text) { manifests.push_back(text); });
    throwIfStopped(stop);
    // The fingerprint needs only the files' names, checksums and playlists; asking the decoders about every file
    // would cost more than reading and hashing them all, so that waits until the fingerprint says the catalog
    // must be built again (at once when none is stored). The files that did not change since their last full scan
    // are not read at all: the remembered scans tell what they hold.
    std::map<std::string, std::string> artwork = store.listArtwork();
    RememberedScans remembered(dao, store, std::string(SEED_PREFIX), unbuilt);
    std::vector<catalog::ScannedFile> files;
    if (const auto stored = dao.getMeta(std::string(FINGERPRINT_KEY))) {
        files = remembered.scanFiles(*inspector_, stop, catalog::ScanDepth::CHECKSUMS);
        if (!remembered.foundUnbuilt() && *stored == fingerprintOf(manifests, files, artwork)) {
            // Rows kept without their games whose files are no longer listed stand for nothing: they go, or every
            // start would find them again.
            dao.putScannedFiles({}, unbuilt);
            dao.putMeta({std::string(CONTENT_VERSION_KEY), version});
            return notSeeded();
        }
        throwIfStopped(stop);
        remembered.complete(files, *inspector_, stop);
    } else {
        files = remembered.scanFiles(*inspector_, stop, catalog::ScanDepth::FULL);
    }
    // The files with no stamp (the bundle's, the packs') leave no row behind: one that goes, or another that
    // hides it, is seen only by what they are together, so they count with the manifests and pictures. Taken
    // before keep(), which lets go of the run's stamps.
    std::vector<catalog::ScannedFile> unstamped;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const catalog::ScannedFile& file = files[i];
        if (!remembered.stamped(i))
            unstamped.push_back({.fileName = file.fileName, .sha256 = file.sha256, .playlistText = file.playlistText});
    }
    std::string inputs = fingerprintOf(manifests, unstamped, artwork);
    std::string fingerprint = fingerprintOf(manifests, files, artwork);
    manifests.clear();
    manifests.shrink_to_fit();
    throwIfStopped(stop);
    // The scans kept and the fingerprint of the inputs go with the catalog built from them, in one transaction: a
    // scan kept without its games would tell the next run that they are there. The scan is not needed after its
    // rows; it goes before the catalog is written, which holds the new catalog meanwhile.
    const auto recorded = [&](auto record) {
        return database_->database()->write([&](database::Connection&) {
            remembered.keep(files);
            std::vector<catalog::ScannedFile>().swap(files);
            catalog::SeedResult result = record();
            dao.putMeta({std::string(INPUTS_KEY), inputs});
            return result;
        });
    };
    // With the manifests and pictures as they were, the games of the files that changed are all that changes.
    if (remembered.sameVersion() && dao.getMeta(std::string(INPUTS_KEY)) == inputs) {
        auto changed = CatalogRebuild::buildChanged(
            dao, store, files, remembered.changed(), remembered.formerChecksums(), artworkByGame(artwork),
            [&](std::vector<catalog::ScannedFile>& subset) { remembered.whole(subset, *inspector_, stop); });
        if (changed) {
            return recorded(
                [&] { return CatalogRebuild::recordChanged(dao, std::move(*changed), fingerprint, version); });
        }
    }
    // The remembered files came as outlines: the whole catalog is built from all they hold.
    remembered.whole(files, *inspector_, stop);
    CatalogRebuild::Built built = CatalogRebuild::build(store, files, artworkByGame(artwork));
    // Which games moved is read from the catalog still in place, before anything is written.
    const std::vector<GameIdMove> moves =
        marks_ ? CatalogRebuild::movesOfTheSameGames(dao, built) : std::vector<GameIdMove>{};
    if (moves.empty()) {
        return recorded([&] { return CatalogRebuild::record(dao, std::move(built), fingerprint, version); });
    }

    // The moved games' pictures go to their new ids first, and the catalog is built again to show them there,
    // with the fingerprint of the pictures as they are now (else the next run would build it once more).
    marks_->movePictures(moves);
    artwork = store.listArtwork();
    built = CatalogRebuild::build(store, files, artworkByGame(artwork));
    store.forEachManifest([&](const std::string& text) { manifests.push_back(text); });
    fingerprint = fingerprintOf(manifests, files, artwork);
    inputs = fingerprintOf(manifests, unstamped, artwork);
    manifests.clear();
    return recorded([&] {
        catalog::SeedResult result = CatalogRebuild::record(dao, std::move(built), fingerprint, version);
        marks_->moveFavorites(moves);
        return result;
    });
}

}  // namespace orv::core::catalogdata
