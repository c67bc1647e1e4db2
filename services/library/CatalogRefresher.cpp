// States: idle (running_ false) and running (one refresh seeding, later ones waiting on idle_). A refresh
// enters running when it takes the turn and always leaves it again on its way out, whether the seeding ended,
// failed or was cancelled; a refresh stopped while it waits never enters running.
#include "services/library/CatalogRefresher.hpp"

#include "platform/concurrent/CancelledError.hpp"

#include <malloc.h>

#include <exception>
#include <string>
#include <utility>

namespace orv::services::library {

namespace {

// Gives the turn back on every way out of a run.
class Turn {
  public:
    Turn(std::mutex& mutex, std::condition_variable_any& idle, bool& running)
        : mutex_(mutex), idle_(idle), running_(running) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() {
        {
            const std::lock_guard lock(mutex_);
            running_ = false;
        }
        idle_.notify_one();
    }

  private:
    std::mutex& mutex_;
    std::condition_variable_any& idle_;
    bool& running_;
};

}  // namespace

CatalogRefresher::CatalogRefresher(std::shared_ptr<core::catalogdata::CatalogSeeder> seeder,
                                   std::shared_ptr<core::catalog::CatalogLog> log,
                                   platform::concurrent::DispatcherPtr later, std::function<void()> giveBack)
    : seeder_(std::move(seeder)),
      log_(std::move(log)),
      later_(std::move(later)),
      giveBack_(giveBack ? std::move(giveBack) : [] { ::malloc_trim(0); }) {}

void CatalogRefresher::refresh(std::stop_token stop) {
    {
        std::unique_lock lock(mutex_);
        if (!idle_.wait(lock, stop, [this] { return !running_; }))
            throw platform::concurrent::CancelledError{};
        running_ = true;
    }
    const Turn turn(mutex_, idle_, running_);
    try {
        const core::catalog::SeedResult result = seeder_->seedIfNeeded(stop);
        if (result.seeded) {
            // A rebuild holds every game and track of the catalog for a moment; the allocator keeps what it freed
            // in its arenas (one per thread that worked) unless asked to give it back. The catalog's readers then
            // query the new catalog and drop the lists of the old one, on threads of their own, after this returns.
            giveBack_();
            if (later_)
                later_->postDelayed(SETTLED_MS, giveBack_);
            log_->info("Catalog seeded: " + std::to_string(result.gameCount) + " games, " +
                       std::to_string(result.trackCount) + " tracks in " + std::to_string(result.elapsedMs) + " ms");
        }
        for (const auto& warning : result.warnings)
            log_->warn("Catalog: " + warning);
    } catch (const std::exception& error) {
        // A cancellation is no std::exception and reaches the caller.
        log_->error("Catalog seeding failed", error);
    }
}

}  // namespace orv::services::library
