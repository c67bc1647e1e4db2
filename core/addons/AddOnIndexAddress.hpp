#pragma once

#include <string>
#include <string_view>

namespace orv::core::addons {

// The host of the maker's web server as the build names it (the build setting ORVELTIDE_MAKER_HOST); empty by
// default, since no server of ours exists yet.
std::string_view makerHost();

// The address of the add-on index on the maker's server, "https://<host>/app/data/orveltide/addons.json", or an
// empty text for an empty host, which AddOnDownloader::index answers with "No address for add-ons in this build"
// without sending anything.
std::string addOnIndexAddress(std::string_view host = makerHost());

}  // namespace orv::core::addons
