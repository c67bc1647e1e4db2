#pragma once

#include <stdexcept>

namespace orv::ui::resources {

// A resource that cannot be resolved: no item for the environment, a missing or short file, an entry that
// does not decode, a placeholder without its argument. The lookups catch it, log it and show a fallback.
class ResourceError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace orv::ui::resources
