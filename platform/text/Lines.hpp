#pragma once

#include <string_view>

#include "platform/text/Trim.hpp"

namespace orv::platform::text {

// Calls fn(std::string_view line) for every line of the text, trimmed of white space (see Trim.hpp). A line
// ends at LF, CR or CR LF; the text after the last line end is one more line (empty when the text ends with
// one). Linear in the text's length.
template <typename Fn>
void forEachTrimmedLine(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            fn(trim(text.substr(start)));
            return;
        }
        fn(trim(text.substr(start, end - start)));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
}

}  // namespace orv::platform::text
