#pragma once

#include "ui/text/TextLayout.hpp"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace orv::ui::text {

// Lays texts out through a cache of the most recent layouts: an equal input (text, spans, style, bounds)
// over the same fonts gives the same result object without a new layout.
// Thread affinity: the collection's (one thread).
class TextMeasurer {
  public:
    explicit TextMeasurer(const FontCollection& fonts, std::size_t capacity = 512);

    std::shared_ptr<const TextLayoutResult> measure(const TextLayoutInput& input);

    // Layouts made so far (cache misses); for tests of the cache.
    std::size_t layoutsMade() const { return layoutsMade_; }

  private:
    using Entry = std::pair<std::string, std::shared_ptr<const TextLayoutResult>>;

    const FontCollection& fonts_;
    std::size_t capacity_;
    std::list<Entry> recent_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t layoutsMade_ = 0;
};

}  // namespace orv::ui::text
