#pragma once

#include "core/addons/AddOnProblem.hpp"
#include "platform/errors/ProblemError.hpp"

namespace orv::core::addons {

// A failure of the add-on machinery: the problem code the screens show, a plain English sentence for the log
// (what()), and the failure that led to it, when there was one.
using AddOnException = platform::errors::ProblemError<AddOnProblem>;

}  // namespace orv::core::addons
