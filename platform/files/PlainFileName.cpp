#include "platform/files/PlainFileName.hpp"

#include <algorithm>

#include "platform/text/Utf8.hpp"

namespace orv::platform::files {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return false;
    }
    // Printable ASCII alone is plain; only a name with other bytes needs decoding (most names are ASCII).
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        return true;
    }
    if (!text::isValidUtf8(name)) {
        return false;
    }
    bool plain = true;
    text::forEachCodePoint(name, [&plain](char32_t codePoint) {
        if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F)) {
            plain = false;
        }
    });
    return plain;
}

}  // namespace orv::platform::files
