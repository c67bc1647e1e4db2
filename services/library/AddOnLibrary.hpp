#pragma once

#include "services/library/InstalledAddOn.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv::services::library {

// The read side of pack storage, as the music library and the artwork loader use it. Blocking calls for the
// IO pool; implementations refuse ids that fail AddOnFiles::isId and paths that fail AddOnFiles::isSafePath
// before touching anything. Failures are exceptions.
class AddOnLibrary {
  public:
    virtual ~AddOnLibrary() = default;

    // Every pack folder whose name is a valid id and whose addon.json parses and names that id, by id.
    virtual std::vector<InstalledAddOn> installed() = 0;
    // The names of the plain files directly inside one folder of a pack ("nsf", "artwork"), names starting
    // with "." left out, in ascending order; empty when the folder does not exist.
    virtual std::vector<std::string> list(std::string_view id, std::string_view folder) = 0;
    // All bytes of one file of a pack; fails when it does not exist or cannot be read.
    virtual std::vector<std::uint8_t> read(std::string_view id, std::string_view path) = 0;
    // A text that changes whenever the set of installed packs or one of their versions changes:
    // "<id>:<version>" per pack in id order, joined by ";" (empty for no packs).
    virtual std::string version();
};

}  // namespace orv::services::library
