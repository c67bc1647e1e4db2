/*
 * Keeps fonts by key and lets caches notice when an earlier lookup could now end differently.
 * Lookups through find and fontFor record absent keys in missed_; add, which load also ends in,
 * uses up that record and moves generation_.
 */
#include "ui/text/FontCollection.hpp"

#include "ui/resources/LocalizedResource.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::ui::text {

const FontFace& FontCollection::add(std::string key, platform::files::FileBytes bytes) {
    const auto options = options_.find(key);
    // Built before the slot is touched, so a FontLoadError leaves the old font and generation_ as
    // they were.
    auto face = std::make_unique<FontFace>(key, std::move(bytes),
                                           options == options_.end() ? FontFaceOptions{} : options->second);
    auto& slot = fonts_[key];
    if (slot || missed_.erase(key) > 0)
        ++generation_;
    // Frees a replaced face: pointers to it from find or fontFor dangle afterwards.
    slot = std::move(face);
    return *slot;
}

bool FontCollection::load(const resources::FontResource& resource, const resources::ResourceLookup& lookup,
                          const resources::ResourceEnvironment& environment, std::uint64_t maxBytes) {
    // Not find, which would record the key and make a first load move generation_.
    if (contains(resource.id)) {
        return true;
    }
    std::optional<platform::files::FileBytes> bytes = lookup.bytesOf(resource, environment, maxBytes);
    if (!bytes) {
        return false;
    }
    try {
        add(resource.id, std::move(*bytes));
        return true;
    } catch (const FontLoadError&) {
        return false;
    }
}

void FontCollection::setOptions(std::string key, FontFaceOptions options) {
    options_[std::move(key)] = std::move(options);
}

const FontFace* FontCollection::find(std::string_view key) const {
    const auto found = fonts_.find(key);
    if (found != fonts_.end())
        return found->second.get();
    if (missed_.find(key) == missed_.end())
        missed_.emplace(key);
    return nullptr;
}

const FontFace* FontCollection::fontFor(char32_t codePoint, std::span<const std::string_view> keys) const {
    // Misses on the way are recorded by find, so a preferred font added later moves generation_.
    for (std::string_view key : keys) {
        if (const FontFace* face = find(key); face != nullptr && face->hasGlyph(codePoint)) {
            return face;
        }
    }
    for (const std::string& key : fallbacks_) {
        if (const FontFace* face = find(key); face != nullptr && face->hasGlyph(codePoint)) {
            return face;
        }
    }
    return nullptr;
}

}  // namespace orv::ui::text
