#pragma once

#include "services/library/AddOnLibrary.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orv::services::library {

// Pack storage as the add-on installer uses it: the read side plus the partial download and the pack files.
// A pack's download lives apart from its folder (delete, deleteFile and deleteUnfinished never touch it) and
// survives a restart so that a later install continues it. Blocking calls for the IO pool.
class AddOnStorage : public AddOnLibrary {
  public:
    // Adds the bytes at the end of the pack's download, creating it when there is none.
    virtual void appendDownload(std::string_view id, std::span<const std::uint8_t> bytes) = 0;
    // Fails when pack storage cannot be used at all; by default it can.
    virtual void checkUsable() {}
    // Removes the pack's folder with everything in it; nothing happens when there is none.
    virtual void deletePack(std::string_view id) = 0;
    // Removes the pack's download; nothing happens when there is none.
    virtual void deleteDownload(std::string_view id) = 0;
    // Removes one file of the pack; nothing happens when there is none.
    virtual void deleteFile(std::string_view id, std::string_view path) = 0;
    // Removes every pack folder that has no addon.json (an install that did not finish).
    virtual void deleteUnfinished() = 0;
    // The size of the pack's download in bytes; 0 when there is none.
    virtual std::int64_t downloadedBytes(std::string_view id) = 0;
    // Called after every download attempt, before anything reads the download back; by default nothing.
    virtual void finishDownload(std::string_view /*id*/) {}
    // The free bytes of the volume holding packs and downloads; none when the platform cannot tell.
    virtual std::optional<std::int64_t> freeBytes() = 0;
    // At most `count` bytes of the download from `offset` on: fewer where it ends, none at or past its end.
    virtual std::vector<std::uint8_t> readDownload(std::string_view id, std::int64_t offset, std::int32_t count) = 0;
    // Creates or replaces one file of the pack with exactly these bytes, making the folders on the way; a file
    // is never seen half-written under its final name.
    virtual void write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orv::services::library
