#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/files/FileSystem.hpp"
#include "playback/api/PlaybackQueueStore.hpp"

namespace orv::linux {

// The play queue kept between launches in "playback-queue.txt": "Orveltide queue 1", the current index, then one
// item id a line, every line ended by "\n". The file is read at most once per process; from then on the kept
// queue lives in memory and each change is written whole through a new "<file>.<random>.new" and a rename, then marked
// as one that backups skip. Write failures are swallowed (the old file stays); a queue whose ids hold a line break is
// kept in memory but not written. Thread affinity: any thread; the calls block (the IO pool) and take one lock.
class LinuxQueueStore final : public playback::api::PlaybackQueueStore {
  public:
    static constexpr std::string_view HEADER = "Orveltide queue 1";
    // Largest file read, in bytes.
    static constexpr std::uint64_t MAX_BYTES = 16 * 1024 * 1024;

    LinuxQueueStore(std::filesystem::path file, std::shared_ptr<platform::files::FileSystem> files);

    std::optional<playback::api::SavedQueue> load() override;
    // A queue without items is ignored: the file keeps the queue it holds.
    void save(const playback::api::SavedQueue& queue) override;
    // Only an index inside the kept queue is taken.
    void saveIndex(std::int32_t index) override;

  private:
    void readOnce();
    void keep(playback::api::SavedQueue queue);
    std::optional<playback::api::SavedQueue> readFile();
    void writeFile(const playback::api::SavedQueue& queue);

    const std::filesystem::path file_;
    const std::shared_ptr<platform::files::FileSystem> files_;
    std::mutex mutex_;  // guards saved_ and loaded_, and serializes the file work
    std::optional<playback::api::SavedQueue> saved_;
    bool loaded_ = false;
};

}  // namespace orv::linux
