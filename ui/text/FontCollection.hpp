#pragma once

#include "ui/text/FontFace.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ui::resources {
class ResourceLookup;
struct FontResource;
struct ResourceEnvironment;
}  // namespace orv::ui::resources

namespace orv::ui::text {

// The fonts text is set in, by resource key ("font:dotgothic16_regular"), and the fallback chain that ends
// every lookup: a character is drawn by the first font of (span font, style font, fallbacks...) that has
// a glyph for it. Thread affinity: one thread (the faces are FreeType's).
class FontCollection {
  public:
    // Adds or replaces the font under `key`; throws FontLoadError when the bytes are no font.
    const FontFace& add(std::string key, platform::files::FileBytes bytes);

    // Loads a font resource through the lookup (mapped, at most `maxBytes`) under its id; false when
    // it cannot be read (the lookup logs why) or FreeType refuses it. A font already loaded is kept.
    bool load(const resources::FontResource& resource, const resources::ResourceLookup& lookup,
              const resources::ResourceEnvironment& environment, std::uint64_t maxBytes = 64u << 20);

    // Options for the font under `key`, taken by it when it is added or loaded (now or later).
    void setOptions(std::string key, FontFaceOptions options);

    // Whether a font has that key; unlike find, a missing key is not remembered as asked for.
    bool contains(std::string_view key) const { return fonts_.find(key) != fonts_.end(); }

    // Nullptr when no font has that key (the key is then remembered as asked for: adding it later moves the
    // generation on).
    const FontFace* find(std::string_view key) const;

    // Keys tried after a text's own fonts, in order (e.g. the base font, then Unifont).
    void setFallbacks(std::vector<std::string> keys) { fallbacks_ = std::move(keys); }
    const std::vector<std::string>& fallbacks() const { return fallbacks_; }

    // The first font of the chain (the given keys, then the fallbacks; unknown keys skipped) that has a
    // glyph for the code point; nullptr when none has.
    const FontFace* fontFor(char32_t codePoint, std::span<const std::string_view> keys) const;

    // Changes when a font is replaced or a font is added under a key looked up before while missing: the two cases
    // in which a layout or glyph bitmap made before could differ now, so caches keyed by it are not reused. A font
    // under a key nobody asked for yet leaves it (and the caches) as they are.
    std::uint64_t generation() const { return generation_; }

  private:
    std::map<std::string, std::unique_ptr<FontFace>, std::less<>> fonts_;
    std::vector<std::string> fallbacks_;
    std::map<std::string, FontFaceOptions, std::less<>> options_;
    mutable std::set<std::string, std::less<>> missed_;  // keys find() was asked for while no font had them
    std::uint64_t generation_ = 0;
};

}  // namespace orv::ui::text
