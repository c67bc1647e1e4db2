#include "design/theme/OrvelTextFace.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <vector>

#include "design/theme/DesignFont.hpp"
#include "platform/text/Utf16.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::theme {
namespace {

// Letters, digits and combining marks: a word holding one the font lacks stays whole in the base font. A mark
// counts as its letter, so a decomposed "é" behaves as the precomposed one.
bool isLetterOrDigit(char32_t codePoint) {
    switch (u_charType(static_cast<UChar32>(codePoint))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_NON_SPACING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_ENCLOSING_MARK:
            return true;
        default:
            return false;
    }
}

}  // namespace

ui::text::AnnotatedString OrvelTextFace::styled(std::string_view text,
                                                const ui::foundation::TextStyle& textStyle) const {
    ui::text::AnnotatedString result{std::string(text)};
    if (!family || style->font() == nullptr || text.empty())
        return result;
    const std::u16string units = platform::text::toUtf16(text);
    const size_t n = units.size();
    std::vector<bool> flags(n, false);

    // Words: eligible unless a letter or digit of theirs is not drawn; then each unit takes its own `draws`.
    for (size_t i = 0; i < n;) {
        if (isFontWhiteSpace(units[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && !isFontWhiteSpace(units[end]))
            ++end;
        bool eligible = true;
        for (size_t k = i; k < end && eligible;) {
            char32_t codePoint;
            size_t next = k;
            U16_NEXT(units.data(), next, end, codePoint);
            bool drawn = true;
            for (size_t u = k; u < next; ++u)
                drawn = drawn && style->draws(units[u]);
            if (isLetterOrDigit(codePoint) && !drawn)
                eligible = false;
            k = next;
        }
        if (eligible)
            for (size_t k = i; k < end; ++k)
                flags[k] = style->draws(units[k]);
        i = end;
    }

    // White space joins the pixel-font parts around it; leading and trailing runs join their one neighbour.
    for (size_t w = 0; w < n;) {
        if (!isFontWhiteSpace(units[w])) {
            ++w;
            continue;
        }
        size_t e = w;
        while (e < n && isFontWhiteSpace(units[e]))
            ++e;
        const bool before = w > 0 && flags[w - 1];
        const bool joins = e < n ? flags[e] && (before || w == 0) : before;
        for (size_t k = w; k < e; ++k)
            flags[k] = joins;
        w = e;
    }

    ui::text::SpanStyle span;
    span.fontFamily = *family;
    span.fontSize = textStyle.fontSize.value * style->sizeScale();
    for (size_t i = 0; i < n;) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && flags[end])
            ++end;
        result.spans.push_back({span, i, end});
        i = end;
    }
    return result;
}

OrvelTextFace rememberOrvelTextFace(const OrvelFontStyle& style) {
    std::optional<std::string> family;
    if (style.font()) {
        std::string key = loadDesignFont(*style.font());
        if (!key.empty())
            family = std::move(key);
    }
    const OrvelFontStyle* identity = &style;
    return ui::runtime::remember(ui::runtime::Keys(identity, family), [&] { return OrvelTextFace{identity, family}; });
}

void ProvideOrvelFontStyle(const OrvelFontStyle& style, const std::function<void()>& content) {
    OrvelTextFace face = rememberOrvelTextFace(style);
    ui::runtime::CompositionLocalProvider({LocalOrvelTextFace.provides(std::move(face))}, content);
}

}  // namespace orv::design::theme
