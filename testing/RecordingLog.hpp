#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/log/Log.hpp"

namespace orv::testing {

// Keeps every line as "error: <message>: <what()>", "info: <message>" or "warn: <message>". Any thread.
class RecordingLog final : public platform::log::Log {
  public:
    void error(std::string_view message, const std::exception& error) override {
        add("error: " + std::string(message) + ": " + error.what());
    }
    void info(std::string_view message) override { add("info: " + std::string(message)); }
    void warn(std::string_view message) override { add("warn: " + std::string(message)); }

    std::vector<std::string> lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    void add(std::string line) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace orv::testing
