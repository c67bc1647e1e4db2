#pragma once

#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/catalog/MusicFileScan.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"
#include "core/database/CatalogDao.hpp"

namespace orv::core::catalogdata {

// The scans of music files kept with the catalog (catalog.db's scanned_file rows), so that a seeding run reads and
// probes only the files that changed: a listed file whose stamp (size and modification time, as the store tells
// them) and kept playlist are those its last full scan saw is taken as that scan found it. The rows belong to
// `version` (the seeder's prefix): rows a build of another version kept are not used, and the first keep replaces
// them. A file the store gives no stamp for, one that could not be read and one the inspector failed on are never
// remembered. A row stands for games in the catalog: nothing is written until keep(), which runs in the transaction
// that writes the catalog built from the scans, and a row whose checksum no source of the catalog holds (one kept
// without its games) is no scan to take. One per seeding run; the calls come from the seeding task alone.
class RememberedScans {
  public:
    // The catalog_meta key of the version the rows belong to.
    static constexpr std::string_view VERSION_KEY = "scanned_files_version";

    // Reads the store's listing and stamps and the kept scans; `unbuilt` names the rows kept without their games
    // (CatalogDao::getScannedFilesWithoutSource, which the caller asks when such rows may be there).
    RememberedScans(database::CatalogDao& dao, catalog::SoundtrackFileStore& store, std::string version,
                    const database::IdList& unbuilt);

    // Every listed file as MusicFileScan::scanFiles gives it (called once per run): the remembered ones as outlines of
    // what their last full scan found (whatever `depth`), those with a stamp that no row holds (new files, changed
    // ones and those whose last scan failed) scanned in full, the others at `depth`. In ascending UTF-16 order of the
    // names. Fails as scanFiles does. An outline (isOutline) holds the name, the checksum, the playlist and, of what
    // the probe found, the author alone: all that tells whether the catalog changes and which games; whole() gives
    // the rest where the games are built.
    std::vector<catalog::ScannedFile> scanFiles(catalog::SoundtrackFileInspector& inspector, std::stop_token stop,
                                                catalog::ScanDepth depth);
    // Scans the files of `files` (what scanFiles gave at CHECKSUMS depth) that were not remembered again, FULL, in
    // their places.
    void complete(std::vector<catalog::ScannedFile>& files, catalog::SoundtrackFileInspector& inspector,
                  std::stop_token stop);
    // Whether `file` is an outline that scanFiles gave (the probe's findings without their songs, which a probe
    // never answers with).
    static bool isOutline(const catalog::ScannedFile& file);
    // Makes the outlines among `files` (in ascending UTF-16 order of their names, as scanFiles gives them) whole
    // from their rows; the file of a row that no longer reads back is scanned again, FULL, and its row is kept anew
    // by keep(). Called before keep().
    void whole(std::vector<catalog::ScannedFile>& files, catalog::SoundtrackFileInspector& inspector,
               std::stop_token stop);
    // Keeps the scans of `files` (a FULL scan of every listed file) that were not remembered and those whole()
    // scanned again, and forgets the files no longer listed; then lets go of the run's listing (nothing more is
    // asked of this run). Called inside the write of the catalog built from `files`, so that the rows land with
    // the games they stand for, or not at all.
    void keep(const std::vector<catalog::ScannedFile>& files);

    // Whether the kept rows belong to this run's version (else none was taken as a scan).
    bool sameVersion() const { return sameVersion_; }
    // Whether scanFiles found a listed file whose row was kept without its games: the catalog lacks them whatever
    // its fingerprint tells, so it must be built. Asked after scanFiles.
    bool foundUnbuilt() const { return foundUnbuilt_; }
    // The listed names that scanFiles did not take from a row (new or changed files), in ascending order.
    const std::vector<std::string>& changed() const { return changed_; }
    // Whether the store gives the file at `place` of what scanFiles gave (its place in the listing) a stamp: only
    // such files are remembered from one run to the next. Asked before keep().
    bool stamped(std::size_t place) const { return place < stamps_.size() && stamps_[place].has_value(); }
    // The checksums that the rows of changed and no longer listed files held, each once.
    const std::set<std::string, std::less<>>& formerChecksums() const { return formerChecksums_; }

    // The row that remembers `file` as found under `stamp`, and the scan a row remembers with `playlistText`
    // beside the file (none when the row cannot be read back).
    static database::ScannedFileEntity rowOf(const catalog::ScannedFile& file, catalog::FileStamp stamp);
    static std::optional<catalog::ScannedFile> scanOf(database::ScannedFileEntity row, std::string playlistText);

  private:
    struct Kept;
    // What `row` tells, its scan's outline taken when `outline`.
    static Kept keptOf(database::ScannedFileEntity row, bool outline);
    // The scan that `kept` (the row of `name`, used up) remembers, when it still holds under `stamp` (none: the
    // store told no stamp).
    std::optional<catalog::ScannedFile> rememberedScan(const std::string& name, Kept& kept,
                                                       const catalog::FileStamp* stamp);
    // Scans `names` (in ascending order) at `depth` into the places of `files` that `places` gives, in that order.
    void scanInPlaces(std::vector<catalog::ScannedFile>& files, std::vector<std::string> names,
                      const std::vector<std::size_t>& places, catalog::SoundtrackFileInspector& inspector,
                      std::stop_token stop, catalog::ScanDepth depth);

    database::CatalogDao& dao_;
    catalog::SoundtrackFileStore& store_;
    const std::string version_;
    bool sameVersion_ = false;
    // The names of the rows whose checksum no source of the catalog holds, in ascending UTF-16 order.
    std::vector<std::string> unbuilt_;
    bool foundUnbuilt_ = false;
    // The rows whole() made anew, which keep() writes.
    std::vector<database::ScannedFileEntity> wholeRows_;
    database::IdList wholeGone_;
    std::vector<std::string> names_;
    // The stamp of each listed name, by its place in names_.
    std::vector<std::optional<catalog::FileStamp>> stamps_;
    // What a kept row tells: the stamp and playlist it was found under, and the outline of its scan: the checksum
    // (empty when the row does not read back or is of another version) and the author, or for a file no decoder read,
    // the whole scan.
    struct Kept {
        catalog::FileStamp stamp;
        std::string playlistSha256;
        std::string sha256;
        std::optional<std::string> author;
        std::unique_ptr<catalog::ScannedFile> unprobed;
    };
    // The kept rows by name, in the listing's order (ascending UTF-16); scanFiles takes them in one pass beside the
    // listing, and the names of those it finds no longer listed go to gone_.
    std::vector<std::pair<std::string, Kept>> rows_;
    database::IdList gone_;
    // How scanFiles last found each listed name, by its place in names_ (which is its place in the files it gave).
    enum class Found : std::uint8_t { SCANNED, SCANNED_FULL, REMEMBERED };
    std::vector<Found> found_;
    std::vector<std::string> changed_;
    std::set<std::string, std::less<>> formerChecksums_;
};

}  // namespace orv::core::catalogdata
