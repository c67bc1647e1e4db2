// PictureDownloader holds only its client: there are no states or transitions.
#include "services/pictures/PictureDownloader.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace orv::services::pictures {

PictureDownloader::PictureDownloader(std::shared_ptr<platform::http::HttpClient> client) : client_(std::move(client)) {}

std::optional<std::vector<std::uint8_t>> PictureDownloader::png(const std::string& address, std::stop_token stop) {
    platform::http::HttpResponse response;
    try {
        response = client_->get({.url = address, .maxBodyBytes = MAX_BYTES}, stop);
    } catch (const std::exception&) {
        // No connection, a timeout, a refused address or a body past the cap: no picture. A cancellation is no
        // std::exception and passes on.
        return std::nullopt;
    }
    const auto& body = response.body;
    if (response.head.status != 200 || body.size() < PNG_SIGNATURE.size() || body.size() > MAX_BYTES ||
        !std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), body.begin()))
        return std::nullopt;
    return std::move(response.body);
}

}  // namespace orv::services::pictures
