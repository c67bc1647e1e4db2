#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace orv::platform::errors {

// A failure the user must be told about: the problem value the screen words, an English sentence for the log
// (what()), and the failure underneath, when there was one. Each problem enum makes its own exception type, so
// a handler catches one family only.
template <typename Problem>
class ProblemError : public std::runtime_error {
  public:
    ProblemError(Problem problem, const std::string& message, std::exception_ptr cause = nullptr)
        : std::runtime_error(message), problem_(problem), cause_(std::move(cause)) {}

    Problem problem() const { return problem_; }
    // Null when there is no cause.
    const std::exception_ptr& cause() const { return cause_; }

  private:
    Problem problem_;
    std::exception_ptr cause_;
};

}  // namespace orv::platform::errors
