#pragma once

#include "core/model/TextForm.hpp"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orv::core::addons {

// One pack of the add-on index, as the maker's server lists it.
struct AddOnIndexEntry {
    std::string id;
    // Only logged.
    std::string version;
    // Absolute, or relative to the index's address.
    std::string url;
    // Size of the pack file.
    std::int64_t bytes = 0;
    // 64 hexadecimal digits, either letter case.
    std::string sha256;
    std::int32_t format = 1;
    // Size of the installed pack; 0 or less: not given.
    std::int64_t unpackedBytes = 0;

    bool operator==(const AddOnIndexEntry&) const = default;
};

// The add-on index document (frozen: the server's format):
//   {"format": <int32, required>, "addons": [<entry>...] (absent: none)}
//   entry: {"id", "version", "url": <string, required>, "bytes": <int64, required>, "sha256": <string, required>,
//           "format": <int32, absent: 1>, "unpackedBytes": <int64, absent: 0>}
// Read leniently (unquoted keys and strings); keys it does not know are skipped at every level.
struct AddOnIndex {
    // The highest index format this app reads.
    static constexpr std::int32_t supportedFormat = 1;

    std::int32_t format = 0;
    std::vector<AddOnIndexEntry> addons;

    // The index in `text` (UTF-8). Throws platform::json::JsonException for malformed JSON, a missing required key
    // or a value of the wrong type. The format is not checked here.
    static AddOnIndex decode(std::string_view text);

    bool operator==(const AddOnIndex&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const AddOnIndexEntry& entry) {
    model::RecordText(out, "AddOnIndexEntry")
        .field("id", entry.id)
        .field("version", entry.version)
        .field("url", entry.url)
        .field("bytes", entry.bytes)
        .field("sha256", entry.sha256)
        .field("format", entry.format)
        .field("unpackedBytes", entry.unpackedBytes);
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const AddOnIndex& index) {
    model::RecordText(out, "AddOnIndex").field("format", index.format).field("addons", index.addons);
    return out;
}

}  // namespace orv::core::addons
