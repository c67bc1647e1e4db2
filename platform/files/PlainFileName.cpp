#include "platform/files/PlainFileName.hpp"

#include "platform/text/Utf8.hpp"

namespace orv::platform::files {

bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return false;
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
