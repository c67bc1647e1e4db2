/*
 * Builds byte-comparable sort keys from titles by folding the text and splitting its UTF-16 units
 * into bytes.
 */
#include "core/database/TitleKey.hpp"

#include "core/catalog/SearchText.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::database {

std::string titleKeyOf(std::string_view title) {
    const std::u16string units = platform::text::toUtf16(catalog::SearchText::fold(title));
    std::string key;
    key.reserve(units.size() * 2);
    for (const char16_t unit : units) {
        // The high byte goes first: U+0141 becomes 01 41, which sorts after 00 7A for z.
        key += static_cast<char>(unit >> 8);
        key += static_cast<char>(unit & 0xFF);
    }
    return key;
}

std::optional<std::string> titleKeyOf(const std::optional<std::string>& title) {
    if (!title)
        return std::nullopt;
    return titleKeyOf(std::string_view(*title));
}

}  // namespace orv::core::database
