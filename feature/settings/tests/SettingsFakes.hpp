#pragma once

#include <algorithm>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "core/addons/AddOnRepository.hpp"
#include "core/userdata/ImportedMusicRepository.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "services/favoritesbackup/FavoritesBackupRepository.hpp"

namespace orv::feature::settings::testing {

namespace concurrent = platform::concurrent;
using core::addons::AddOnState;
using core::userdata::ImportedFile;
using core::userdata::ImportOutcome;

// Stand-ins for the repositories the settings view model reads: every flow a public state the test sets.
class FakeImportedMusic final : public core::userdata::ImportedMusicRepository {
  public:
    concurrent::Flow<bool> busy() override { return busy_; }
    concurrent::Flow<std::vector<ImportedFile>> files() override { return files_; }
    concurrent::Flow<std::optional<ImportOutcome>> lastOutcome() override { return outcome_; }
    void remove(const std::string& name) override {
        gate_.wait();
        std::lock_guard lock(mutex_);
        removed_.push_back(name);
    }
    std::vector<std::string> removed() const {
        std::lock_guard lock(mutex_);
        return removed_;
    }

    concurrent::MutableStateFlow<bool> busy_{false};
    concurrent::MutableStateFlow<std::vector<ImportedFile>> files_{};
    concurrent::MutableStateFlow<std::optional<ImportOutcome>> outcome_{};
    std::promise<void> opened_;
    std::shared_future<void> gate_ = opened_.get_future().share();

  private:
    mutable std::mutex mutex_;  // guards removed_
    std::vector<std::string> removed_;
};

class FakeAddOns final : public core::addons::AddOnRepository {
  public:
    concurrent::StateFlow<std::vector<core::addons::AddOnResult>> results() const override { return results_; }
    concurrent::StateFlow<std::vector<AddOnState>> states() const override { return states_; }
    void acknowledge(const core::addons::AddOnResult& result) override {
        results_.update([&](std::vector<core::addons::AddOnResult> list) {
            const auto at = std::find(list.begin(), list.end(), result);
            if (at != list.end())
                list.erase(at);
            return list;
        });
        calls.push_back("acknowledge " + std::to_string(result.number));
    }
    void install(const std::string& id) override { calls.push_back("install " + id); }
    void lookUpSizes() override { calls.push_back("lookUpSizes"); }
    void uninstall(const std::string& id) override { calls.push_back("uninstall " + id); }
    void cancel(const std::string& id) override { calls.push_back("cancel " + id); }
    bool offered() const override { return offered_; }

    concurrent::MutableStateFlow<std::vector<core::addons::AddOnResult>> results_{};
    concurrent::MutableStateFlow<std::vector<AddOnState>> states_{{AddOnState{.id = "msx"}}};
    std::vector<std::string> calls;
    bool offered_ = true;
};

class FakeBackup final : public orv::services::favoritesbackup::FavoritesBackupRepository {
  public:
    concurrent::Flow<std::int32_t> favoriteCount() override { return count_; }
    concurrent::StateFlow<std::optional<orv::services::favoritesbackup::BackupOutcome>> lastOutcome() override {
        return outcome_;
    }
    concurrent::StateFlow<std::optional<orv::services::favoritesbackup::BackupWork>> working() override {
        return working_;
    }
    concurrent::StateFlow<std::int64_t> endedJobs() override { return ended_; }

    concurrent::MutableStateFlow<std::int32_t> count_{3};
    concurrent::MutableStateFlow<std::optional<orv::services::favoritesbackup::BackupOutcome>> outcome_{};
    concurrent::MutableStateFlow<std::optional<orv::services::favoritesbackup::BackupWork>> working_{};
    concurrent::MutableStateFlow<std::int64_t> ended_{0};
};

}  // namespace orv::feature::settings::testing
