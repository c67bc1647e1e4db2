#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orv::core::catalog {

// What one look at a music file found of it: a file whose stamp is as it was is taken to hold the same bytes.
struct FileStamp {
    std::uint64_t sizeBytes = 0;
    std::int64_t modifiedMs = 0;  // milliseconds since 1970-01-01 UTC
    bool operator==(const FileStamp&) const = default;
};

// Listed names with their stamps, each name once, in ascending order of the names as a rule (a reader sorts the rare
// ones out of place, which costs little when there are few).
using FileStamps = std::vector<std::pair<std::string, FileStamp>>;

// The catalog's view of every music source: manifests, music files, the playlists kept beside them, artwork
// and the location stored with each file. File names are the names listFiles() gives; names and locations are
// opaque text here. All calls but locationOf may block on file work: call them off the main thread.
// read, readPlaylist (and locationOf) are called by up to eight scan workers at once and must be safe for that;
// every other call comes from the seeding task alone, one at a time. Thread affinity: see above.
class SoundtrackFileStore {
  public:
    virtual ~SoundtrackFileStore() = default;

    // Changes whenever any input may have changed; equal texts mean nothing changed.
    virtual std::string contentVersion() = 0;
    // Calls `block` once with each catalog manifest text, one after the other, in a fixed order. By default
    // the texts of readManifests() in list order.
    virtual void forEachManifest(const std::function<void(const std::string&)>& block);
    // File name -> SHA-256 text already known for it (trusted by the scan when it is 64 hex digits). None by
    // default.
    virtual std::unordered_map<std::string, std::string> knownChecksums();
    // Artwork key (a game key, optionally "." and a region tag) -> location. None by default.
    virtual std::map<std::string, std::string> listArtwork();
    // The stamps of the listed files whose size and modification time the store can tell; a listed file with a
    // stamp as the last scan saw it is not read again. None by default (every file is read).
    virtual FileStamps fileStamps();
    // Every music file to catalogue; unique names in any order.
    virtual std::vector<std::string> listFiles() = 0;
    // English sentences about music files the store holds but leaves out of listFiles() (a name it cannot read
    // back, say), for the run's warnings. None by default.
    virtual std::vector<std::string> skippedFiles();
    // The location stored with a source; does not block.
    virtual std::string locationOf(const std::string& fileName) = 0;
    // The whole file; a failure is thrown and fails the seeding.
    virtual std::vector<std::uint8_t> read(const std::string& fileName) = 0;
    // Every manifest text, in forEachManifest's order.
    virtual std::vector<std::string> readManifests() = 0;
    // The extended M3U text kept beside a music file, or nothing (the default).
    virtual std::optional<std::string> readPlaylist(const std::string& fileName);

    // The store one seeding run uses: it may look at each folder once, when it is made, and answer the run's
    // listing, version and presence questions from that look, so that no folder is listed twice in a run and
    // the run sees one state of it. A file added or removed after the look shows in the next run's store.
    // Reading a listed file still reads the disk. Null by default: the run asks this store, which looks afresh
    // at every call.
    virtual std::unique_ptr<SoundtrackFileStore> forOneRun();
};

}  // namespace orv::core::catalog
