#pragma once

#include "platform/http/HttpClient.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace orv::services::pictures {

// Fetches one title picture: a GET of the address that is accepted only as status 200 with a body of at most
// MAX_BYTES that starts with the PNG signature. Every other outcome, a failed transfer included, is none and is
// not logged. Thread affinity: any thread; blocking network work for the IO pool.
class PictureDownloader {
  public:
    static constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Largest picture accepted; the client stops reading a body once it passes this.
    static constexpr std::uint64_t MAX_BYTES = 1024 * 1024;

    explicit PictureDownloader(std::shared_ptr<platform::http::HttpClient> client);

    // The picture's bytes, or none. A stop passes as CancelledError.
    std::optional<std::vector<std::uint8_t>> png(const std::string& address, std::stop_token stop = {});

  private:
    const std::shared_ptr<platform::http::HttpClient> client_;
};

}  // namespace orv::services::pictures
