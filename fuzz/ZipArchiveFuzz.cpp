// Fuzzes the zip reader: open and read never throw on bad input (a refusal is nullopt), and a read gives exactly
// the entry's stated size within the byte limit.

#include <cstdlib>
#include <memory>

#include "core/archive/ZipArchive.hpp"

namespace {

constexpr int32_t READ_LIMIT = 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orv::core::archive::ByteArrayZipSource;
    using orv::core::archive::ZipArchive;
    const std::optional<ZipArchive> archive =
        ZipArchive::open(std::make_shared<ByteArrayZipSource>(std::vector<uint8_t>(data, data + size)));
    if (!archive) {
        return 0;
    }
    for (const ZipArchive::Entry& entry : archive->entries()) {
        (void)entry.name();
        const std::optional<std::vector<uint8_t>> bytes = archive->read(entry, READ_LIMIT);
        if (bytes && (static_cast<int64_t>(bytes->size()) != entry.size || entry.size > READ_LIMIT)) {
            std::abort();
        }
    }
    return 0;
}
