#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace orv::core::database::testing {

// A file of `bytes` (a whole number of 1 KiB pages, at least 3) made to cost a page reader the most: page 1 a
// sound header over an empty schema table, page 2 an overflow page whose next page is itself, and every other page
// a table leaf full of cells whose payloads claim almost the whole file and run onto page 2.
inline std::vector<std::uint8_t> selfLinkedOverflowImage(std::uint32_t bytes) {
    constexpr std::uint32_t PAGE = 1024;
    const std::uint32_t pages = bytes / PAGE;
    std::vector<std::uint8_t> image(std::size_t{pages} * PAGE, 0);
    auto put16 = [&](std::size_t at, std::uint32_t value) {
        image[at] = static_cast<std::uint8_t>(value >> 8);
        image[at + 1] = static_cast<std::uint8_t>(value);
    };
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        put16(at, value >> 16);
        put16(at + 2, value);
    };
    std::memcpy(image.data(), "SQLite format 3", 16);
    put16(16, PAGE);
    image[18] = image[19] = 1;
    image[21] = 64;
    image[22] = 32;
    image[23] = 32;
    put32(28, pages);
    put32(44, 4);
    put32(56, 1);
    image[100] = 13;  // the schema table: an empty leaf
    put16(105, PAGE);
    put32(PAGE, 2);  // page 2 goes on to itself

    // A table leaf's payload keeps (u - 12) * 32 / 255 - 23 bytes on its page when the rest fills whole overflow
    // pages: the size below claims pages - 2 of them.
    constexpr std::uint32_t KEPT = (PAGE - 12) * 32 / 255 - 23;
    const std::uint32_t size = KEPT + (pages - 2) * (PAGE - 4);
    std::vector<std::uint8_t> cell;
    // A varint of `width` bytes, 7 bits each (the leading ones may be 0x80).
    auto varint = [&](std::uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i)
            cell.push_back(static_cast<std::uint8_t>((i ? 0x80 : 0) | ((value >> (7 * i)) & 0x7f)));
    };
    varint(size, 4);
    varint(1, 1);  // rowid
    varint(6, 1);  // the record: a header of 6 bytes, then one text of the rest's size
    varint((size - 6) * 2 + 13, 5);
    cell.resize(cell.size() + KEPT - 6, 'x');
    for (std::uint32_t shift : {24u, 16u, 8u, 0u})
        cell.push_back(static_cast<std::uint8_t>(2u >> shift));
    const auto cells = static_cast<std::uint32_t>((PAGE - 8) / (cell.size() + 2));
    for (std::uint32_t page = 3; page <= pages; ++page) {
        const std::size_t base = std::size_t{page - 1} * PAGE;
        image[base] = 13;
        put16(base + 3, cells);
        const std::uint32_t content = PAGE - cells * static_cast<std::uint32_t>(cell.size());
        put16(base + 5, content);
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::uint32_t at = content + i * static_cast<std::uint32_t>(cell.size());
            put16(base + 8 + 2 * i, at);
            std::memcpy(image.data() + base + at, cell.data(), cell.size());
        }
    }
    return image;
}

}  // namespace orv::core::database::testing
