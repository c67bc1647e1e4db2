#pragma once

#include "ui/resources/FormatArgument.hpp"
#include "ui/resources/LocalizedResource.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/resources/StringEntry.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/files/FileBytes.hpp"

namespace orv::platform::files {
class FileSystem;
}

namespace orv::ui::resources {

// Receives every error a lookup meets (one line of English naming the resource id); the lookup itself
// never throws.
using ResourceLog = std::function<void(std::string_view message)>;

// Resolves resources by key against the bundle folder: texts and plural texts for an environment with
// format arguments, and the bytes of fonts and drawables. A missing or damaged entry is logged and the
// default item's text is shown instead, and when that fails too, the key.
// Thread affinity: any thread; the entry cache is guarded by its own mutex.
class ResourceLookup {
  public:
    ResourceLookup(std::shared_ptr<platform::files::FileSystem> fileSystem, std::filesystem::path bundleFolder,
                   ResourceLog log);

    // Without arguments the text is shown exactly as stored; with them every placeholder is replaced.
    std::string stringOf(const TextResource& resource, const ResourceEnvironment& environment,
                         std::span<const FormatArgument> arguments = {}) const;

    // The text of the quantity's plural category by the environment's rules, else the "other" text.
    std::string pluralOf(const PluralResource& resource, const ResourceEnvironment& environment, std::int64_t quantity,
                         std::span<const FormatArgument> arguments = {}) const;

    // The whole file of the chosen item, at most `maxBytes` long; none (logged) when it cannot be read. A font is
    // mapped from the bundle (its face reads a few tables and the glyphs it draws, not megabytes).
    std::optional<platform::files::FileBytes> bytesOf(const FontResource& resource,
                                                      const ResourceEnvironment& environment,
                                                      std::uint64_t maxBytes) const;
    std::optional<std::vector<std::uint8_t>> bytesOf(const DrawableResource& resource,
                                                     const ResourceEnvironment& environment,
                                                     std::uint64_t maxBytes) const;

    // How many entries were read from the bundle so far (cache misses); for tests of the cache.
    std::size_t entryReads() const;

  private:
    // Entries are at most this long; a longer size in an item is a damaged table.
    static constexpr std::int64_t MAX_ENTRY_BYTES = 1 << 20;

    using EntryKey = std::tuple<std::string, std::int64_t, std::int64_t>;
    // A decoded entry, or the error its read met (kept so that one damaged entry is logged once).
    using CachedEntry = std::variant<StringEntry, std::string>;

    const StringEntry& entryOf(const LocaleEntry& item) const;
    // The chosen item's file through `read`, or none (logged).
    template <typename Bytes, typename Read>
    std::optional<Bytes> wholeFile(std::string_view id, std::span<const LocaleEntry> items,
                                   const ResourceEnvironment& environment, const Read& read) const;
    void report(std::string_view id, std::string_view message) const;

    std::shared_ptr<platform::files::FileSystem> fileSystem_;
    std::filesystem::path bundleFolder_;
    ResourceLog log_;
    mutable std::mutex mutex_;  // guards cache_ and reads_
    mutable std::map<EntryKey, CachedEntry> cache_;
    mutable std::size_t reads_ = 0;
};

}  // namespace orv::ui::resources
