#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orv::linux {

// Reads one environment variable: its value, or none when it is not set. Tests pass a table of their own.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process's own environment (getenv). Safe from any thread as long as nobody calls setenv.
EnvironmentLookup systemEnvironment();

}  // namespace orv::linux
