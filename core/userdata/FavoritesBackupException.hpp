#pragma once

#include "core/userdata/BackupProblem.hpp"
#include "platform/errors/ProblemError.hpp"

namespace orv::core::userdata {

// A refused favorites backup, or a failure of the file side that the user must be told about.
using FavoritesBackupException = platform::errors::ProblemError<BackupProblem>;

}  // namespace orv::core::userdata
