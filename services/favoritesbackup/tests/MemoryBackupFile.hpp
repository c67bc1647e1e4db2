#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/userdata/BackupFile.hpp"

namespace orv::services::favoritesbackup::testing {

// A file in memory. `failure` is thrown by the next read or write; `onCall` runs at the start of each call.
class MemoryBackupFile final : public core::userdata::BackupFile {
  public:
    explicit MemoryBackupFile(std::string text = "") : content(text.begin(), text.end()) {}

    std::vector<std::uint8_t> read(std::size_t maxBytes, std::stop_token) override {
        call();
        readLimit = maxBytes;
        return content;
    }
    void write(std::span<const std::uint8_t> bytes, std::stop_token) override {
        call();
        content.assign(bytes.begin(), bytes.end());
    }
    std::string text() const { return {content.begin(), content.end()}; }

    std::vector<std::uint8_t> content;
    std::exception_ptr failure;
    std::function<void()> onCall;
    std::optional<std::size_t> readLimit;

  private:
    void call() {
        if (onCall)
            onCall();
        if (failure)
            std::rethrow_exception(failure);
    }
};

}  // namespace orv::services::favoritesbackup::testing
