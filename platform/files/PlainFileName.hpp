#pragma once

#include <string_view>

namespace orv::platform::files {

// True when `name` can only ever mean one entry inside a given folder: not empty, not "." or "..", no "/",
// well-formed UTF-8, and no control character (U+0000..U+001F, U+007F..U+009F). Names that come from outside
// (archives, manifests, playlists, pickers) are checked with this before they are joined to a folder.
bool isPlainFileName(std::string_view name);

}  // namespace orv::platform::files
