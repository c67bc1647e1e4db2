#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "core/database/Database.hpp"
#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"
#include "platform/concurrent/detail/Mailbox.hpp"

namespace orv::core::database {

namespace detail {

// One collection of an observed query. States: IDLE (no run pending), RUNNING (a run is posted or running on
// the IO pool; a change meanwhile sets `dirty` so the run repeats once more), STOPPED (unsubscribed, or the
// query failed: the failure goes to reportUncaught, since a flow has no error channel). The observer is
// registered before the first run, so no commit between registration and the first SELECT is missed.
template <typename T>
class ObservedRun : public std::enable_shared_from_this<ObservedRun<T>> {
  public:
    ObservedRun(std::shared_ptr<Database> database, std::function<T(Connection&)> query,
                std::shared_ptr<platform::concurrent::detail::Mailbox<T>> mailbox)
        : database_(std::move(database)), query_(std::move(query)), mailbox_(std::move(mailbox)) {}

    void start(TableSet tables) {
        std::weak_ptr<ObservedRun> weak = this->shared_from_this();
        auto observer = database_->observe(std::move(tables), [weak] {
            if (auto self = weak.lock())
                self->request();
        });
        {
            std::lock_guard lock(mutex_);
            observer_ = std::move(observer);
        }
        request();
    }

    void stop() {
        std::unique_ptr<Database::Observer> observer;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            observer = std::move(observer_);
        }
        observer.reset();
        mailbox_->close();
    }

  private:
    void request() {
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            if (running_) {
                dirty_ = true;
                return;
            }
            running_ = true;
        }
        database_->io()->post([self = this->shared_from_this()] { self->runLoop(); });
    }

    void runLoop() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                dirty_ = false;
                if (stopped_) {
                    running_ = false;
                    return;
                }
            }
            try {
                mailbox_->push(database_->read(query_));
            } catch (const std::exception&) {
                platform::concurrent::reportUncaught("An observed database query", std::current_exception());
                stop();
                return;
            }
            std::lock_guard lock(mutex_);
            if (!dirty_ || stopped_) {
                running_ = false;
                return;
            }
        }
    }

    std::shared_ptr<Database> database_;
    std::function<T(Connection&)> query_;
    std::shared_ptr<platform::concurrent::detail::Mailbox<T>> mailbox_;
    std::mutex mutex_;  // guards running_, dirty_, stopped_, observer_
    bool running_ = false;
    bool dirty_ = false;
    bool stopped_ = false;
    std::unique_ptr<Database::Observer> observer_;
};

template <typename T>
class ObservedQuerySource final : public platform::concurrent::detail::FlowSource<T> {
  public:
    ObservedQuerySource(std::shared_ptr<Database> database, TableSet tables, std::function<T(Connection&)> query)
        : database_(std::move(database)), tables_(std::move(tables)), query_(std::move(query)) {}

    platform::concurrent::Subscription subscribe(platform::concurrent::DispatcherPtr dispatcher,
                                                 platform::concurrent::Collector<T> collector) override {
        // One waiting value: a collector that falls behind gets the newest result, never an older one.
        auto mailbox = std::make_shared<platform::concurrent::detail::Mailbox<T>>(
            std::move(dispatcher), std::move(collector), 1, platform::concurrent::detail::Overflow::DROP_OLDEST);
        auto run = std::make_shared<ObservedRun<T>>(database_, query_, mailbox);
        run->start(tables_);
        return platform::concurrent::Subscription([run] { run->stop(); });
    }

  private:
    std::shared_ptr<Database> database_;
    TableSet tables_;
    std::function<T(Connection&)> query_;
};

}  // namespace detail

// A cold flow that runs `query` (as a read, on the database's IO pool) when collected, emits its result, and runs
// and emits again after every commit that touched one of `tables`. It ends only when the collector unsubscribes.
template <typename T>
platform::concurrent::Flow<T> observedQuery(std::shared_ptr<Database> database, TableSet tables,
                                            std::function<T(Connection&)> query) {
    return platform::concurrent::Flow<T>(
        std::make_shared<detail::ObservedQuerySource<T>>(std::move(database), std::move(tables), std::move(query)));
}

}  // namespace orv::core::database
