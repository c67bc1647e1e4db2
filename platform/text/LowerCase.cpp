#include "platform/text/LowerCase.hpp"

#include "platform/text/Utf16.hpp"

#include <unicode/ustring.h>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace orv::platform::text {

std::string lowercase(std::string_view text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return out;
    }
    const std::u16string source = toUtf16(text);
    // ICU counts in int32_t; a lower-case mapping grows a text at most threefold.
    if (source.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 3)) {
        throw std::invalid_argument("Text too long to change its case");
    }
    const auto sourceLength = static_cast<std::int32_t>(source.size());
    std::u16string lowered(source.size(), u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t length = u_strToLower(lowered.data(), static_cast<std::int32_t>(lowered.size()),
                                                 source.data(), sourceLength, "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            lowered.assign(static_cast<std::size_t>(length), u'\0');
            continue;
        }
        if (U_FAILURE(status)) {
            throw std::runtime_error(std::string("Could not change the case of a text: ") + u_errorName(status));
        }
        lowered.resize(static_cast<std::size_t>(length));
        return fromUtf16(lowered);
    }
    throw std::runtime_error("Could not change the case of a text: the result kept growing");
}

}  // namespace orv::platform::text
