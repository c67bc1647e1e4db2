/*
 * Finds numbered placeholders and replaces them by argument texts. The scan yields positions in
 * the original text in ascending order without overlap, and the replacement relies on that: it
 * copies the stretch before each placeholder, then the argument, and finally the rest of the text.
 */
#include "ui/resources/Substitution.hpp"

#include "ui/resources/ResourceError.hpp"

#include <charconv>
#include <optional>

namespace orv::ui::resources {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The placeholder starting at `start` (which holds '%'), if one does.
std::optional<Placeholder> placeholderAt(std::string_view text, std::size_t start) {
    std::size_t end = start + 1;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    // The length test stands before the reads of text[end] and text[end + 1], so a text ending in
    // "%1" or "%1$" is rejected without reading past its end.
    if (end == start + 1 || end + 1 >= text.size() || text[end] != '$' ||
        (text[end + 1] != 's' && text[end + 1] != 'd')) {
        return std::nullopt;
    }
    std::size_t number = 0;
    const auto parsed = std::from_chars(text.data() + start + 1, text.data() + end, number);
    if (parsed.ec != std::errc{}) {
        return std::nullopt;
    }
    // For "%12$s" at position 5, end is 8 (the '$') and the length is 8 + 2 - 5 = 5.
    return Placeholder{number, text[end + 1], start, end + 2 - start};
}

}  // namespace

std::vector<Placeholder> findPlaceholders(std::string_view text) {
    std::vector<Placeholder> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (auto placeholder = placeholderAt(text, i)) {
            found.push_back(*placeholder);
            // The loop's own ++i makes the last step: a placeholder of length 4 at 3 sets i to 6
            // and the scan goes on at 7. After a failed match just the percent sign is passed, so
            // "%%1$s" has a placeholder at 1.
            i += placeholder->length - 1;
        }
    }
    return found;
}

std::string substitute(std::string_view text, std::span<const FormatArgument> arguments) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const Placeholder& placeholder : findPlaceholders(text)) {
        // Zero must be refused before the index number - 1 is formed below, where it would wrap
        // around to a huge value.
        if (placeholder.number == 0 || placeholder.number > arguments.size()) {
            throw ResourceError("Placeholder " + std::string(text.substr(placeholder.position, placeholder.length)) +
                                " has no argument (" + std::to_string(arguments.size()) + " given)");
        }
        out.append(text.substr(copied, placeholder.position - copied));
        out.append(arguments[placeholder.number - 1].text());
        // In "a %1$s b" the placeholder stands at 2 with length 4, so copying resumes at 6, with "
        // b".
        copied = placeholder.position + placeholder.length;
    }
    out.append(text.substr(copied));
    return out;
}

}  // namespace orv::ui::resources
