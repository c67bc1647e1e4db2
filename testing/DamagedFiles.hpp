#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv::testing {

// The ways a test damages an SQLite file (closed, without a write-ahead log) the way a failing disk or a cut copy
// does.
enum class Damage {
    PAGES_OVERWRITTEN,  // the pages from `first` to `last` hold bytes no page holds
    CUT_SHORT,          // the file ends before page `first`
    BAD_HEADER,         // the first 100 bytes (the header) are garbage
};

inline std::string fileBytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The page size the file's header gives.
inline std::uint32_t pageSizeOf(const std::filesystem::path& file) {
    const std::string bytes = fileBytesOf(file);
    if (bytes.size() < 100)
        throw std::runtime_error("No SQLite header in " + file.string());
    const std::uint32_t size = (static_cast<std::uint8_t>(bytes[16]) << 8) | static_cast<std::uint8_t>(bytes[17]);
    return size == 1 ? 65536 : size;
}

// Damages `file` as `how` says; pages are numbered from 1, as SQLite numbers them.
inline void damage(const std::filesystem::path& file, Damage how, std::uint32_t first = 0, std::uint32_t last = 0) {
    const std::uint32_t pageSize = pageSizeOf(file);
    std::string bytes = fileBytesOf(file);
    // Bytes of no page type, the same on every run.
    std::uint32_t seed = 0x9e3779b9u;
    auto garbage = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<char>(0x80 | (seed >> 24));
    };
    switch (how) {
        case Damage::PAGES_OVERWRITTEN:
            for (std::uint64_t at = std::uint64_t{first - 1} * pageSize;
                 at < std::uint64_t{last} * pageSize && at < bytes.size(); ++at)
                bytes[at] = garbage();
            break;
        case Damage::CUT_SHORT:
            bytes.resize(std::uint64_t{first - 1} * pageSize);
            break;
        case Damage::BAD_HEADER:
            for (std::size_t at = 0; at < 100; ++at)
                bytes[at] = garbage();
            break;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace orv::testing
