// Fuzzes the xz reader: any input either decodes or throws PackFormatException, every piece is non-empty and at
// most one LZMA chunk (2 MiB) long, and nothing else escapes.

#include <cstdlib>
#include <memory>

#include "core/archive/PackFormatException.hpp"
#include "core/archive/XzReader.hpp"
#include "fuzz/FuzzInput.hpp"

namespace {

// Small enough that a fuzzed block header cannot make every run zero a large window; the allocation logic is the
// same whatever the limit.
constexpr int32_t DICTIONARY_LIMIT = 4 * 1024 * 1024;
// A few bytes of LZMA2 can unpack to megabytes; decoding stops after this much output.
constexpr size_t OUTPUT_CAP = 64 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto pieces = std::make_shared<orv::fuzz::Pieces>(data, size);
    orv::core::archive::XzReader reader([pieces] { return pieces->next(); }, DICTIONARY_LIMIT);
    size_t total = 0;
    try {
        while (std::optional<std::vector<uint8_t>> piece = reader.next()) {
            if (piece->empty() || piece->size() > 2 * 1024 * 1024) {
                std::abort();
            }
            total += piece->size();
            if (total > OUTPUT_CAP) {
                break;
            }
        }
    } catch (const orv::core::archive::PackFormatException&) {
    }
    return 0;
}
