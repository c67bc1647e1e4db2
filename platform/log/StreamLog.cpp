// StreamLog keeps no state but the stream it writes to; mutex_ only keeps each line whole.

#include "platform/log/StreamLog.hpp"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace orv::platform::log {

namespace {

void appendEscaped(std::string& line, std::string_view text) {
    for (const char c : text) {
        if (c == '\n')
            line += "\\n";
        else if (c == '\r')
            line += "\\r";
        else
            line += c;
    }
}

// The error's class as C++ spells it, e.g. "orv::platform::files::IoError".
std::string typeNameOf(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(mangled);
}

}  // namespace

void StreamLog::info(std::string_view message) {
    writeLine("Orveltide: ", message, nullptr);
}

void StreamLog::warn(std::string_view message) {
    writeLine("Orveltide warning: ", message, nullptr);
}

void StreamLog::error(std::string_view message, const std::exception& error) {
    writeLine("Orveltide error: ", message, &error);
}

void StreamLog::writeLine(std::string_view prefix, std::string_view message, const std::exception* error) {
    std::string line(prefix);
    appendEscaped(line, message);
    if (error != nullptr) {
        line += ": ";
        line += typeNameOf(*error);
        const std::string_view what = error->what();
        if (!what.empty()) {
            line += ": ";
            appendEscaped(line, what);
        }
    }
    line += '\n';
    std::lock_guard lock(mutex_);
    out_ << line << std::flush;
}

}  // namespace orv::platform::log
