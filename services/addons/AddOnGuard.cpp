#include "services/addons/AddOnGuard.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace orv::services::addons {

std::string messageOf(const std::exception& failure) {
    const std::string_view message = failure.what();
    return message.empty() ? "null" : std::string(message);
}

std::string failureText(const std::exception& failure) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeid(failure).name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 && demangled ? demangled.get() : typeid(failure).name();
    const std::string_view message = failure.what();
    if (!message.empty())
        text += ": " + std::string(message);
    return text;
}

void damaged(const std::string& message) {
    throw core::addons::AddOnException(core::addons::AddOnProblem::DAMAGED, message);
}

}  // namespace orv::services::addons
