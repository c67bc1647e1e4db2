#include "core/catalog/SearchText.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "platform/text/LowerCase.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::catalog {
namespace {

namespace text = platform::text;

// Full-width forms of the half-width katakana U+FF66..U+FF9D, by offset from U+FF66.
constexpr std::u32string_view HALF_WIDTH_KATAKANA =
    U"ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン";
static_assert(HALF_WIDTH_KATAKANA.size() == 56);
constexpr std::u32string_view VOICED_BASES = U"うかきくけこさしすせそたちつてとはひふへほ";
constexpr std::u32string_view SEMI_VOICED_BASES = U"はひふへほ";

constexpr char32_t LATIN_FIRST = 0x00C0;
constexpr char32_t LATIN_LAST = 0x017F;
constexpr char32_t FULL_WIDTH_OFFSET = 0xFEE0;
constexpr char32_t KATAKANA_OFFSET = 0x60;

struct LatinFold {
    std::string_view replacement;
    std::u32string_view characters;
};

constexpr std::array<LatinFold, 24> LATIN_FOLDS{{
    {"a", U"àáâãäåāăą"}, {"c", U"çćĉċč"}, {"d", U"ďđð"}, {"e", U"èéêëēĕėęě"},  {"g", U"ĝğġģ"},  {"h", U"ĥħ"},
    {"i", U"ìíîïĩīĭįı"}, {"j", U"ĵ"},     {"k", U"ķ"},   {"l", U"ĺļľŀł"},      {"n", U"ñńņňŉ"}, {"o", U"òóôõöøōŏő"},
    {"r", U"ŕŗř"},       {"s", U"śŝşšſ"}, {"t", U"ţťŧ"}, {"u", U"ùúûüũūŭůűų"}, {"w", U"ŵ"},     {"y", U"ýÿŷ"},
    {"z", U"źżž"},       {"ss", U"ß"},    {"ae", U"æ"},  {"oe", U"œ"},         {"th", U"þ"},    {"ij", U"ĳ"},
}};

// Replacement of each code point of the Latin range; empty for those that stay as they are.
using LatinTable = std::array<std::string_view, LATIN_LAST - LATIN_FIRST + 1>;

constexpr LatinTable makeLatinTable() {
    LatinTable table{};
    for (const LatinFold& fold : LATIN_FOLDS) {
        for (char32_t c : fold.characters)
            table[c - LATIN_FIRST] = fold.replacement;
    }
    return table;
}

constexpr LatinTable LATIN_TABLE = makeLatinTable();

bool isLetterOrDigit(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
            return true;
        default:
            return false;
    }
}

bool isMark(char32_t c) {
    if (c < 0x300)
        return false;  // no mark comes before the combining diacritics
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The folded text being built: letters and digits with one space between words.
class FoldBuffer {
  public:
    explicit FoldBuffer(std::size_t capacity) { out_.reserve(capacity); }

    // Letters and digits are appended (after one space when a separator is pending); anything else only
    // marks a separator.
    void append(char32_t c) {
        if (!isLetterOrDigit(c)) {
            separatorPending_ = true;
            return;
        }
        if (separatorPending_ && !out_.empty())
            out_.push_back(' ');
        separatorPending_ = false;
        last_ = out_.size();
        text::appendCodePoint(out_, c);
    }

    // Joins a (semi-)voiced sound mark to the last character when it is one of `bases`; otherwise the mark
    // is dropped. The pending separator stays as it is.
    void modifyLast(std::u32string_view bases, char32_t delta) {
        if (out_.empty())
            return;
        const char32_t lastChar = text::decodeCodePoint(out_, last_).codePoint;
        if (bases.find(lastChar) == std::u32string_view::npos)
            return;
        out_.resize(last_);
        text::appendCodePoint(out_, lastChar == U'う' ? U'ゔ' : lastChar + delta);
    }

    std::string take() { return std::move(out_); }

  private:
    std::string out_;
    std::size_t last_ = 0;  // byte offset of the last appended code point
    bool separatorPending_ = false;
};

// Byte length of the UTF-8 sequence that starts with `lead` (fold's output is always well-formed).
std::size_t sequenceLength(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte < 0x80)
        return 1;
    if (byte < 0xE0)
        return 2;
    if (byte < 0xF0)
        return 3;
    return 4;
}

// True when the code point starting at byte p of the folded text `f` is a word of its own.
bool single(std::string_view f, std::size_t p) {
    if (p >= f.size() || f[p] == ' ')
        return false;
    if (p > 0 && f[p - 1] != ' ')
        return false;
    const std::size_t next = p + sequenceLength(f[p]);
    return next >= f.size() || f[next] == ' ';
}

// fold for a text of ASCII alone (most titles), in one pass: the same steps without decoding or tables.
std::string foldAscii(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    bool separatorPending = false;
    for (char c : input) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c == '\'')
            continue;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            separatorPending = true;
            continue;
        }
        if (separatorPending && !out.empty())
            out.push_back(' ');
        separatorPending = false;
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string SearchText::fold(std::string_view input) {
    if (std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return foldAscii(input);
    const std::string lower = text::lowercase(input);
    FoldBuffer buffer(lower.size());
    text::forEachCodePoint(lower, [&](char32_t c) {
        if (c == 0x3099 || c == 0xFF9E) {
            buffer.modifyLast(VOICED_BASES, 1);
            return;
        }
        if (c == 0x309A || c == 0xFF9F) {
            buffer.modifyLast(SEMI_VOICED_BASES, 2);
            return;
        }
        if (c == 0x0027 || c == 0x02BC || c == 0x2019)
            return;  // don't -> dont
        if (isMark(c))
            return;  // a decomposed accent
        if (c >= 0xFF66 && c <= 0xFF9D)
            c = HALF_WIDTH_KATAKANA[c - 0xFF66];
        if (c >= 0xFF01 && c <= 0xFF5E) {
            c -= FULL_WIDTH_OFFSET;
            if (c >= 'A' && c <= 'Z')
                c += 'a' - 'A';
            buffer.append(c);
        } else if (c >= 0x30A1 && c <= 0x30F6) {
            buffer.append(c - KATAKANA_OFFSET);
        } else if (c >= LATIN_FIRST && c <= LATIN_LAST && !LATIN_TABLE[c - LATIN_FIRST].empty()) {
            for (char r : LATIN_TABLE[c - LATIN_FIRST])
                buffer.append(static_cast<char32_t>(r));
        } else {
            buffer.append(c);
        }
    });
    return buffer.take();
}

std::string SearchText::key(std::string_view input) {
    const std::string f = fold(input);
    // The joined line, started only once a run of initials is found.
    std::string joined;
    bool found = false;
    std::size_t i = 0;
    while (i < f.size()) {
        const std::size_t afterFirst = i + sequenceLength(f[i]) + 1;
        if (single(f, i) && single(f, afterFirst)) {
            if (!found) {
                found = true;
                joined.reserve(f.size());
                joined.assign(f, 0, i);
            }
            while (single(f, i)) {
                const std::size_t length = sequenceLength(f[i]);
                joined.append(f, i, length);
                i += length + 1;
            }
            if (i < f.size())
                joined.push_back(' ');
            continue;
        }
        if (found)
            joined.push_back(f[i]);
        ++i;
    }
    if (!found)
        return f;
    return f + "\n" + joined;
}

}  // namespace orv::core::catalog
