#pragma once

#include "core/catalog/SoundtrackFileStore.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv::services::library {

// The folder of the user's imported music. Every name is a plain file name (MusicFileNames::isPlainName);
// a kept playlist lives beside its music file. Blocking calls for the IO pool; failures are exceptions.
class MusicFolder {
  public:
    virtual ~MusicFolder() = default;

    // Stores the bytes as a new file named MusicFileNames::unique(MusicFileNames::baseName(name), extension,
    // taken), a candidate being taken when it is in `reserved` or already a file of the folder; returns the
    // name used.
    virtual std::string add(std::string_view name, std::string_view extension, std::span<const std::uint8_t> bytes,
                            const std::set<std::string>& reserved) = 0;
    // True when `name` is plain and the folder holds a file of exactly that name. Does not throw.
    virtual bool has(std::string_view name) = 0;
    // The music files (names with a music extension), sorted by name; libraries and playlists left out.
    virtual std::vector<core::userdata::ImportedFile> list() = 0;
    // The names of music files the folder holds but leaves out of list() since they are not plain (not UTF-8, a
    // control character), each as printable text (see MusicFileNames::shown). None by default.
    virtual std::vector<std::string> unplainNames() { return {}; }
    // Writes the bytes under exactly `name`, replacing what was there; fails for a name that is not plain.
    virtual void put(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
    // Keeps the m3u text with the imported file `name`.
    virtual void putPlaylist(std::string_view name, std::string_view text) = 0;
    // The bytes of the imported file; fails when there is none.
    virtual std::vector<std::uint8_t> read(std::string_view name) = 0;
    // The bytes of the imported file, or none when there is none (one look at the folder, where has() and read()
    // take two); fails when the file is there and cannot be read.
    virtual std::optional<std::vector<std::uint8_t>> readIfThere(std::string_view name) = 0;
    // The playlist kept with the file, or none.
    virtual std::optional<std::string> readPlaylist(std::string_view name) = 0;
    // Deletes the file and its kept playlist; true when the file was there.
    virtual bool remove(std::string_view name) = 0;
    // The sizes and modification times of the files of list() that the folder can tell them of, as FileStamps are
    // ordered. None by default.
    virtual core::catalog::FileStamps stamps() { return {}; }
    // Changes whenever a file is added, removed or changes size.
    virtual std::string version() = 0;

    // From startBatch to finishBatch, add, put and putPlaylist store files whose bytes wait for one sync of all
    // of them: the folder answers has, list and read as though they were stored, and finishBatch puts them in
    // place, durable, before it returns (a failure there leaves those not yet in place out, and is thrown). Where
    // a folder does not batch, both do nothing and every write is durable at once.
    virtual void startBatch() {}
    virtual void finishBatch() {}

    // A view for one catalog run, over one look at the folder taken when it is made: has, list, version,
    // readIfThere and readPlaylist answer from that look (a listed file's bytes are still read from the disk),
    // so the run lists the folder once and asks about no file apart. It only reads: add, put, putPlaylist and
    // remove throw std::logic_error. Null by default: the folder itself answers every call afresh.
    virtual std::shared_ptr<MusicFolder> listedOnce() { return nullptr; }
};

}  // namespace orv::services::library
