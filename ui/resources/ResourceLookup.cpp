// ResourceLookup: resolves texts from the string tables through a cache of decoded entries.
//
// Cache: one slot per (file, offset, size). A slot is filled on the first read of its entry, under the
// mutex, so concurrent first readers share one file read; it is never cleared. A read or decode failure
// fills the slot with its message, so a damaged entry is logged once and not read again.
//
// Resolution: choose the item for the environment -> read the entry -> pick the text (plural category, else
// "other") -> substitute. Any ResourceError on that path is logged with the resource id, and the same is
// tried with the default item; when that fails too the key is shown.
#include "ui/resources/ResourceLookup.hpp"

#include "platform/files/FileSystem.hpp"
#include "ui/resources/ItemChoice.hpp"
#include "ui/resources/PluralCategory.hpp"
#include "ui/resources/ResourceError.hpp"
#include "ui/resources/Substitution.hpp"

#include <algorithm>

namespace orv::ui::resources {
namespace {

const LocaleEntry* defaultItem(std::span<const LocaleEntry> items) {
    const auto found = std::ranges::find_if(items, [](const LocaleEntry& item) { return item.qualifiers.empty(); });
    return found == items.end() ? nullptr : &*found;
}

std::string finish(const std::string& text, std::span<const FormatArgument> arguments) {
    return arguments.empty() ? text : substitute(text, arguments);
}

// The text of the item chosen for the environment; when that fails (reported), the default item's; when that fails
// too, the resource's key. Never throws a ResourceError.
template <typename Resource, typename TextOf, typename Report>
std::string textWithFallback(const Resource& resource, const ResourceEnvironment& environment, TextOf&& textOf,
                             Report&& report) {
    const LocaleEntry* chosen = nullptr;
    try {
        chosen = &chooseItem(resource.id, resource.items, environment);
        return textOf(*chosen);
    } catch (const ResourceError& error) {
        report(error.what());
    }
    if (const LocaleEntry* fallback = defaultItem(resource.items); fallback != nullptr && fallback != chosen) {
        try {
            return textOf(*fallback);
        } catch (const ResourceError& error) {
            report(error.what());
        }
    }
    return resource.key;
}

}  // namespace

ResourceLookup::ResourceLookup(std::shared_ptr<platform::files::FileSystem> fileSystem,
                               std::filesystem::path bundleFolder, ResourceLog log)
    : fileSystem_(std::move(fileSystem)), bundleFolder_(std::move(bundleFolder)), log_(std::move(log)) {}

void ResourceLookup::report(std::string_view id, std::string_view message) const {
    if (log_) {
        log_(std::string(id) + ": " + std::string(message));
    }
}

const StringEntry& ResourceLookup::entryOf(const LocaleEntry& item) const {
    const std::lock_guard lock(mutex_);
    EntryKey key{item.path, item.offset, item.size};
    auto slot = cache_.find(key);
    if (slot == cache_.end()) {
        CachedEntry entry;
        try {
            if (item.offset < 0 || item.size < 0 || item.size > MAX_ENTRY_BYTES) {
                throw ResourceError("Entry of " + item.path + " has offset " + std::to_string(item.offset) +
                                    " and size " + std::to_string(item.size));
            }
            ++reads_;
            const std::vector<std::uint8_t> bytes =
                fileSystem_->readAt(bundleFolder_ / item.path, static_cast<std::uint64_t>(item.offset),
                                    static_cast<std::size_t>(item.size));
            if (bytes.size() != static_cast<std::size_t>(item.size)) {
                throw ResourceError("Short read of " + item.path + " at " + std::to_string(item.offset) + ": " +
                                    std::to_string(bytes.size()) + " of " + std::to_string(item.size) + " bytes");
            }
            entry = decodeStringEntry(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const std::exception& error) {  // ResourceError, IoError
            entry = std::string(error.what());
        }
        slot = cache_.emplace(std::move(key), std::move(entry)).first;
    }
    if (const auto* error = std::get_if<std::string>(&slot->second)) {
        throw ResourceError(*error);
    }
    return std::get<StringEntry>(slot->second);
}

std::string ResourceLookup::stringOf(const TextResource& resource, const ResourceEnvironment& environment,
                                     std::span<const FormatArgument> arguments) const {
    auto textOf = [&](const LocaleEntry& item) {
        const auto* text = std::get_if<std::string>(&entryOf(item));
        if (text == nullptr) {
            throw ResourceError("Entry of " + item.path + " at " + std::to_string(item.offset) + " is no string");
        }
        return finish(*text, arguments);
    };
    return textWithFallback(resource, environment, textOf,
                            [this, &resource](std::string_view message) { report(resource.id, message); });
}

std::string ResourceLookup::pluralOf(const PluralResource& resource, const ResourceEnvironment& environment,
                                     std::int64_t quantity, std::span<const FormatArgument> arguments) const {
    auto textOf = [&](const LocaleEntry& item) {
        const auto* texts = std::get_if<PluralTexts>(&entryOf(item));
        if (texts == nullptr) {
            throw ResourceError("Entry of " + item.path + " at " + std::to_string(item.offset) + " is no plural");
        }
        const PluralCategory category = pluralCategoryFor(environment.language, environment.region, quantity);
        auto text = texts->find(category);
        if (text == texts->end()) {
            text = texts->find(PluralCategory::OTHER);
        }
        if (text == texts->end()) {
            throw ResourceError("Plural entry has neither \"" + std::string(pluralCategoryName(category)) +
                                "\" nor \"other\"");
        }
        return finish(text->second, arguments);
    };
    return textWithFallback(resource, environment, textOf,
                            [this, &resource](std::string_view message) { report(resource.id, message); });
}

template <typename Bytes, typename Read>
std::optional<Bytes> ResourceLookup::wholeFile(std::string_view id, std::span<const LocaleEntry> items,
                                               const ResourceEnvironment& environment, const Read& read) const {
    try {
        const LocaleEntry& item = chooseItem(id, items, environment);
        return read(bundleFolder_ / item.path);
    } catch (const std::exception& error) {  // ResourceError, IoError
        report(id, error.what());
        return std::nullopt;
    }
}

std::optional<platform::files::FileBytes> ResourceLookup::bytesOf(const FontResource& resource,
                                                                  const ResourceEnvironment& environment,
                                                                  std::uint64_t maxBytes) const {
    return wholeFile<platform::files::FileBytes>(
        resource.id, resource.items, environment,
        [&](const std::filesystem::path& file) { return fileSystem_->mapped(file, maxBytes); });
}

std::optional<std::vector<std::uint8_t>> ResourceLookup::bytesOf(const DrawableResource& resource,
                                                                 const ResourceEnvironment& environment,
                                                                 std::uint64_t maxBytes) const {
    return wholeFile<std::vector<std::uint8_t>>(
        resource.id, resource.items, environment,
        [&](const std::filesystem::path& file) { return fileSystem_->read(file, maxBytes); });
}

std::size_t ResourceLookup::entryReads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
}

}  // namespace orv::ui::resources
