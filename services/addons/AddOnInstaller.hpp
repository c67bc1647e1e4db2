#pragma once

#include "core/addons/AddOnDownloader.hpp"
#include "core/addons/AddOnRepository.hpp"
#include "core/addons/KnownAddOn.hpp"
#include "core/archive/ZlibGlue.hpp"
#include "core/catalog/CatalogLog.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/Task.hpp"
#include "services/addons/AddOnStates.hpp"
#include "services/library/AddOnStorage.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace orv::services::addons {

// Installs and removes the add-on packs: one state per known pack, jobs on the app scope that run one at a time
// in the order they were asked for (the installer lock: the start-up load, every install and every uninstall),
// and a numbered result per finished job until the screen acknowledges it. An install never leaves a pack that
// counts as installed half-way: its folder gets "addon.json" last, and the start-up load removes folders without
// one. The partial download survives failures and restarts, so a later install continues it.
// Thread affinity: the AddOnRepository operations on the main thread; the jobs' blocking work runs on `io`.
class AddOnInstaller final : public core::addons::AddOnRepository {
  public:
    struct Given {
        std::shared_ptr<library::AddOnStorage> storage;
        std::shared_ptr<const core::addons::AddOnDownloader> downloader;
        // The add-on index's address; blank: not offered, no sizes are looked up (installs fail finding the pack).
        std::string indexUrl;
        // Brings the catalog in step with the installed packs (CatalogRefresher::refresh). Blocking.
        std::function<void(std::stop_token)> refreshCatalog;
        platform::concurrent::Scope* appScope = nullptr;
        std::shared_ptr<core::catalog::CatalogLog> log;
        std::vector<core::addons::KnownAddOn> knownPacks;
        core::archive::GzipFunction gzip;
        // Where the gzip and re-pack jobs of an unpack run.
        platform::concurrent::DispatcherPtr background;
        // Tells playback that pack <id> is going (dropQueueIfItHoldsAddOn). Blocking.
        std::function<void(const std::string& id, std::stop_token)> playerCallback;
        // Where the jobs' file and network work runs.
        platform::concurrent::DispatcherPtr io;
    };

    // Launches the start-up load on the app scope.
    explicit AddOnInstaller(Given given);

    platform::concurrent::StateFlow<std::vector<core::addons::AddOnResult>> results() const override {
        return results_;
    }
    platform::concurrent::StateFlow<std::vector<core::addons::AddOnState>> states() const override {
        return states_.flow();
    }
    void acknowledge(const core::addons::AddOnResult& result) override;
    void install(const std::string& id) override;
    void cancel(const std::string& id) override;
    void lookUpSizes() override;
    void uninstall(const std::string& id) override;
    // True with a non-blank index address.
    bool offered() const override;

  private:
    platform::concurrent::Task<void> loadJob();
    platform::concurrent::Task<void> installJob(std::string id);
    platform::concurrent::Task<void> uninstallJob(std::string id);
    platform::concurrent::Task<void> sizesJob();
    void load();
    void installNow(const std::string& id, std::stop_token stop);
    void uninstallNow(const std::string& id, std::stop_token stop);
    void lookUp(std::stop_token stop);
    // Takes the next result number and appends the result.
    void publish(const std::string& id, std::optional<core::addons::AddOnProblem> problem, bool uninstalled);
    // Drops every result of pack `id`; true when that pack's state was changed from `from`.
    bool start(const std::string& id, core::addons::AddOnStatus from, core::addons::AddOnStatus to);

    const Given given_;
    AddOnStates states_;
    platform::concurrent::MutableStateFlow<std::vector<core::addons::AddOnResult>> results_;
    platform::concurrent::MutableStateFlow<std::int64_t> resultCounter_{0};
    platform::concurrent::AsyncMutex installerMutex_;
    platform::concurrent::MutableStateFlow<bool> loaded_{false};
    platform::concurrent::AsyncMutex sizesMutex_;
    std::mutex installJobsMutex_;  // guards installJobs_
    // The install job of each pack being installed (or waiting for its turn).
    std::map<std::string, platform::concurrent::JobPtr> installJobs_;
};

}  // namespace orv::services::addons
