// TextMeasurer: a least-recently-used cache of layouts.
//
// A key is the whole input written out (text, spans, style, bounds) plus the collection's generation, so
// adding a font makes every earlier entry unreachable; unreachable entries age out. measure() either moves
// a hit to the front, or lays out, puts the result in front and drops the oldest past the capacity.
#include "ui/text/TextMeasurer.hpp"

#include "ui/text/FontCollection.hpp"

#include <cstring>

namespace orv::ui::text {
namespace {

void appendNumber(std::string& key, std::uint64_t value) {
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendFloat(std::string& key, std::optional<float> value) {
    std::uint32_t bits = 0;
    if (value) {
        std::memcpy(&bits, &*value, sizeof bits);
    }
    appendNumber(key, value ? (std::uint64_t{1} << 32) | bits : 0);
}

void appendText(std::string& key, std::string_view text) {
    appendNumber(key, text.size());
    key.append(text);
}

std::string keyOf(const TextLayoutInput& input, std::uint64_t generation) {
    std::string key;
    appendNumber(key, generation);
    appendText(key, input.text.text);
    appendNumber(key, input.text.spans.size());
    for (const SpanRange& span : input.text.spans) {
        appendNumber(key, span.start);
        appendNumber(key, span.end);
        appendNumber(key, span.style.fontFamily.has_value());
        appendText(key, span.style.fontFamily.value_or(""));
        appendFloat(key, span.style.fontSize);
    }
    appendText(key, input.style.fontFamily);
    appendFloat(key, input.style.fontSize);
    appendFloat(key, input.style.lineHeight);
    appendNumber(key, static_cast<std::uint32_t>(input.maxWidth));
    appendNumber(key, static_cast<std::uint32_t>(input.maxLines));
    appendNumber(key, static_cast<std::uint64_t>(input.overflow));
    appendNumber(key, input.softWrap);
    return key;
}

}  // namespace

TextMeasurer::TextMeasurer(const FontCollection& fonts, std::size_t capacity)
    : fonts_(fonts), capacity_(std::max<std::size_t>(capacity, 1)) {}

std::shared_ptr<const TextLayoutResult> TextMeasurer::measure(const TextLayoutInput& input) {
    std::string key = keyOf(input, fonts_.generation());
    if (auto found = index_.find(key); found != index_.end()) {
        recent_.splice(recent_.begin(), recent_, found->second);
        return found->second->second;
    }
    auto result = std::make_shared<const TextLayoutResult>(layoutText(fonts_, input));
    ++layoutsMade_;
    recent_.emplace_front(key, result);
    index_.emplace(std::move(key), recent_.begin());
    if (recent_.size() > capacity_) {
        index_.erase(recent_.back().first);
        recent_.pop_back();
    }
    return result;
}

}  // namespace orv::ui::text
