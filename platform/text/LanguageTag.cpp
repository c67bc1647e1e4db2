#include "platform/text/LanguageTag.hpp"

#include <algorithm>

#include "platform/text/LowerCase.hpp"
#include "platform/text/Trim.hpp"

namespace orv::platform::text {

std::vector<std::string> languageTagSubtags(std::string_view tag) {
    std::string lower = lowercase(trim(tag));
    std::replace(lower.begin(), lower.end(), '_', '-');
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= lower.size()) {
        const std::size_t end = std::min(lower.find('-', start), lower.size());
        if (end > start) {
            pieces.push_back(lower.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

}  // namespace orv::platform::text
