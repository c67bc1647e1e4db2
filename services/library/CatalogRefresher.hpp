#pragma once

#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>

namespace orv::services::library {

// The one way the catalog is brought in step with the music sources: runs the seeder, one run at a time, and
// reports each run in the catalog log. Thread affinity: any thread; refresh blocks on file and database work.
class CatalogRefresher {
  public:
    CatalogRefresher(std::shared_ptr<core::catalogdata::CatalogSeeder> seeder,
                     std::shared_ptr<core::catalog::CatalogLog> log);

    // Waits for a running refresh, then seeds when needed. Logs "Catalog seeded: <games> games, <tracks> tracks
    // in <ms> ms" after a rebuild and "Catalog: <warning>" for each warning; a failure is logged as
    // "Catalog seeding failed" and not thrown. A stop request, while waiting or seeding, throws CancelledError.
    void refresh(std::stop_token stop = {});

  private:
    const std::shared_ptr<core::catalogdata::CatalogSeeder> seeder_;
    const std::shared_ptr<core::catalog::CatalogLog> log_;
    std::mutex mutex_;
    std::condition_variable_any idle_;
    bool running_ = false;
};

}  // namespace orv::services::library
