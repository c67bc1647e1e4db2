// Fuzzes stored-PSF recognition, the raw inflate glue and the gzip member parsing of `packed`: recognition and
// inflate never throw, inflate never passes its limit, and `packed` refuses a bad gzip member only with
// std::invalid_argument.

#include <cstdlib>
#include <span>
#include <stdexcept>

#include "core/archive/StoredPsf.hpp"
#include "core/archive/ZlibGlue.hpp"

namespace {

constexpr int32_t INFLATE_LIMIT = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orv::core::archive::StoredPsf;
    const std::span<const uint8_t> bytes(data, size);
    (void)StoredPsf::isStored(bytes);

    // The input as raw deflate data, with the first byte choosing the first buffer size.
    if (size >= 1) {
        const int32_t expected = static_cast<int32_t>(data[0]) * 97;
        const auto inflated = orv::core::archive::platformInflate(bytes.subspan(1), INFLATE_LIMIT, expected);
        if (inflated && inflated->size() > static_cast<size_t>(INFLATE_LIMIT)) {
            std::abort();
        }
    }

    // The input as what a gzip function returned.
    const StoredPsf::Parts parts{.reserved = {1, 2, 3}, .program = {4, 5}, .tail = {'[', 'T', ']'}, .version = 0x22};
    try {
        const std::vector<uint8_t> file =
            StoredPsf::packed(parts, [&](std::span<const uint8_t>) { return std::vector<uint8_t>(data, data + size); });
        if (file.size() < 16 + 3 + 3 || file[3] != 0x22) {
            std::abort();
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
