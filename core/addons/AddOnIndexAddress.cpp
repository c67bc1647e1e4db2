/*
 * Builds the index address from the host set at build time; a blank host, even one of spaces
 * alone, gives an empty text.
 */
#include "core/addons/AddOnIndexAddress.hpp"

#include "platform/text/Trim.hpp"

#ifndef ORVELTIDE_MAKER_HOST
#define ORVELTIDE_MAKER_HOST ""
#endif

namespace orv::core::addons {

std::string_view makerHost() {
    return ORVELTIDE_MAKER_HOST;
}

std::string addOnIndexAddress(std::string_view host) {
    if (platform::text::isBlank(host))
        return {};
    return "https://" + std::string(host) + "/app/data/orveltide/addons.json";
}

}  // namespace orv::core::addons
