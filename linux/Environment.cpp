#include "linux/Environment.hpp"

#include <cstdlib>

namespace orv::linux {

EnvironmentLookup systemEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (value == nullptr)
            return std::nullopt;
        return std::string(value);
    };
}

}  // namespace orv::linux
