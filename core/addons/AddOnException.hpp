#pragma once

#include "core/addons/AddOnProblem.hpp"

#include <exception>
#include <stdexcept>
#include <string>

namespace orv::core::addons {

// A failure of the add-on machinery: the problem code the screens show, a plain English sentence for the log
// (what()), and the failure that led to it, when there was one.
class AddOnException : public std::runtime_error {
  public:
    AddOnException(AddOnProblem problem, const std::string& message, std::exception_ptr cause = nullptr)
        : std::runtime_error(message), problem_(problem), cause_(std::move(cause)) {}

    AddOnProblem problem() const { return problem_; }
    // Null when there is no cause.
    const std::exception_ptr& cause() const { return cause_; }

  private:
    AddOnProblem problem_;
    std::exception_ptr cause_;
};

}  // namespace orv::core::addons
