#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::services::library {

// The title pictures fetched for games, one PNG per name of the form [A-Za-z0-9][A-Za-z0-9_-]{0,99}\.png.
// Blocking calls for the IO pool; failures are exceptions.
class FetchedPictures {
  public:
    virtual ~FetchedPictures() = default;

    // The names of the stored pictures.
    virtual std::vector<std::string> list() = 0;
    // The picture's bytes, or none when there is none.
    virtual std::optional<std::vector<std::uint8_t>> read(std::string_view name) = 0;
    virtual void remove(std::string_view name) = 0;
    // Changes whenever a picture is added, removed or changes size.
    virtual std::string version() = 0;
    // Stores the picture under `name`, replacing an earlier one; fails for a name that is not a picture's name.
    virtual void write(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace orv::services::library
