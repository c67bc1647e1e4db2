#pragma once

#include "core/model/TextForm.hpp"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace orv::services::addons {

// A pack's addon.json: {"id": ..., "format": <32-bit integer>, "version": ..., "console": <text or null>},
// read leniently, other keys ignored. A pack is complete exactly when its folder holds a valid one.
struct AddOnDescriptor {
    std::string id;
    std::int32_t format = 0;
    std::string version;
    std::optional<std::string> console;

    // The highest pack format this app installs (the installer checks it).
    static constexpr std::int32_t supportedFormat = 4;
    // Longest addon.json read, in bytes.
    static constexpr std::size_t maxBytes = 64 * 1024;

    // The descriptor of an addon.json text; none for text that is not one (malformed, a missing key, a wrong
    // type, "format" not a JSON number), for an id that fails AddOnFiles::isId and for a blank version.
    static std::optional<AddOnDescriptor> parse(std::string_view text);

    bool operator==(const AddOnDescriptor&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AddOnDescriptor& descriptor) {
    core::model::RecordText(out, "AddOnDescriptor")
        .field("id", descriptor.id)
        .field("format", descriptor.format)
        .field("version", descriptor.version)
        .field("console", descriptor.console);
    return out;
}

}  // namespace orv::services::addons
