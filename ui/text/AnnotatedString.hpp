#pragma once

#include "ui/text/TextStyle.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ui::text {

// A span style over [start, end) of the text, in UTF-16 code units.
struct SpanRange {
    SpanStyle style{};
    std::size_t start = 0;
    std::size_t end = 0;

    bool operator==(const SpanRange&) const = default;
};

// A UTF-8 text with span styles over ranges of it; where spans overlap, the later one's set fields win.
struct AnnotatedString {
    std::string text{};
    std::vector<SpanRange> spans{};

    AnnotatedString() = default;
    AnnotatedString(std::string plain) : text(std::move(plain)) {}
    AnnotatedString(const char* plain) : text(plain) {}

    bool operator==(const AnnotatedString&) const = default;

    // Builds a text piece by piece, each piece with or without a span style.
    class Builder {
      public:
        Builder& append(std::string_view piece);
        Builder& append(std::string_view piece, SpanStyle style);
        AnnotatedString build();

      private:
        std::string text_;
        std::vector<SpanRange> spans_;
        std::size_t length_ = 0;  // UTF-16 units so far
    };
};

}  // namespace orv::ui::text
