#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/catalog/MusicFileScan.hpp"
#include "core/catalog/SeedResult.hpp"
#include "core/catalog/SoundtrackFileProbe.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"
#include "core/catalogdata/KeptGameMarks.hpp"
#include "core/database/CatalogDao.hpp"
#include "core/database/CatalogDatabase.hpp"

namespace orv::core::catalogdata {

// Keeps catalog.db in step with every music source. seedIfNeeded first compares the store's content version
// with the stored one (one store call, one meta read); only when they differ does it read and hash every input
// into one fingerprint, and only when that differs from the stored one does it rebuild the catalog.
// Thread affinity: any thread, one seedIfNeeded at a time (the caller serializes runs); calls block on file and
// database work.
class CatalogSeeder {
  public:
    // Frozen: the meta keys in catalog_meta, and the prefix of the stored version and fingerprint texts (a build
    // with another prefix rebuilds once at its first launch).
    static constexpr std::string_view IN_PROGRESS_KEY = "seed_in_progress";
    static constexpr std::string_view CONTENT_VERSION_KEY = "seed_content_version";
    static constexpr std::string_view FINGERPRINT_KEY = "seed_fingerprint";
    // The fingerprint of the manifests and pictures alone that the catalog was last built from.
    static constexpr std::string_view INPUTS_KEY = "seed_inputs_fingerprint";
    static constexpr std::string_view SEED_PREFIX = "orveltide-seed-11";

    // `marks`, when given, follow the games that a rebuild moves to a new id (CatalogRebuild::movesOfTheSameGames,
    // told by the catalog the rebuild replaces): the pictures before the new catalog is built, which then shows
    // them, and the favourites in the transaction that replaces the catalog, so that a failure of either leaves the
    // old catalog, and the next run moves them.
    CatalogSeeder(std::shared_ptr<database::CatalogDatabase> database,
                  std::shared_ptr<catalog::SoundtrackFileStore> store,
                  std::shared_ptr<catalog::SoundtrackFileInspector> inspector,
                  std::shared_ptr<KeptGameMarks> marks = nullptr);

    // Rebuilds the catalog when its inputs changed. While it tests and rebuilds, "seed_in_progress" is set; it
    // is removed when the run ends, also after a failure (which is then rethrown) or a cancellation through
    // `stop` (CancelledError). The first run of the process also removes a marker that a killed run left.
    catalog::SeedResult seedIfNeeded(std::stop_token stop = {});

    // The fingerprint of all inputs over already scanned files, as compareAndRebuild computes it: manifests in
    // the store's order, one line per file, one line per artwork entry in key order.
    static std::string fingerprintOf(const std::vector<std::string>& manifests,
                                     const std::vector<catalog::ScannedFile>& files,
                                     const std::map<std::string, std::string>& artwork);

    // Game key -> stored artwork string of that game's pictures, from the store's artwork keys.
    static std::unordered_map<std::string, std::string> artworkByGame(
        const std::map<std::string, std::string>& artwork);

  private:
    // `unbuilt`: the names of the scans kept without their games (CatalogDao::getScannedFilesWithoutSource).
    catalog::SeedResult compareAndRebuild(catalog::SoundtrackFileStore& store, const std::string& version,
                                          const database::IdList& unbuilt, std::stop_token stop);

    std::shared_ptr<database::CatalogDatabase> database_;
    std::shared_ptr<catalog::SoundtrackFileStore> store_;
    std::shared_ptr<catalog::SoundtrackFileInspector> inspector_;
    std::shared_ptr<KeptGameMarks> marks_;
    std::atomic<bool> firstRun_{true};
    // Whether scans kept without their games may be left: until a run has built them.
    bool lookForUnbuilt_ = true;
};

}  // namespace orv::core::catalogdata
