#pragma once

#include "core/apps/AppActions.hpp"
#include "core/apps/MorvaneAppsRepository.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/WaitUntil.hpp"

#include <atomic>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace orv::feature::apps::testing {

// An app record with the fields the tests name.
inline core::apps::MorvaneApp appOf(std::string id, std::function<void(core::apps::MorvaneApp&)> change = {}) {
    core::apps::MorvaneApp app;
    app.title = id;
    app.id = std::move(id);
    if (change)
        change(app);
    return app;
}

// Answers loads from a queue (CONNECTION when it is empty); while held, a load waits until release() or a stop.
class FakeAppsRepository final : public core::apps::MorvaneAppsRepository {
  public:
    core::apps::AppList cached() const override {
        std::lock_guard lock(mutex_);
        return cached_;
    }
    std::optional<std::vector<std::uint8_t>> icon(const std::string& url, std::stop_token) override {
        std::unique_lock lock(mutex_);
        iconRequests_.push_back(url);
        changed_.wait(lock, [&] { return !iconsHeld_; });
        const auto found = icons_.find(url);
        return found != icons_.end() ? std::optional(found->second) : std::nullopt;
    }
    core::apps::AppsLoad load(std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++loads_;
        changed_.wait(lock, stop, [&] { return !held_; });
        if (stop.stop_requested())
            throw platform::concurrent::CancelledError{};
        ++finished_;
        if (results_.empty())
            return core::apps::AppsFailed{core::apps::AppsProblem::CONNECTION};
        core::apps::AppsLoad result = results_.front();
        results_.pop_front();
        if (const auto* loaded = std::get_if<core::apps::AppsLoaded>(&result))
            cached_ = std::make_shared<const std::vector<core::apps::MorvaneApp>>(loaded->apps);
        return result;
    }

    bool offered() const override { return offered_; }

    // Before the first reader: a build that names no server for the list.
    void setOffered(bool offered) { offered_ = offered; }
    void setCached(std::vector<core::apps::MorvaneApp> apps) {
        std::lock_guard lock(mutex_);
        cached_ = std::make_shared<const std::vector<core::apps::MorvaneApp>>(std::move(apps));
    }
    void answer(core::apps::AppsLoad result) {
        std::lock_guard lock(mutex_);
        results_.push_back(std::move(result));
    }
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // While held, icon downloads wait.
    void holdIcons(bool held) {
        {
            std::lock_guard lock(mutex_);
            iconsHeld_ = held;
        }
        changed_.notify_all();
    }
    void setIcon(const std::string& url, std::vector<std::uint8_t> bytes) {
        std::lock_guard lock(mutex_);
        icons_[url] = std::move(bytes);
    }
    int loads() const {
        std::lock_guard lock(mutex_);
        return loads_;
    }
    int finishedLoads() const {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::vector<std::string> iconRequests() const {
        std::lock_guard lock(mutex_);
        return iconRequests_;
    }

  private:
    bool offered_ = true;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    core::apps::AppList cached_;
    std::deque<core::apps::AppsLoad> results_;
    std::map<std::string, std::vector<std::uint8_t>> icons_;
    std::vector<std::string> iconRequests_;
    bool held_ = false;
    bool iconsHeld_ = false;
    int loads_ = 0;
    int finished_ = 0;
};

// App actions as a test sets them, counting what is asked.
class FakeAppActions final : public core::apps::AppActions {
  public:
    std::string id = "com.morvane.orveltide";
    std::int32_t versionCode = 10;
    bool downloads = false;
    std::optional<core::apps::AppRelease> track;
    std::set<std::string> installed;
    bool opens = true;
    bool linksOpen = true;

    mutable int versionCodeReads = 0;
    std::vector<std::string> installedQueries;
    std::vector<std::string> openedApps;
    std::vector<std::string> openedLinks;

    bool canDownload() const override { return downloads; }
    std::string ownId() const override { return id; }
    std::int32_t ownVersionCode() const override {
        ++versionCodeReads;
        return versionCode;
    }
    std::optional<core::apps::AppRelease> updatedBy() const override { return track; }
    bool isInstalled(const std::string& app) override {
        installedQueries.push_back(app);
        return installed.contains(app);
    }
    bool open(const std::string& app) override {
        openedApps.push_back(app);
        return opens;
    }
    bool openLink(const std::string& url) override {
        openedLinks.push_back(url);
        return linksOpen;
    }
};

// The IO pool, counting the tasks that have run to their end: once a load's task has, its result is on its way to
// the main dispatcher, so pumping it then delivers the result.
class CountingDispatcher final : public platform::concurrent::Dispatcher {
  public:
    void post(platform::concurrent::Runnable task) override {
        ++*posted_;
        inner_->post([task = std::move(task), finished = finished_] {
            platform::concurrent::Runnable run = task;
            run();
            ++*finished;
        });
    }
    void postAt(std::int64_t atMs, platform::concurrent::Runnable task) override {
        inner_->postAt(atMs, std::move(task));
    }
    const platform::concurrent::Clock& clock() const override { return inner_->clock(); }
    bool isCurrent() const override { return inner_->isCurrent(); }
    const std::string& name() const override { return inner_->name(); }

    int finished() const { return *finished_; }
    int posted() const { return *posted_; }

  private:
    platform::concurrent::DispatcherPtr inner_ = platform::concurrent::Dispatchers::io();
    std::shared_ptr<std::atomic<int>> finished_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> posted_ = std::make_shared<std::atomic<int>>(0);
};

// Runs the main dispatcher until `done` holds (work on the IO pool answers meanwhile); fails the test on a hang.
inline void pumpUntil(platform::concurrent::MainDispatcher& main, const std::function<bool()>& done) {
    if (!orv::testing::pumpUntil(main, done))
        ADD_FAILURE() << "Hung waiting";
}

}  // namespace orv::feature::apps::testing
