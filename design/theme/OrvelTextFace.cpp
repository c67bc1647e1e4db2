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
    // What draws each unit: the base font as the text style sets it, the pixel font, or the base font at the pixel
    // font's size (a bracket or sign the pixel font lacks, among its letters, keeps their size).
    enum Part : unsigned char { BASE, PIXEL, BASE_AT_PIXEL_SIZE };
    std::vector<Part> parts(n, BASE);

    // Words: eligible unless a letter or digit of theirs is not drawn; then each unit takes its own `draws`.
    struct Word {
        size_t start, end;
        bool eligible, anyDrawn;
    };
    std::vector<Word> words;
    for (size_t i = 0; i < n;) {
        if (isFontWhiteSpace(units[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < n && !isFontWhiteSpace(units[end]))
            ++end;
        bool eligible = true;
        bool anyDrawn = false;
        for (size_t k = i; k < end && eligible;) {
            char32_t codePoint;
            size_t next = k;
            U16_NEXT(units.data(), next, end, codePoint);
            bool drawn = true;
            for (size_t u = k; u < next; ++u)
                drawn = drawn && style->draws(units[u]);
            if (isLetterOrDigit(codePoint) && !drawn)
                eligible = false;
            anyDrawn = anyDrawn || drawn;
            k = next;
        }
        words.push_back({i, end, eligible, anyDrawn});
        i = end;
    }
    for (size_t w = 0; w < words.size(); ++w) {
        const Word& word = words[w];
        if (!word.eligible)
            continue;
        // A word of signs alone ("&", "-") takes the pixel size between two pixel-font words.
        const bool pixelSized =
            word.anyDrawn || (w > 0 && w + 1 < words.size() && words[w - 1].eligible && words[w - 1].anyDrawn &&
                              words[w + 1].eligible && words[w + 1].anyDrawn);
        for (size_t k = word.start; k < word.end; ++k)
            parts[k] = style->draws(units[k]) ? PIXEL : pixelSized ? BASE_AT_PIXEL_SIZE : BASE;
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
        const bool before = w > 0 && parts[w - 1] != BASE;
        const bool after = e < n && parts[e] != BASE;
        const bool joins = e < n ? after && (before || w == 0) : before;
        for (size_t k = w; k < e; ++k)
            parts[k] = joins ? PIXEL : BASE;
        w = e;
    }

    ui::text::SpanStyle pixel;
    pixel.fontFamily = *family;
    pixel.fontSize = textStyle.fontSize.value * style->sizeScale();
    ui::text::SpanStyle sized;
    sized.fontSize = pixel.fontSize;
    for (size_t i = 0; i < n;) {
        const Part part = parts[i];
        size_t end = i;
        while (end < n && parts[end] == part)
            ++end;
        if (part != BASE)
            result.spans.push_back({part == PIXEL ? pixel : sized, i, end});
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
