#pragma once

#include "platform/log/StreamLog.hpp"

namespace orv::linux {

// The log the container writes when it is given none: one line per call on standard output.
using LinuxLog = platform::log::StreamLog;

}  // namespace orv::linux
