#pragma once

#include "core/addons/AddOnException.hpp"

#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace orv::services::addons {

// How the add-on installer turns failures into problems. An ordinary failure is any std::exception but
// std::bad_alloc; a cancellation (platform::concurrent::CancelledError, no std::exception) always passes.

// The failure's message, or "null" when it has none.
std::string messageOf(const std::exception& failure);
// The failure as the log shows it: its type's name, then ": " and its message when it has one.
std::string failureText(const std::exception& failure);
// Throws AddOnException(DAMAGED, message) without a cause.
[[noreturn]] void damaged(const std::string& message);

// Runs a storage step: an AddOnException passes unchanged, any other ordinary failure becomes
// AddOnException(problem, "Storage: <message>") with that failure as its cause.
template <typename Step>
auto guard(core::addons::AddOnProblem problem, Step&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const core::addons::AddOnException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        throw core::addons::AddOnException(problem, "Storage: " + messageOf(failure), std::current_exception());
    }
}

}  // namespace orv::services::addons
