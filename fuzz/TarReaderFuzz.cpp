// Fuzzes the tar reader: entries are read like the unpacking does (only sizes it accepts) or skipped; any input
// either walks to the end or throws PackFormatException, and a read gives exactly the entry's size.

#include <cstdlib>
#include <memory>

#include "core/archive/PackFormatException.hpp"
#include "core/archive/TarReader.hpp"
#include "fuzz/FuzzInput.hpp"

namespace {

// The caller decides from the entry's size whether to read it; larger entries are skipped.
constexpr int64_t READ_LIMIT = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto pieces = std::make_shared<orv::fuzz::Pieces>(data, size);
    orv::core::archive::TarReader reader([pieces]() -> std::optional<std::vector<uint8_t>> {
        if (pieces->atEnd()) {
            return std::nullopt;
        }
        return pieces->next();
    });
    try {
        bool read = false;
        while (std::optional<orv::core::archive::TarReader::Entry> entry = reader.next()) {
            if (entry->size < 0) {
                std::abort();
            }
            read = !read;  // every other entry is skipped, so skipping is explored too
            if (read && entry->size <= READ_LIMIT) {
                if (static_cast<int64_t>(reader.read().size()) != entry->size || !reader.read().empty()) {
                    std::abort();
                }
            }
        }
    } catch (const orv::core::archive::PackFormatException&) {
    }
    return 0;
}
