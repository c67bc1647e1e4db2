/*
 * Keeps installed packs and partial downloads in maps behind one mutex, so a test can run an
 * installation on another thread and look at the outcome. Downloads grow by appending and are read
 * back in pieces, while pack files are written one by one. A pack counts as installed only once
 * its "addon.json" is there and fits, so the writer has to put that file last if a half-written
 * pack is to stay invisible. Counters and switches let a test choose where the work fails and
 * check what was cleaned up.
 */
#pragma once

#include "services/addons/AddOnDescriptor.hpp"
#include "services/library/AddOnStorage.hpp"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

namespace orv::services::library::testing {

// Pack storage in memory, with switches that make chosen calls fail as a full or broken disk would. Any thread.
class MemoryAddOnStorage final : public AddOnStorage {
  public:
    using Bytes = std::vector<std::uint8_t>;

    std::vector<InstalledAddOn> installed() override {
        std::lock_guard lock(mutex);
        failIf(failInstalled, "the folder cannot be listed");
        std::vector<InstalledAddOn> packs;
        for (const auto& [id, files] : packFiles) {
            const auto marker = files.find("addon.json");
            if (marker == files.end())
                continue;
            const auto descriptor =
                addons::AddOnDescriptor::parse(std::string(marker->second.begin(), marker->second.end()));
            // A descriptor that cannot be parsed, or that names another id than the one the pack
            // is stored under, leaves the pack out of the list.
            if (descriptor && descriptor->id == id)
                packs.push_back({id, descriptor->version});
        }
        return packs;
    }
    std::vector<std::string> list(std::string_view id, std::string_view folder) override {
        std::lock_guard lock(mutex);
        std::vector<std::string> names;
        const std::string prefix = std::string(folder) + "/";
        for (const auto& [path, bytes] : packFiles[std::string(id)]) {
            if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos)
                names.push_back(path.substr(prefix.size()));
        }
        return names;
    }
    Bytes read(std::string_view id, std::string_view path) override {
        std::lock_guard lock(mutex);
        // Throws std::out_of_range when the pack or the file does not exist.
        return packFiles.at(std::string(id)).at(std::string(path));
    }
    void appendDownload(std::string_view id, std::span<const std::uint8_t> bytes) override {
        // Runs before the lock is taken, so the callback may use this storage itself. The mutex is
        // not recursive, and calling it under the lock would deadlock.
        if (onAppend)
            onAppend();
        std::lock_guard lock(mutex);
        failIf(failAppend, "No space left on device");
        Bytes& download = downloads[std::string(id)];
        download.insert(download.end(), bytes.begin(), bytes.end());
    }
    void checkUsable() override {
        std::lock_guard lock(mutex);
        failIf(failCheckUsable, "The add-on folder cannot be made");
    }
    void deletePack(std::string_view id) override {
        std::lock_guard lock(mutex);
        // Counted before the failure, so attempts that fail are included.
        ++deletePackCalls;
        failIf(failDeletePack, "Device or resource busy");
        packFiles.erase(std::string(id));
    }
    void deleteDownload(std::string_view id) override {
        std::lock_guard lock(mutex);
        ++deleteDownloadCalls;
        downloads.erase(std::string(id));
    }
    void deleteFile(std::string_view id, std::string_view path) override {
        std::lock_guard lock(mutex);
        const auto pack = packFiles.find(std::string(id));
        if (pack != packFiles.end())
            pack->second.erase(std::string(path));
    }
    void deleteUnfinished() override {
        std::lock_guard lock(mutex);
        // A pack without its descriptor was never completed. Packs that have one stay, even if its
        // contents would not be accepted by installed.
        std::erase_if(packFiles, [](const auto& pack) { return !pack.second.contains("addon.json"); });
    }
    std::int64_t downloadedBytes(std::string_view id) override {
        std::lock_guard lock(mutex);
        const auto download = downloads.find(std::string(id));
        // No download and an empty one both give 0, so a resumed download can start at this offset
        // either way.
        return download == downloads.end() ? 0 : static_cast<std::int64_t>(download->second.size());
    }
    std::optional<std::int64_t> freeBytes() override {
        std::lock_guard lock(mutex);
        return free;
    }
    Bytes readDownload(std::string_view id, std::int64_t offset, std::int32_t count) override {
        std::lock_guard lock(mutex);
        // Thrown before the counter goes up, so readDownloadCalls counts only reads that got past
        // the switch, unlike the count of pack deletions.
        failIf(failReadDownload, "Input/output error");
        ++readDownloadCalls;
        const Bytes& download = downloads[std::string(id)];
        // Reading at or past the end gives no bytes, which also keeps the iterators below within
        // the download.
        if (offset >= static_cast<std::int64_t>(download.size()))
            return {};
        // Cuts the piece at the end of the download. With 10 bytes stored, an offset of 8 and a
        // count of 4, the end is the smaller of 10 and 12, and 2 bytes come back.
        const auto end = std::min<std::int64_t>(static_cast<std::int64_t>(download.size()), offset + count);
        return {download.begin() + offset, download.begin() + end};
    }
    void write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(mutex);
        ++writes;
        // With failWriteAt at 3, writes 1 and 2 are stored, and the third and each later one fail,
        // as on a disk that stays full. A failed write leaves the files as they were.
        if (failWriteAt != 0 && writes >= failWriteAt) {
            // Set under the lock and before the notification, so a waiting thread cannot miss it.
            writeFailed = true;
            changed.notify_all();
            throw std::runtime_error("No space left on device");
        }
        packFiles[std::string(id)][std::string(path)] = Bytes(bytes.begin(), bytes.end());
    }

    // The paths of a pack's files, in order.
    std::vector<std::string> pathsOf(const std::string& id) {
        std::lock_guard lock(mutex);
        std::vector<std::string> paths;
        for (const auto& [path, bytes] : packFiles[id])
            paths.push_back(path);
        return paths;
    }
    // Returns once a write has failed.
    void awaitFailedWrite() {
        std::unique_lock lock(mutex);
        // The condition covers both a failure that has already happened and spurious wakeups.
        // Without a failing write this waits forever, so failWriteAt must be set first.
        changed.wait(lock, [this] { return writeFailed; });
    }
    bool hasPack(const std::string& id) {
        std::lock_guard lock(mutex);
        return packFiles.contains(id);
    }

    // Called before each append, outside the lock.
    std::function<void()> onAppend;
    // The methods lock it themselves, so a test that holds it to look at the fields must let go
    // before calling one.
    std::mutex mutex;                 // guards everything below
    std::condition_variable changed;  // a write failed
    std::map<std::string, Bytes> downloads;
    std::map<std::string, std::map<std::string, Bytes>> packFiles;
    // Empty until a test sets it, which reports the free space as unknown.
    std::optional<std::int64_t> free;
    bool failInstalled = false;
    bool failAppend = false;
    bool failCheckUsable = false;
    bool failDeletePack = false;
    bool failReadDownload = false;
    int failWriteAt = 0;  // the write (counted from 1) from which every write fails; 0: none
    int writes = 0;
    bool writeFailed = false;
    int deletePackCalls = 0;
    int deleteDownloadCalls = 0;
    int readDownloadCalls = 0;

  private:
    // Called with the mutex held; the caller's lock guard releases it when this throws.
    static void failIf(bool fail, const char* message) {
        if (fail)
            throw std::runtime_error(message);
    }
};

}  // namespace orv::services::library::testing
