#pragma once

#include "core/userdata/PlaylistProblem.hpp"
#include "platform/errors/ProblemError.hpp"

namespace orv::core::userdata {

// A refused playlist file.
using PlaylistFileException = platform::errors::ProblemError<PlaylistProblem>;

}  // namespace orv::core::userdata
