#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace orv::ui::resources {

// One format argument, already turned into its text form: a whole number as its decimal digits (a leading
// minus when negative, no grouping, no language-specific digits), a text as it stands.
class FormatArgument {
  public:
    FormatArgument(std::string_view text) : text_(text) {}
    FormatArgument(const char* text) : text_(text) {}
    FormatArgument(const std::string& text) : text_(text) {}

    template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char>) FormatArgument(Number number) {
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, number);
        text_.assign(digits, result.ptr);
    }

    const std::string& text() const { return text_; }

    bool operator==(const FormatArgument&) const = default;

  private:
    std::string text_;
};

}  // namespace orv::ui::resources
