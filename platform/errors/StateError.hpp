#pragma once

#include <stdexcept>
#include <string>

namespace orv::platform::errors {

// An operation was called in a state that does not allow it (an object already closed, a digest already taken).
// A caller's bad argument is std::invalid_argument instead.
class StateError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

}  // namespace orv::platform::errors
