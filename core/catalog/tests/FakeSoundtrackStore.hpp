#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/catalog/SoundtrackFileProbe.hpp"
#include "core/catalog/SoundtrackFileStore.hpp"

namespace orv::core::catalog::testing {

// An in-memory store: files, playlists, manifests, artwork, stamps and known checksums are plain maps a test fills.
// `readDelay` slows every read (per file), `readAfter` holds a file's read until another file's read has ended,
// `failRead` makes reading that file throw. Counts reads per name. While held, reads of the files named in
// `heldReads` wait until release().
class FakeSoundtrackStore : public SoundtrackFileStore {
  public:
    std::string version = "v1";
    std::vector<std::string> manifests;
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> listingOrder;  // when not empty, listFiles gives this order
    std::map<std::string, std::string> playlists;
    std::unordered_map<std::string, std::string> checksums;
    std::map<std::string, std::string> artwork;
    std::unordered_map<std::string, FileStamp> stamps;
    std::map<std::string, std::chrono::milliseconds> readDelay;
    std::map<std::string, std::string> readAfter;  // file -> the file whose read ends first
    std::set<std::string> failRead;
    std::set<std::string> heldReads;

    void put(const std::string& name, std::vector<std::uint8_t> bytes) { files[name] = std::move(bytes); }

    std::string contentVersion() override { return version; }
    std::unordered_map<std::string, std::string> knownChecksums() override { return checksums; }
    std::map<std::string, std::string> listArtwork() override { return artwork; }
    FileStamps fileStamps() override { return {stamps.begin(), stamps.end()}; }
    std::vector<std::string> listFiles() override {
        if (!listingOrder.empty())
            return listingOrder;
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files)
            names.push_back(name);
        return names;
    }
    std::string locationOf(const std::string& fileName) override { return "mem:" + fileName; }
    std::vector<std::uint8_t> read(const std::string& fileName) override {
        if (auto it = readDelay.find(fileName); it != readDelay.end())
            std::this_thread::sleep_for(it->second);
        {
            std::unique_lock lock(mutex_);
            ++reads_[fileName];
            if (heldReads.contains(fileName)) {
                ++waiting_;
                released_.wait(lock, [this] { return !held_; });
                --waiting_;
            }
            if (auto it = readAfter.find(fileName); it != readAfter.end())
                readEnded_.wait(lock, [&] { return ended_.contains(it->second); });
            ended_.insert(fileName);
        }
        readEnded_.notify_all();
        if (failRead.count(fileName))
            throw std::runtime_error("Cannot read " + fileName);
        return files.at(fileName);
    }
    std::vector<std::string> readManifests() override { return manifests; }
    std::optional<std::string> readPlaylist(const std::string& fileName) override {
        if (auto it = playlists.find(fileName); it != playlists.end())
            return it->second;
        return std::nullopt;
    }

    std::map<std::string, int> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }
    // Reads waiting in a held file now.
    int waitingReads() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }

  private:
    mutable std::mutex mutex_;  // guards reads_, waiting_, held_, ended_
    std::condition_variable released_;
    std::condition_variable readEnded_;
    std::map<std::string, int> reads_;
    std::set<std::string> ended_;  // files whose read has ended
    int waiting_ = 0;
    bool held_ = true;
};

// An inspector that answers from a table keyed by the file's bytes as text; unknown bytes give `fallback`
// (absent by default). Bytes starting with "THROW" make it throw.
class FakeInspector : public SoundtrackFileInspector {
  public:
    std::map<std::string, InspectedSoundtrack> byContent;
    std::optional<InspectedSoundtrack> fallback;
    std::atomic<int> inspections{0};  // the scan's workers share the inspector

    std::optional<InspectedSoundtrack> inspect(std::span<const std::uint8_t> bytes, std::string* = nullptr) override {
        ++inspections;
        std::string text(bytes.begin(), bytes.end());
        if (text.rfind("THROW", 0) == 0)
            throw std::runtime_error("probe failed");
        if (auto it = byContent.find(text); it != byContent.end())
            return it->second;
        return fallback;
    }
};

inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

}  // namespace orv::core::catalog::testing
