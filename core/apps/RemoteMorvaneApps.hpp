#pragma once

#include "core/apps/MorvaneAppsRepository.hpp"
#include "platform/http/HttpClient.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::core::apps {

// The apps list from the maker's server over the one HTTP client. A load asks the server every time:
//   empty address                               CONNECTION (nothing is sent)
//   no connection, a timeout, a body cut short  CONNECTION
//   a status outside 200 to 299                 SERVER (the body is not read)
//   a body over MAX_LIST_BYTES                  SERVER
//   a body that is no apps list                 SERVER
// A successful load replaces `cached` in one atomic store; a failed one leaves it.
// Thread affinity: any thread; no lock.
class RemoteMorvaneApps final : public MorvaneAppsRepository {
  public:
    static constexpr std::uint64_t MAX_LIST_BYTES = 1024 * 1024;
    static constexpr std::uint64_t MAX_ICON_BYTES = 512 * 1024;

    // `domain`: the maker's web domain, whose http links pass as https.
    RemoteMorvaneApps(std::shared_ptr<platform::http::HttpClient> client, std::string address, std::string domain);

    AppList cached() const override { return cached_.load(); }
    std::optional<std::vector<std::uint8_t>> icon(const std::string& url, std::stop_token stop) override;
    AppsLoad load(std::stop_token stop) override;
    // True with a non-empty address.
    bool offered() const override { return !address_.empty(); }

  private:
    std::shared_ptr<platform::http::HttpClient> client_;
    std::string address_;
    std::string domain_;
    std::atomic<AppList> cached_;
};

}  // namespace orv::core::apps
