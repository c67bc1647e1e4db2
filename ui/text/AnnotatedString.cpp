/*
 * Joins pieces into one UTF-8 string while counting UTF-16 units, so a styled piece gets its span
 * without rescanning the text.
 */
#include "ui/text/AnnotatedString.hpp"

#include "platform/text/Utf16.hpp"

namespace orv::ui::text {

AnnotatedString::Builder& AnnotatedString::Builder::append(std::string_view piece) {
    text_ += piece;
    length_ += platform::text::utf16Length(piece);
    return *this;
}

AnnotatedString::Builder& AnnotatedString::Builder::append(std::string_view piece, SpanStyle style) {
    // Taken before the append moves length_: "é" after "ab" gets [2, 3), though it adds two bytes.
    const std::size_t start = length_;
    append(piece);
    spans_.push_back({std::move(style), start, length_});
    return *this;
}

AnnotatedString AnnotatedString::Builder::build() {
    AnnotatedString result(std::move(text_));
    result.spans = std::move(spans_);
    return result;
}

}  // namespace orv::ui::text
