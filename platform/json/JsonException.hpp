#pragma once

#include <stdexcept>
#include <string>

namespace orv::platform::json {

// Every failure of the JSON reader: malformed or oversized text (parseJson) and a value that does not fit
// what a record reader asks for (JsonObjectView, JsonArrayView). The message is a plain English sentence
// that names where the problem is, either "line L, column C" in the text or a path such as
// $.games[0].title; callers put their own prefix in front of it.
// It is an invalid-argument failure: the text handed in is what is wrong.
class JsonException : public std::invalid_argument {
  public:
    explicit JsonException(const std::string& message) : std::invalid_argument(message) {}
};

}  // namespace orv::platform::json
