#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace orv::platform::concurrent {

// Where failures go that no caller can receive: a failed job of a supervisor scope, a throwing flow collector,
// a throwing task on a dispatcher. The app installs its log here at start; the default writes to stderr.
// Cancellations never arrive here. Thread affinity: any thread; the handler must be thread-safe.
using UncaughtErrorHandler = std::function<void(std::string_view where, std::exception_ptr error)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Reports the exception currently being handled (call it from inside a catch block only).
// Cancellations are ignored.
void reportUncaught(std::string_view where, std::exception_ptr error);

// A readable sentence for an exception pointer: the message of a std::exception, else a fixed text.
std::string describeError(std::exception_ptr error);

}  // namespace orv::platform::concurrent
