/*
 * Filters outside text one code point at a time in a single pass, with one flag remembering
 * whether the last one was a CR.
 */
#include "ui/textfield/InputText.hpp"

#include "platform/text/Utf8.hpp"

namespace orv::ui::textfield {

std::string cleanInputText(std::string_view raw, bool singleLine) {
    std::string out;
    out.reserve(raw.size());
    bool afterCr = false;
    platform::text::forEachCodePoint(raw, [&](char32_t c) {
        bool lf = c == U'\n';
        if (lf && afterCr) {
            afterCr = false;
            return;  // the LF of a CR LF: one break
        }
        // Set before the branches below return, so in CR LF the CR writes the break and the LF is
        // skipped, while LF CR counts as two breaks.
        afterCr = c == U'\r';
        bool lineBreak = lf || c == U'\r' || c == U'\u2028' || c == U'\u2029';
        if (lineBreak || c == U'\t') {
            if (singleLine) {
                out += ' ';
            } else {
                platform::text::appendCodePoint(out, lineBreak ? U'\n' : U'\t');
            }
            return;
        }
        // Tab, CR and LF have returned by now, so this range cannot swallow them.
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return;
        platform::text::appendCodePoint(out, c);
    });
    return out;
}

}  // namespace orv::ui::textfield
