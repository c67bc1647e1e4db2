// Text boundaries over ICU break iterators: one character and one word iterator per thread, given the text anew on
// each call (the texts are a text field's, short). A word segment is one whose rule status is not "none" (letters,
// numbers, kana, ideographs); spaces and punctuation are the others.
#include "ui/text/TextBoundaries.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace orv::ui::text {
namespace {

std::unique_ptr<icu::BreakIterator> make(bool words) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        words ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(it) : nullptr;
}

// The thread's iterator of that kind, set over `text` (aliased, not copied: valid for this call only).
icu::BreakIterator* over(std::u16string_view text, bool words) {
    thread_local std::unique_ptr<icu::BreakIterator> graphemes = make(false);
    thread_local std::unique_ptr<icu::BreakIterator> wordIterator = make(true);
    thread_local icu::UnicodeString holder;
    icu::BreakIterator* it = words ? wordIterator.get() : graphemes.get();
    if (!it)
        return nullptr;
    holder.setTo(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
    it->setText(holder);
    return it;
}

int32_t clampOffset(std::u16string_view text, std::size_t offset) {
    return static_cast<int32_t>(std::min(offset, text.size()));
}

bool isWordSegment(icu::BreakIterator& it) {
    return it.getRuleStatus() >= UBRK_WORD_NONE_LIMIT;
}

}  // namespace

std::size_t previousGraphemeBoundary(std::u16string_view text, std::size_t offset) {
    int32_t at = clampOffset(text, offset);
    if (at == 0)
        return 0;
    icu::BreakIterator* it = over(text, false);
    if (!it)
        return static_cast<std::size_t>(at - 1);
    int32_t before = it->preceding(at);
    return before == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(before);
}

std::size_t nextGraphemeBoundary(std::u16string_view text, std::size_t offset) {
    int32_t at = clampOffset(text, offset);
    if (static_cast<std::size_t>(at) == text.size())
        return text.size();
    icu::BreakIterator* it = over(text, false);
    if (!it)
        return static_cast<std::size_t>(at + 1);
    int32_t after = it->following(at);
    return after == icu::BreakIterator::DONE ? text.size() : static_cast<std::size_t>(after);
}

std::size_t graphemeBoundaryAtOrBefore(std::u16string_view text, std::size_t offset) {
    int32_t at = clampOffset(text, offset);
    if (at == 0 || static_cast<std::size_t>(at) == text.size())
        return static_cast<std::size_t>(at);
    icu::BreakIterator* it = over(text, false);
    if (!it || it->isBoundary(at))
        return static_cast<std::size_t>(at);
    int32_t before = it->preceding(at);
    return before == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(before);
}

std::size_t previousWordStart(std::u16string_view text, std::size_t offset) {
    int32_t at = clampOffset(text, offset);
    icu::BreakIterator* it = over(text, true);
    if (!it)
        return 0;
    while (at > 0) {
        int32_t start = it->preceding(at);
        if (start == icu::BreakIterator::DONE)
            return 0;
        it->following(start);
        if (isWordSegment(*it))
            return static_cast<std::size_t>(start);
        at = start;
    }
    return 0;
}

std::size_t nextWordEnd(std::u16string_view text, std::size_t offset) {
    int32_t at = clampOffset(text, offset);
    icu::BreakIterator* it = over(text, true);
    if (!it)
        return text.size();
    for (int32_t end = it->following(at); end != icu::BreakIterator::DONE; end = it->next()) {
        if (isWordSegment(*it))
            return static_cast<std::size_t>(end);
    }
    return text.size();
}

std::pair<std::size_t, std::size_t> segmentAt(std::u16string_view text, std::size_t offset) {
    if (text.empty())
        return {0, 0};
    int32_t at = std::min(clampOffset(text, offset), static_cast<int32_t>(text.size()) - 1);
    icu::BreakIterator* it = over(text, true);
    if (!it)
        return {0, text.size()};
    int32_t end = it->following(at);
    if (end == icu::BreakIterator::DONE)
        end = static_cast<int32_t>(text.size());
    int32_t start = it->preceding(end);
    if (start == icu::BreakIterator::DONE)
        start = 0;
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

}  // namespace orv::ui::text
