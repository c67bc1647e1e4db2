#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orv::design::component {

// Where the artwork cache gets a picture's bytes: by artwork key (a catalog artwork location, or an icon
// address), the encoded file (PNG, JPEG or WebP), or none when there is no picture for the key. It may also
// throw; callers treat a failure like none. Blocking: call it off the main thread. Thread affinity: any
// thread; implementations accept concurrent calls.
class ArtworkLoader {
  public:
    virtual ~ArtworkLoader() = default;

    virtual std::optional<std::vector<std::uint8_t>> load(const std::string& key) = 0;
};

}  // namespace orv::design::component
