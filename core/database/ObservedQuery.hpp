#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/database/Database.hpp"
#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::core::database {

namespace detail {

// One collection of an observed query. States: IDLE (no run pending), RUNNING (a run is posted or running on
// the IO pool; a change meanwhile sets `dirty` so the run repeats once more), STOPPED (unsubscribed). The observer is
// registered before the first run, so no commit between registration and the first SELECT is missed.
// A run that fails (the file locked by another program, unreadable, the disk full) emits nothing and leaves the run
// FAILING: the first failure of a streak goes to reportUncaught (a flow has no error channel), the database counts
// the query among its failing ones, and a retry is posted to the IO pool after a delay that doubles with each failure
// up to the longest; a commit to the tables retries at once. The first run that reads again ends the streak.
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
        bool wasFailing = false;
        {
            std::lock_guard lock(mutex_);
            if (stopped_)
                return;
            stopped_ = true;
            observer = std::move(observer_);
            wasFailing = std::exchange(failing_, false);
        }
        observer.reset();
        if (wasFailing)
            database_->countFailingQuery(-1);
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
            std::optional<T> result;
            try {
                result.emplace(database_->read(query_));
            } catch (const std::exception&) {
                failed(std::current_exception());
                return;
            }
            bool readAgain = false;
            {
                std::lock_guard lock(mutex_);
                readAgain = std::exchange(failing_, false);
                retryDelayMs_ = 0;
            }
            if (readAgain)
                database_->countFailingQuery(-1);
            mailbox_->push(std::move(*result));
            std::lock_guard lock(mutex_);
            if (!dirty_ || stopped_) {
                running_ = false;
                return;
            }
        }
    }

    void failed(std::exception_ptr error) {
        const DatabaseOptions& options = database_->options();
        bool first = false;
        int64_t delayMs = 0;
        {
            std::lock_guard lock(mutex_);
            running_ = false;
            if (stopped_)
                return;
            first = !std::exchange(failing_, true);
            retryDelayMs_ =
                retryDelayMs_ == 0 ? options.retryFirstMs : std::min(retryDelayMs_ * 2, options.retryLongestMs);
            // A commit to the tables during the failed run says the file can be written again: retry at once.
            delayMs = std::exchange(dirty_, false) ? 0 : retryDelayMs_;
        }
        if (first) {
            database_->countFailingQuery(1);
            platform::concurrent::reportUncaught("An observed database query (it is tried again)", error);
        }
        std::weak_ptr<ObservedRun> weak = this->shared_from_this();
        database_->io()->postDelayed(delayMs, [weak] {
            if (auto self = weak.lock())
                self->request();
        });
    }

    std::shared_ptr<Database> database_;
    std::function<T(Connection&)> query_;
    std::shared_ptr<platform::concurrent::detail::Mailbox<T>> mailbox_;
    std::mutex mutex_;  // guards running_, dirty_, stopped_, failing_, retryDelayMs_, observer_
    bool running_ = false;
    bool dirty_ = false;
    bool stopped_ = false;
    bool failing_ = false;
    int64_t retryDelayMs_ = 0;  // the delay before the last retry; 0 while the query reads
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
// and emits again after every commit that touched one of `tables`. It ends only when the collector unsubscribes; a
// run that fails emits nothing and is tried again later (see ObservedRun), counted meanwhile by the database's
// failingQueries().
template <typename T>
platform::concurrent::Flow<T> observedQuery(std::shared_ptr<Database> database, TableSet tables,
                                            std::function<T(Connection&)> query) {
    return platform::concurrent::Flow<T>(
        std::make_shared<detail::ObservedQuerySource<T>>(std::move(database), std::move(tables), std::move(query)));
}

}  // namespace orv::core::database
