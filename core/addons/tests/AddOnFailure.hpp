/*
 * Turns an AddOnException into a plain value, so that a test compares problem, message and cause
 * in one expectation.
 */
#pragma once

#include "core/addons/AddOnException.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv::core::addons {

// How an add-on operation failed, or none when it did not.
struct AddOnFailure {
    AddOnProblem problem;
    std::string message;
    // Records only that a cause exists; a test that needs its type must catch the exception
    // itself.
    bool hasCause;

    bool operator==(const AddOnFailure&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AddOnFailure& failure) {
    return out << failure.problem << " \"" << failure.message << "\"" << (failure.hasCause ? " with a cause" : "");
}

template <class Operation>
std::optional<AddOnFailure> failureOf(Operation&& operation) {
    // Exceptions of other types pass through to the caller.
    try {
        operation();
    } catch (const AddOnException& failure) {
        return AddOnFailure{failure.problem(), failure.what(), failure.cause() != nullptr};
    }
    return std::nullopt;
}

}  // namespace orv::core::addons
