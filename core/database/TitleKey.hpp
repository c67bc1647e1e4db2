#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::core::database {

// The order key catalog.db keeps beside a game's or a track's title: the title folded as every list sorts titles
// (SearchText::fold), written as UTF-16 code units, most significant byte first. SQLite compares such blobs byte by
// byte, which is the UTF-16 order the lists compare folded titles in, so an index over the keys gives the lists'
// order of the stored titles. A title without letters or digits gives the empty key (not NULL).
std::string titleKeyOf(std::string_view title);
std::optional<std::string> titleKeyOf(const std::optional<std::string>& title);

}  // namespace orv::core::database
