#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

namespace orv::core::userdata {

// One file that the desktop side opened for a backup, a restore, a playlist export or import: the file the user
// picked (to read) or is about to save (to write). Both calls block (the jobs run them on the IO pool) and see
// the job's stop token. A FavoritesBackupException carries its problem through to the outcome; any other
// exception counts as OTHER; CancelledError (the user dismissed the save dialog, or the job was stopped) ends the
// job without an outcome.
class BackupFile {
  public:
    virtual ~BackupFile() = default;

    // The file's whole content. May refuse a file longer than `maxBytes` by failing.
    virtual std::vector<std::uint8_t> read(std::size_t maxBytes, std::stop_token stop) = 0;
    // Stores `bytes` as the file's whole content.
    virtual void write(std::span<const std::uint8_t> bytes, std::stop_token stop) = 0;
};

}  // namespace orv::core::userdata
