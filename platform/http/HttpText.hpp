#pragma once

#include "platform/http/HttpResponse.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace orv::platform::http {

// The charset parameter of a Content-Type value ("text/json; charset=ISO-8859-1" -> "ISO-8859-1"), quotes
// removed; none when it has none.
std::optional<std::string> charsetOf(std::string_view contentType);

// The body as UTF-8 text, decoded from the charset its Content-Type declares (UTF-8 when it declares none); bytes
// that are not valid in that charset become U+FFFD. Throws std::invalid_argument "Unknown charset <name>" for a
// charset ICU does not know.
std::string bodyText(const HttpResponse& response);

}  // namespace orv::platform::http
