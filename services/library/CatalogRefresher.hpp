#pragma once

#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "platform/concurrent/Dispatcher.hpp"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace orv::services::library {

// The one way the catalog is brought in step with the music sources: runs the seeder, one run at a time, and
// reports each run in the catalog log. After a rebuild the allocator is asked to give back what it freed (a rebuild
// holds every game and track for a moment): at once, and again SETTLED_MS later on `later` (when given), once the
// catalog's readers (the window's lists among them) have taken the new catalog and dropped the old one.
// Thread affinity: any thread; refresh blocks on file and database work.
class CatalogRefresher {
  public:
    // How long after a rebuild the freed memory is given back a second time.
    static constexpr std::int64_t SETTLED_MS = 10'000;

    // `giveBack` hands freed memory back to the system (the allocator's trim when empty).
    CatalogRefresher(std::shared_ptr<core::catalogdata::CatalogSeeder> seeder,
                     std::shared_ptr<core::catalog::CatalogLog> log,
                     platform::concurrent::DispatcherPtr later = nullptr, std::function<void()> giveBack = {});

    // Waits for a running refresh, then seeds when needed. Logs "Catalog seeded: <games> games, <tracks> tracks
    // in <ms> ms" after a rebuild and "Catalog: <warning>" for each warning; a failure is logged as
    // "Catalog seeding failed" and not thrown. A stop request, while waiting or seeding, throws CancelledError.
    void refresh(std::stop_token stop = {});

  private:
    const std::shared_ptr<core::catalogdata::CatalogSeeder> seeder_;
    const std::shared_ptr<core::catalog::CatalogLog> log_;
    const platform::concurrent::DispatcherPtr later_;
    const std::function<void()> giveBack_;
    std::mutex mutex_;
    std::condition_variable_any idle_;
    bool running_ = false;
};

}  // namespace orv::services::library
