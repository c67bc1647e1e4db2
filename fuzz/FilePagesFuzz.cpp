// Fuzzes the page reader that a damaged database's mend uses: the first input byte, when even, makes the rest a
// database file; when odd, the next four bytes (little-endian) give how much of the rest is the file, the remainder
// being its write-ahead log. Every tree the schema table names is read as a table and as an index, then every page
// no tree reached; nothing may read past the bytes, and the page count must fit them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/database/FilePages.hpp"

using orv::core::database::FilePages;
using orv::core::database::StoredRecord;
using orv::core::database::StoredTree;
using orv::core::database::StoredValue;
using orv::core::database::TreeKind;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::vector<uint8_t> file(data + 1, data + size);
    std::vector<uint8_t> log;
    if ((data[0] & 1) && size >= 5) {
        const size_t stated = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8 |
                              static_cast<size_t>(data[3]) << 16 | static_cast<size_t>(data[4]) << 24;
        const size_t fileSize = stated < size - 5 ? stated : size - 5;
        file.assign(data + 5, data + 5 + fileSize);
        log.assign(data + 5 + fileSize, data + size);
    }
    FilePages pages(file, log);
    if (static_cast<uint64_t>(pages.pageCount()) * pages.pageSize() >
        std::max<uint64_t>(file.size(), static_cast<uint64_t>(log.size()) + file.size())) {
        std::abort();
    }
    const StoredTree schema = pages.readTree(1, TreeKind::TABLE);
    for (const StoredRecord& object : schema.records) {
        if (object.values.size() == 5 && object.values[3].kind == StoredValue::Kind::INTEGER &&
            object.values[3].integer > 0 && object.values[3].integer <= 0xffffffff) {
            const auto root = static_cast<uint32_t>(object.values[3].integer);
            pages.readTree(root, TreeKind::TABLE);
            pages.readTree(root, TreeKind::INDEX);
        }
    }
    pages.unreachedTrees(TreeKind::TABLE);
    pages.unreachedTrees(TreeKind::INDEX);
    return 0;
}
