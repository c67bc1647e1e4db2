#pragma once

// The system's file system, counting the whole-file reads of each path: how many in all, how many on threads other
// than the one that made it (the one that does the work, say, beside helpers of its own), and the most bytes that
// reads on those other threads had in hand at once (each read counting the file's size as it began).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/tests/ForwardingFileSystem.hpp"

namespace orv::platform::files::testing {

class ReadCountingFileSystem final : public ForwardingFileSystem {
  public:
    std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) override {
        const auto metadata = inner().metadata(file);
        const std::uint64_t size = metadata && metadata->size ? *metadata->size : 0;
        const bool aside = std::this_thread::get_id() != owner_;
        {
            const std::lock_guard lock(mutex_);
            ++reads_[file];
            if (aside) {
                ++readsAside_[file];
                asideBytes_ += size;
                mostAsideBytes_ = std::max(mostAsideBytes_, asideBytes_);
            }
        }
        struct Done {
            ReadCountingFileSystem& self;
            std::uint64_t size;
            ~Done() {
                const std::lock_guard lock(self.mutex_);
                self.asideBytes_ -= size;
            }
        } done{*this, aside ? size : 0};
        return ForwardingFileSystem::read(file, maxBytes);
    }

    int readsOf(const std::filesystem::path& file) {
        const std::lock_guard lock(mutex_);
        return reads_[file];
    }
    // Those of the reads of `file` made on other threads than the one that made this file system.
    int readsAsideOf(const std::filesystem::path& file) {
        const std::lock_guard lock(mutex_);
        return readsAside_[file];
    }
    std::uint64_t mostBytesReadAside() {
        const std::lock_guard lock(mutex_);
        return mostAsideBytes_;
    }

  private:
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::map<std::filesystem::path, int> reads_;
    std::map<std::filesystem::path, int> readsAside_;
    std::uint64_t asideBytes_ = 0;
    std::uint64_t mostAsideBytes_ = 0;
};

}  // namespace orv::platform::files::testing
