/*
 * Decodes one table entry in layers: the line is checked as UTF-8 and split at its bars, then the
 * last field is read either as one Base64 text or as a comma-separated list of category:text
 * pairs. A layer that does not decode throws ResourceError, so the caller gets a complete entry or
 * none. The helpers pass views into the caller's bytes; the decoded texts are owned strings.
 */
#include "ui/resources/StringEntry.hpp"

#include "platform/text/Utf8.hpp"
#include "ui/resources/Base64.hpp"
#include "ui/resources/ResourceError.hpp"

#include <algorithm>
#include <vector>

namespace orv::ui::resources {
namespace {

// Empty parts are kept, so there is at least one part: "" gives one empty part and "a||b" gives
// three. The parts are views and must not outlive the text.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::string decodeText(std::string_view base64) {
    std::optional<std::string> bytes = decodeBase64(base64);
    if (!bytes) {
        throw ResourceError("Entry text is not Base64: " + std::string(base64.substr(0, 40)));
    }
    // The check on the whole entry saw the Base64 letters, not the bytes they encode, so those
    // need a check of their own.
    if (!platform::text::isValidUtf8(*bytes)) {
        throw ResourceError("Entry text is not UTF-8");
    }
    return std::move(*bytes);
}

}  // namespace

StringEntry decodeStringEntry(std::string_view bytes) {
    if (!platform::text::isValidUtf8(bytes)) {
        throw ResourceError("Entry is not UTF-8");
    }
    const std::vector<std::string_view> fields = split(bytes, '|');
    if (fields.size() < 3) {
        throw ResourceError("Entry has " + std::to_string(fields.size()) + " fields instead of 3");
    }
    const std::string_view type = fields.front();
    const std::string_view payload = fields.back();
    // Any other type is decoded as a single text; an unknown type is not an error here.
    if (type != "plurals") {
        return decodeText(payload);
    }
    PluralTexts texts;
    // Commas and colons are not Base64 letters, so neither split can cut into a text. An empty
    // payload still gives one empty element, which fails the colon check.
    for (std::string_view element : split(payload, ',')) {
        const std::size_t colon = element.find(':');
        if (colon == std::string_view::npos) {
            throw ResourceError("Plural element without a category: " + std::string(element.substr(0, 40)));
        }
        const std::optional<PluralCategory> category = pluralCategoryFromName(element.substr(0, colon));
        if (!category) {
            throw ResourceError("Unknown plural category: " +
                                std::string(element.substr(0, std::min<std::size_t>(colon, 40))));
        }
        // A category that occurs twice keeps its later text.
        texts[*category] = decodeText(element.substr(colon + 1));
    }
    return texts;
}

}  // namespace orv::ui::resources
