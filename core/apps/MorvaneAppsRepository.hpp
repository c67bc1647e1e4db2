#pragma once

#include "core/apps/AppsLoad.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orv::core::apps {

using AppList = std::shared_ptr<const std::vector<MorvaneApp>>;

// The maker's apps list and the apps' icons. Failures come back as values; only a stop passes through, as
// platform::concurrent::CancelledError. Blocking: call load and icon on the IO pool.
// Thread affinity: any thread; loads and icon downloads may run at once.
class MorvaneAppsRepository {
  public:
    virtual ~MorvaneAppsRepository() = default;

    // The list of the last load of this process that succeeded, or none. Never waits.
    virtual AppList cached() const = 0;
    // The apps' icon at `url`: its bytes, or none for any answer but a non-empty 2xx and for any failure.
    virtual std::optional<std::vector<std::uint8_t>> icon(const std::string& url, std::stop_token stop) = 0;
    // Asks the server for the list, every time.
    virtual AppsLoad load(std::stop_token stop) = 0;
    // False when this build names no server for the list: no load can ever succeed, so the screens offer none.
    // Fixed for the object's life.
    virtual bool offered() const = 0;
};

}  // namespace orv::core::apps
