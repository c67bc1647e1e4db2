#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/concurrent/StateFlow.hpp"
#include "platform/files/FileSystem.hpp"
#include "platform/preferences/PreferenceMap.hpp"

namespace orv::platform::preferences {

// A key-value preference file with a flow of snapshots and atomic read-modify-write edits.
// Nothing is read until the first collector, current() or edit(). Held by shared_ptr (its flow refers to it). Thread
// affinity: any thread; edits are serialised and block the calling thread for the write (call them from the IO pool).
class PreferenceStore : public std::enable_shared_from_this<PreferenceStore> {
  public:
    using Warn = std::function<void(const std::string&)>;

    // The largest file read; a preference file is a few hundred bytes.
    static constexpr uint64_t MAX_FILE_BYTES = 1 << 20;

    PreferenceStore(std::shared_ptr<files::FileSystem> fileSystem, std::filesystem::path file, Warn warn = {});

    // The snapshots: the latest map as written, then every change. The file is read when the first collector
    // arrives. A missing file is an empty map; a damaged one is kept aside as "<file>.corrupt" (with a warning)
    // and reads as an empty map; a file that cannot be read (an I/O error) reads as an empty map too, with a
    // warning, and is read again by the next edit.
    concurrent::Flow<PreferenceMap> data();
    // The latest map, reading the file first if nobody has.
    PreferenceMap current();

    // Applies `change` to the latest map and replaces the file (a new "<file>.<random>.new", synced, renamed) before it
    // returns the new map. A map left equal by the change writes nothing. Throws files::IoError when the file cannot be
    // read or written; the file and the snapshot are then as they were.
    PreferenceMap edit(const std::function<void(PreferenceMap&)>& change);

    const std::filesystem::path& file() const { return file_; }

  private:
    // Reads the file into snapshot_ unless that happened already; throws IoError when it cannot. Under mutex_.
    void loadLocked();
    // As loadLocked, but an unreadable file is only a warning.
    void loadForReading();

    std::shared_ptr<files::FileSystem> fileSystem_;
    std::filesystem::path file_;
    Warn warn_;
    std::mutex mutex_;  // serialises loads and edits; guards loaded_
    bool loaded_ = false;
    concurrent::MutableStateFlow<PreferenceMap> snapshot_;
};

}  // namespace orv::platform::preferences
