#pragma once

#include "core/addons/AddOnDownloader.hpp"
#include "core/catalog/CatalogLog.hpp"
#include "services/addons/AddOnStates.hpp"
#include "services/addons/PackUnpacker.hpp"
#include "services/library/AddOnStorage.hpp"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>

namespace orv::services::addons {

// The work of one install, under the installer's lock: find the pack in the index, show its sizes, check the
// storage and the room, download with resume, verify the SHA-256, unpack, delete the download, refresh the
// catalog. Failures are AddOnException with their problem, or pass unchanged (a stop as CancelledError).
// Blocking, on the install job's IO thread.
class InstallPipeline {
  public:
    struct Parts {
        library::AddOnStorage& storage;
        const core::addons::AddOnDownloader& downloader;
        const std::string& indexUrl;
        const std::function<void(std::stop_token)>& refreshCatalog;
        core::catalog::CatalogLog& log;
        const AddOnStates& states;
        PackUnpacker& unpacker;
    };

    // The highest pack format this app reads.
    static constexpr std::int32_t maxFormat = 4;
    // The share of the download verified per read.
    static constexpr std::int32_t verifyPartBytes = 1024 * 1024;

    explicit InstallPipeline(Parts parts) : parts_(parts) {}

    // Returns when pack `id` is installed; throws otherwise.
    void run(const std::string& id, std::stop_token stop);

    // Throws NO_SPACE "<a> MB needed, <b> MB free" when the storage tells its free space and it is short of what
    // the pack needs beyond what is downloaded already: bytes + unpacked × 1.1, or bytes × 2.5 when the index
    // gives no unpacked size.
    void checkRoom(const core::addons::AddOnIndexEntry& entry);
    // The bytes a pack needs on the device, saturating far beyond any free space.
    static std::int64_t neededBytes(const core::addons::AddOnIndexEntry& entry);
    // Brings the download to the whole pack, publishing downloadedBytes in about 200 steps and always the last
    // byte. The partial download stays for the next attempt whatever happens.
    void download(const core::addons::AddOnIndexEntry& entry, std::stop_token stop);
    // Checks that the download holds exactly the entry's bytes with its SHA-256; else deletes it and throws
    // DAMAGED "The download of <id> is not the pack the index describes". Reports 0 to 0.15.
    void verify(const core::addons::AddOnIndexEntry& entry, InstallProgress& progress, std::stop_token stop);

  private:
    Parts parts_;
};

}  // namespace orv::services::addons
