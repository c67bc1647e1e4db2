#pragma once

#include "testing/RecordingLog.hpp"

namespace orv::services::library::testing {

using orv::testing::RecordingLog;

}  // namespace orv::services::library::testing
