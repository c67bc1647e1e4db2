#pragma once

#include <exception>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string_view>

#include "platform/log/Log.hpp"

namespace orv::platform::log {

// A log of one line per call on a stream (standard output unless told),
//   "Orveltide: <message>", "Orveltide warning: <message>",
//   "Orveltide error: <message>: <error type>[: <error message>]".
// Carriage returns and line feeds inside the texts are written as \r and \n, so one call stays one line.
// Thread affinity: any thread; lines from several threads come out whole, in no defined order.
class StreamLog final : public Log {
  public:
    explicit StreamLog(std::ostream& out = std::cout) : out_(out) {}

    void info(std::string_view message) override;
    void warn(std::string_view message) override;
    void error(std::string_view message, const std::exception& error) override;

  private:
    void writeLine(std::string_view prefix, std::string_view message, const std::exception* error);

    std::ostream& out_;
    std::mutex mutex_;
};

}  // namespace orv::platform::log
