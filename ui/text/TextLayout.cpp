// layoutText: the paragraph pipeline, one pass per layout (results are cached by TextMeasurer).
//
//   text -> UTF-16 -> resolved style per unit (spans over the style) -> font per character (first font of
//   the chain with a glyph; marks and joiners stay with the character before) -> per paragraph (split at
//   line feeds): bidi levels (ICU) -> items of one font, size and level -> shaping (HarfBuzz) -> advance
//   per UTF-16 unit -> greedy lines at ICU line-break opportunities (beside Korean only after a space) ->
//   maxLines and ellipsis -> line metrics (ascent/descent of the fonts on the line, or the fixed line height
//   shared out proportionally) -> glyphs placed in visual order (ICU visual runs).
// Widths are summed in 26.6 fixed point (64 per pixel); pen positions round to whole pixels, halves up.
#include "ui/text/TextLayout.hpp"

#include "platform/text/Utf16.hpp"
#include "ui/text/FontCollection.hpp"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace orv::ui::text {
namespace {

constexpr char32_t ELLIPSIS = U'\u2026';

int roundHalfUp(double value) {
    return static_cast<int>(std::floor(value + 0.5));
}
int ceilPixels(std::int64_t fixed) {
    return static_cast<int>((std::max<std::int64_t>(fixed, 0) + 63) / 64);
}

struct ResolvedStyle {
    std::string_view spanFont;  // empty when no span sets one
    std::string_view styleFont;
    int pixelSize = 0;

    bool operator==(const ResolvedStyle&) const = default;
};

struct Glyph {
    unsigned id = 0;
    std::size_t cluster = 0;
    std::int32_t advance = 0;  // 26.6
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
};

// A run of one font, size and bidi level, shaped.
struct Item {
    std::size_t start = 0;
    std::size_t end = 0;
    const FontFace* font = nullptr;
    int pixelSize = 0;
    bool rtl = false;
    std::vector<Glyph> glyphs;  // visual order, as HarfBuzz gives them
};

struct BidiDeleter {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using BidiPtr = std::unique_ptr<UBiDi, BidiDeleter>;

// Characters that take the font of the one before them rather than starting a run of their own.
bool attachesToPrevious(UChar32 c) {
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK || c == 0x200D ||
           c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F);
}

bool isLineSpace(char16_t c) {
    return u_isWhitespace(c) || c == 0x00A0 || c == 0x3000;
}

bool isLowerAsciiAlphanumeric(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// Whether the break after text[at - 1] would split a name joined by hyphens in lower-case ASCII, such as a package
// or program name ("xdg-desktop-portal-gtk"): such a name is typed as it is written, so it stays on one line (a
// name wider than the line still breaks between characters, as any word does).
bool splitsHyphenatedName(const std::u16string& text, std::size_t at) {
    return at >= 2 && at < text.size() && text[at - 1] == u'-' && isLowerAsciiAlphanumeric(text[at - 2]) &&
           isLowerAsciiAlphanumeric(text[at]);
}

bool isHangul(char16_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xA960 && c <= 0xA97F) ||
           (c >= 0xAC00 && c <= 0xD7FF);
}

// Whether the break after text[at - 1] would split a Korean word: Korean is written with spaces between words and
// read with lines broken there, so a break beside a Hangul letter stands only after a space (a word wider than the
// line still breaks between characters). Chinese and Japanese keep their breaks between characters.
bool splitsKoreanWord(const std::u16string& text, std::size_t at) {
    return at >= 1 && at < text.size() && (isHangul(text[at - 1]) || isHangul(text[at])) && !isLineSpace(text[at - 1]);
}

class Paragraphs {
  public:
    Paragraphs(const FontCollection& fonts, const TextLayoutInput& input)
        : fonts_(fonts), input_(input), text_(platform::text::toUtf16(input.text.text)) {}

    TextLayoutResult run();

  private:
    struct Line {
        std::size_t paragraph = 0;
        std::size_t start = 0;
        std::size_t end = 0;
        bool ellipsized = false;
    };
    struct Paragraph {
        std::size_t start = 0;
        std::size_t end = 0;
        BidiPtr bidi;
        std::vector<Item> items;
    };

    void resolveStyles();
    void chooseFonts();
    void shapeParagraph(Paragraph& paragraph);
    void breakParagraph(std::size_t index, TextLayoutResult& result);
    std::int64_t width(std::size_t start, std::size_t end, bool withTrailingSpace) const;
    const FontFace* fontAt(std::size_t index) const;
    // Ends the line in an ellipsis, keeping as much of the text in [line.start, available) as fits.
    void ellipsize(Line& line, std::size_t available);
    std::int64_t ellipsisWidth(const ResolvedStyle& style) const;
    ResolvedStyle styleBefore(std::size_t start, std::size_t end) const;
    void place(const Line& line, LineInfo& info, TextLayoutResult& result);
    void fitInk(const Line& line, std::size_t firstGlyph, LineInfo& info, TextLayoutResult& result) const;
    const FontFace* styleFont() const;

    const FontCollection& fonts_;
    const TextLayoutInput& input_;
    std::u16string text_;
    std::vector<ResolvedStyle> styles_;  // per UTF-16 unit
    // When the text's font draws larger than asked (a pixel font below its grid), lines of a fixed height stand
    // apart by what the height would grow by at the drawn size, so wrapped lines keep the spacing of their style.
    double lineHeightScale_ = 1.0;
    std::vector<const FontFace*> fontOfUnit_;  // per UTF-16 unit
    std::vector<std::int64_t> advance_;        // per UTF-16 unit, 26.6
    std::vector<bool> clusterStart_;           // per UTF-16 unit: a shaped cluster (or an unshaped item) starts
    std::vector<Paragraph> paragraphs_;
    std::vector<Line> lines_;
    int maxWidth = 0;
};

void Paragraphs::resolveStyles() {
    const ResolvedStyle base{{}, input_.style.fontFamily, wholePixelSize(input_.style.fontSize)};
    styles_.assign(text_.size(), base);
    for (const SpanRange& span : input_.text.spans) {
        const std::size_t end = std::min(span.end, text_.size());
        for (std::size_t i = std::min(span.start, end); i < end; ++i) {
            if (span.style.fontFamily) {
                styles_[i].spanFont = *span.style.fontFamily;
            }
            if (span.style.fontSize) {
                styles_[i].pixelSize = wholePixelSize(*span.style.fontSize);
            }
        }
    }
}

const FontFace* Paragraphs::styleFont() const {
    if (const FontFace* face = fonts_.find(input_.style.fontFamily)) {
        return face;
    }
    for (const std::string& key : fonts_.fallbacks()) {
        if (const FontFace* face = fonts_.find(key)) {
            return face;
        }
    }
    return nullptr;
}

void Paragraphs::chooseFonts() {
    fontOfUnit_.assign(text_.size(), nullptr);
    const FontFace* previous = nullptr;
    for (std::size_t i = 0; i < text_.size();) {
        const std::size_t start = i;
        UChar32 c = 0;
        U16_NEXT(text_.data(), i, text_.size(), c);
        const ResolvedStyle& style = styles_[start];
        const FontFace* face = nullptr;
        if (attachesToPrevious(c) && previous != nullptr && start > 0 && styles_[start - 1] == style) {
            face = previous;
        } else {
            std::string_view keys[2] = {style.spanFont, style.styleFont};
            face = fonts_.fontFor(static_cast<char32_t>(c), std::span(keys).subspan(style.spanFont.empty() ? 1 : 0));
            if (face == nullptr) {
                // No font draws it: the first font of the chain shows its missing-glyph box.
                face = style.spanFont.empty() ? nullptr : fonts_.find(style.spanFont);
                face = face != nullptr ? face : styleFont();
            }
        }
        for (std::size_t unit = start; unit < i; ++unit) {
            fontOfUnit_[unit] = face;
        }
        previous = face;
    }
}

const FontFace* Paragraphs::fontAt(std::size_t index) const {
    return fontOfUnit_[index];
}

void Paragraphs::shapeParagraph(Paragraph& paragraph) {
    const auto length = static_cast<int32_t>(paragraph.end - paragraph.start);
    UErrorCode status = U_ZERO_ERROR;
    paragraph.bidi.reset(ubidi_openSized(length, 0, &status));
    ubidi_setPara(paragraph.bidi.get(), reinterpret_cast<const UChar*>(text_.data() + paragraph.start), length,
                  UBIDI_DEFAULT_LTR, nullptr, &status);
    const bool bidiOk = U_SUCCESS(status);
    hb_buffer_t* buffer = hb_buffer_create();
    for (std::size_t i = paragraph.start; i < paragraph.end;) {
        const FontFace* face = fontAt(i);
        const int size = styles_[i].pixelSize;
        const UBiDiLevel level =
            bidiOk ? ubidi_getLevelAt(paragraph.bidi.get(), static_cast<int32_t>(i - paragraph.start)) : 0;
        std::size_t end = i + 1;
        while (end < paragraph.end && fontAt(end) == face && styles_[end].pixelSize == size &&
               (bidiOk ? ubidi_getLevelAt(paragraph.bidi.get(), static_cast<int32_t>(end - paragraph.start)) : 0) ==
                   level) {
            ++end;
        }
        Item item{i, end, face, size, (level & 1) != 0, {}};
        clusterStart_[i] = true;
        if (face != nullptr) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text_.data() + paragraph.start), length,
                                static_cast<unsigned>(i - paragraph.start), static_cast<int>(end - i));
            hb_buffer_set_direction(buffer, item.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(face->shapingFont(size), buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned g = 0; g < count; ++g) {
                const std::size_t cluster = paragraph.start + infos[g].cluster;
                item.glyphs.push_back({infos[g].codepoint, cluster, positions[g].x_advance, positions[g].x_offset,
                                       positions[g].y_offset});
                advance_[cluster] += positions[g].x_advance;
                clusterStart_[cluster] = true;
            }
        }
        paragraph.items.push_back(std::move(item));
        i = end;
    }
    hb_buffer_destroy(buffer);
}

std::int64_t Paragraphs::width(std::size_t start, std::size_t end, bool withTrailingSpace) const {
    if (!withTrailingSpace) {
        while (end > start && isLineSpace(text_[end - 1])) {
            --end;
        }
    }
    std::int64_t sum = 0;
    for (std::size_t i = start; i < end; ++i) {
        sum += advance_[i];
    }
    return sum;
}

void Paragraphs::breakParagraph(std::size_t index, TextLayoutResult& result) {
    const Paragraph& paragraph = paragraphs_[index];
    const std::int64_t limit = static_cast<std::int64_t>(maxWidth) * 64;
    auto emit = [&](std::size_t start, std::size_t end) { lines_.push_back({index, start, end, false}); };

    std::vector<std::size_t> breaks;
    // Making a line-break iterator loads its rules, which costs more than a short paragraph's layout; each
    // thread keeps one.
    thread_local const std::unique_ptr<icu::BreakIterator> lineBreaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    icu::BreakIterator* iterator = lineBreaks.get();
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text_.data() + paragraph.start),
                                     static_cast<int32_t>(paragraph.end - paragraph.start));
    if (iterator != nullptr) {
        iterator->setText(unicode);
        for (int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
            const std::size_t position = paragraph.start + static_cast<std::size_t>(at);
            if (!splitsHyphenatedName(text_, position) && !splitsKoreanWord(text_, position))
                breaks.push_back(position);
        }
    }
    if (breaks.empty() || breaks.back() != paragraph.end) {
        breaks.push_back(paragraph.end);
    }
    result.maxIntrinsicWidth =
        std::max(result.maxIntrinsicWidth, ceilPixels(width(paragraph.start, paragraph.end, false)));

    std::size_t lineStart = paragraph.start;
    std::int64_t lineWidth = 0;
    std::size_t segmentStart = paragraph.start;
    for (const std::size_t segmentEnd : breaks) {
        if (segmentEnd <= segmentStart) {
            continue;
        }
        const std::int64_t ink = width(segmentStart, segmentEnd, false);
        result.minIntrinsicWidth = std::max(result.minIntrinsicWidth, ceilPixels(ink));
        if (input_.softWrap && lineStart < segmentStart && lineWidth + ink > limit) {
            emit(lineStart, segmentStart);
            lineStart = segmentStart;
            lineWidth = 0;
        }
        if (input_.softWrap && lineStart == segmentStart && ink > limit) {
            // A word wider than the line breaks between characters, at least one per line.
            std::int64_t filled = 0;
            for (std::size_t i = segmentStart; i < segmentEnd;) {
                std::size_t next = i;
                U16_FWD_1(text_.data(), next, segmentEnd);
                const std::int64_t character = width(i, next, true);
                if (i > lineStart && filled + character > limit && !isLineSpace(text_[i])) {
                    emit(lineStart, i);
                    lineStart = i;
                    filled = 0;
                }
                filled += character;
                i = next;
            }
            lineWidth = filled;
        } else {
            lineWidth += width(segmentStart, segmentEnd, true);
        }
        segmentStart = segmentEnd;
    }
    emit(lineStart, paragraph.end);
}

std::int64_t Paragraphs::ellipsisWidth(const ResolvedStyle& style) const {
    std::string_view keys[2] = {style.spanFont, style.styleFont};
    const FontFace* face = fonts_.fontFor(ELLIPSIS, std::span(keys).subspan(style.spanFont.empty() ? 1 : 0));
    if (face == nullptr) {
        return 0;
    }
    hb_font_t* font = face->shapingFont(face->drawnSize(style.pixelSize));
    hb_codepoint_t glyph = 0;
    hb_font_get_nominal_glyph(font, ELLIPSIS, &glyph);
    return hb_font_get_glyph_h_advance(font, glyph);
}

// The ellipsis takes the style of the last character kept before it (as place() draws it).
ResolvedStyle Paragraphs::styleBefore(std::size_t start, std::size_t end) const {
    if (text_.empty() || start >= text_.size()) {
        return {{}, input_.style.fontFamily, wholePixelSize(input_.style.fontSize)};
    }
    return styles_[end > start ? end - 1 : start];
}

void Paragraphs::ellipsize(Line& line, std::size_t available) {
    const std::int64_t limit = static_cast<std::int64_t>(maxWidth) * 64;
    // Cuts fall on grapheme boundaries only (never inside a surrogate pair or a combining sequence), and
    // never inside a shaped cluster (a ligature draws as one glyph).
    // Built once per thread, like the line-break iterator.
    thread_local const std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    std::vector<std::size_t> boundaries;
    if (characters != nullptr && available > line.start) {
        const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text_.data() + line.start),
                                         static_cast<int32_t>(available - line.start));
        characters->setText(unicode);
        for (int32_t at = characters->next(); at != icu::BreakIterator::DONE; at = characters->next()) {
            boundaries.push_back(line.start + static_cast<std::size_t>(at));
        }
    } else {
        for (std::size_t i = line.start; i < available;) {
            U16_FWD_1(text_.data(), i, available);
            boundaries.push_back(i);
        }
    }

    // The longest prefix from the line's start whose ink (trailing white space not counted) and the
    // ellipsis fit the width. Ink only grows with the prefix, so the walk stops once the ink alone is too
    // wide; each step adds the characters since the previous boundary.
    std::size_t kept = line.start;
    std::int64_t withSpace = 0;
    std::int64_t ink = 0;
    std::size_t inkEnd = line.start;  // after the last character that is not white space
    std::size_t previous = line.start;
    std::optional<ResolvedStyle> measuredStyle;
    std::int64_t measuredWidth = 0;
    for (const std::size_t boundary : boundaries) {
        for (std::size_t i = previous; i < boundary; ++i) {
            withSpace += advance_[i];
            if (!isLineSpace(text_[i])) {
                ink = withSpace;
                inkEnd = i + 1;
            }
        }
        previous = boundary;
        if (ink > limit) {
            break;
        }
        if (boundary < available && !clusterStart_[boundary]) {
            continue;
        }
        const ResolvedStyle style = styleBefore(line.start, inkEnd);
        if (!measuredStyle || !(*measuredStyle == style)) {
            measuredStyle = style;
            measuredWidth = ellipsisWidth(style);
        }
        if (ink + measuredWidth <= limit) {
            kept = inkEnd;
        }
    }
    line.end = kept;
    line.ellipsized = true;
}

void Paragraphs::place(const Line& line, LineInfo& info, TextLayoutResult& result) {
    Paragraph& paragraph = paragraphs_[line.paragraph];
    // Metrics: the fonts on the line; an empty line takes the style's font.
    int ascent = 0;
    int descent = 0;
    bool any = false;
    auto include = [&](const FontFace* face, int size) {
        if (face == nullptr) {
            return;
        }
        const FontMetrics metrics = face->metrics(size);
        ascent = std::max(ascent, metrics.ascent);
        descent = std::max(descent, metrics.descent);
        any = true;
    };
    for (std::size_t i = line.start; i < line.end; ++i) {
        // Once for each run of one face and size (the metrics are the same throughout it).
        if (i == line.start || fontAt(i - 1) != fontAt(i) || styles_[i - 1].pixelSize != styles_[i].pixelSize)
            include(fontAt(i), styles_[i].pixelSize);
    }
    const ResolvedStyle lastStyle = styleBefore(line.start, line.end);
    const FontFace* ellipsisFace = nullptr;
    if (line.ellipsized) {
        std::string_view keys[2] = {lastStyle.spanFont, lastStyle.styleFont};
        ellipsisFace = fonts_.fontFor(ELLIPSIS, std::span(keys).subspan(lastStyle.spanFont.empty() ? 1 : 0));
        if (ellipsisFace != nullptr)
            include(ellipsisFace, ellipsisFace->drawnSize(lastStyle.pixelSize));
    }
    if (!any) {
        if (const FontFace* face = styleFont())
            include(face, face->drawnSize(wholePixelSize(input_.style.fontSize)));
    }
    const int natural = ascent + descent;
    int height = natural;
    int baselineOffset = ascent;
    if (input_.style.lineHeight) {
        height = std::max(1, roundHalfUp(*input_.style.lineHeight));
        baselineOffset =
            natural > 0 ? ascent + roundHalfUp(static_cast<double>(height - natural) * ascent / natural) : height;
    }
    // Each line keeps the style's height, so one line takes the room its style gives it; the lines under it keep
    // their distance at the size the text is drawn.
    const bool spaced = input_.style.lineHeight && result.height > 0;
    info.top = result.height + (spaced ? roundHalfUp(*input_.style.lineHeight * (lineHeightScale_ - 1)) : 0);
    info.bottom = info.top + height;
    info.baseline = info.top + baselineOffset;
    info.start = line.start;
    info.end = line.end;
    info.ellipsized = line.ellipsized;
    const std::size_t firstGlyph = result.glyphs.size();

    // Glyphs in visual order.
    std::int64_t pen = 0;
    auto put = [&](const Item& item, const Glyph& glyph) {
        result.glyphs.push_back({item.font, glyph.id, item.pixelSize, roundHalfUp((pen + glyph.xOffset) / 64.0),
                                 info.baseline - roundHalfUp(glyph.yOffset / 64.0), glyph.cluster});
        pen += glyph.advance;
    };
    auto placeRange = [&](std::size_t start, std::size_t end, bool rtl) {
        auto visit = [&](const Item& item) {
            if (item.end <= start || item.start >= end || item.font == nullptr) {
                return;
            }
            for (const Glyph& glyph : item.glyphs) {
                if (glyph.cluster >= start && glyph.cluster < end) {
                    put(item, glyph);
                }
            }
        };
        if (rtl) {
            std::for_each(paragraph.items.rbegin(), paragraph.items.rend(), visit);
        } else {
            std::for_each(paragraph.items.begin(), paragraph.items.end(), visit);
        }
    };
    UErrorCode status = U_ZERO_ERROR;
    BidiPtr lineBidi(ubidi_openSized(static_cast<int32_t>(line.end - line.start), 0, &status));
    if (line.end > line.start) {
        ubidi_setLine(paragraph.bidi.get(), static_cast<int32_t>(line.start - paragraph.start),
                      static_cast<int32_t>(line.end - paragraph.start), lineBidi.get(), &status);
    }
    const int32_t runs = U_SUCCESS(status) && line.end > line.start ? ubidi_countRuns(lineBidi.get(), &status) : 0;
    if (U_SUCCESS(status) && runs > 0) {
        for (int32_t run = 0; run < runs; ++run) {
            int32_t logicalStart = 0;
            int32_t length = 0;
            const UBiDiDirection direction = ubidi_getVisualRun(lineBidi.get(), run, &logicalStart, &length);
            const std::size_t start = line.start + static_cast<std::size_t>(logicalStart);
            placeRange(start, start + static_cast<std::size_t>(length), direction == UBIDI_RTL);
        }
    } else {
        placeRange(line.start, line.end, false);
    }
    std::int64_t ink = width(line.start, line.end, false);
    if (ellipsisFace != nullptr) {
        const int size = ellipsisFace->drawnSize(lastStyle.pixelSize);
        hb_font_t* font = ellipsisFace->shapingFont(size);
        hb_codepoint_t glyph = 0;
        hb_font_get_nominal_glyph(font, ELLIPSIS, &glyph);
        pen = ink;
        const Item item{line.end, line.end, ellipsisFace, size, false, {}};
        put(item, {glyph, line.end, hb_font_get_glyph_h_advance(font, glyph), 0, 0});
        ink = pen;
    }
    info.width = ceilPixels(ink);
    if (input_.style.lineHeight) {
        fitInk(line, firstGlyph, info, result);
    }
    result.height = info.bottom;
}

// A fixed line height shorter than the fonts' own one shares the difference out above and below, which can cut
// the tops of capitals or the tails of descenders off. The baseline moves within the box until the ink of the
// line's fonts (their tallest and deepest letters) and of its glyphs fits; when it cannot, the box grows to the ink.
void Paragraphs::fitInk(const Line& line, std::size_t firstGlyph, LineInfo& info, TextLayoutResult& result) const {
    int above = 0;
    int below = 0;
    auto include = [&](const FontMetrics& ink) {
        above = std::max(above, ink.ascent);
        below = std::max(below, ink.descent);
    };
    for (std::size_t i = line.start; i < line.end; ++i) {
        if (const FontFace* face = fontAt(i); face != nullptr && (i == line.start || fontAt(i - 1) != face ||
                                                                  styles_[i - 1].pixelSize != styles_[i].pixelSize)) {
            include(face->inkBounds(styles_[i].pixelSize));
        }
    }
    for (std::size_t g = firstGlyph; g < result.glyphs.size(); ++g) {
        const PositionedGlyph& glyph = result.glyphs[g];
        const FontMetrics ink = glyph.font->glyphInk(glyph.glyphId, glyph.pixelSize);
        const int raised = info.baseline - glyph.y;
        include({ink.ascent + raised, ink.descent - raised});
    }
    const int height = info.bottom - info.top;
    int baselineOffset = info.baseline - info.top;
    int grown = height;
    if (above + below > height) {
        grown = above + below;
        baselineOffset = above;
    } else {
        baselineOffset = std::clamp(baselineOffset, above, height - below);
    }
    const int shift = info.top + baselineOffset - info.baseline;
    for (std::size_t g = firstGlyph; g < result.glyphs.size(); ++g) {
        result.glyphs[g].y += shift;
    }
    info.baseline += shift;
    info.bottom = info.top + grown;
}

TextLayoutResult Paragraphs::run() {
    maxWidth = std::max(input_.maxWidth, 0);
    resolveStyles();
    chooseFonts();
    // A pixel font draws no smaller than its grid: its glyphs are shaped and measured at the size they are drawn.
    if (const FontFace* face = styleFont()) {
        const int asked = wholePixelSize(input_.style.fontSize);
        const int drawn = face->drawnSize(asked);
        lineHeightScale_ = asked > 0 && drawn > asked ? static_cast<double>(drawn) / asked : 1.0;
    }
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if (const FontFace* face = fontAt(i))
            styles_[i].pixelSize = face->drawnSize(styles_[i].pixelSize);
    }
    advance_.assign(text_.size(), 0);
    clusterStart_.assign(text_.size(), false);
    TextLayoutResult result;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text_.find(u'\n', start);
        const std::size_t end = feed == std::u16string::npos ? text_.size() : feed;
        paragraphs_.push_back({start, end, nullptr, {}});
        if (feed == std::u16string::npos) {
            break;
        }
        start = feed + 1;
    }
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        shapeParagraph(paragraphs_[i]);
        breakParagraph(i, result);
    }
    const auto maxLines = static_cast<std::size_t>(std::max(input_.maxLines, 1));
    if (lines_.size() > maxLines) {
        lines_.resize(maxLines);
        result.didOverflowHeight = true;
        if (input_.overflow == TextOverflow::ELLIPSIS) {
            // The last kept line shows the rest of its paragraph, as far as it fits.
            Line& last = lines_.back();
            ellipsize(last, paragraphs_[last.paragraph].end);
        }
    }
    if (input_.overflow == TextOverflow::ELLIPSIS) {
        for (Line& line : lines_) {
            if (!line.ellipsized && width(line.start, line.end, false) > static_cast<std::int64_t>(maxWidth) * 64) {
                ellipsize(line, line.end);
            }
        }
    }
    int widest = 0;
    for (const Line& line : lines_) {
        LineInfo info;
        place(line, info, result);
        widest = std::max(widest, info.width);
        result.didOverflowWidth = result.didOverflowWidth || info.width > maxWidth;
        result.lines.push_back(info);
    }
    result.width = std::min(widest, maxWidth);
    return result;
}

}  // namespace

TextLayoutResult layoutText(const FontCollection& fonts, const TextLayoutInput& input) {
    return Paragraphs(fonts, input).run();
}

std::vector<char32_t> uncoveredCharacters(const FontCollection& fonts, std::string_view text,
                                          std::span<const std::string_view> fontKeys) {
    std::vector<char32_t> missing;
    const std::u16string units = platform::text::toUtf16(text);
    for (std::size_t i = 0; i < units.size();) {
        UChar32 c = 0;
        U16_NEXT(units.data(), i, units.size(), c);
        if (fonts.fontFor(static_cast<char32_t>(c), fontKeys) == nullptr) {
            missing.push_back(static_cast<char32_t>(c));
        }
    }
    return missing;
}

}  // namespace orv::ui::text
