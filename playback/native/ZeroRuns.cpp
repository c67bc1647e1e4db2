#include "playback/native/ZeroRuns.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/bytes/LittleEndian.hpp"

namespace orv::playback::native {

namespace {

constexpr std::size_t HEADER = 8;
constexpr std::size_t WORD = sizeof(std::uint64_t);

bool zeroWordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, WORD);
    return word == 0;
}

// The end of the zeros that begin at `at`.
std::size_t zerosEnd(std::span<const std::uint8_t> bytes, std::size_t at) {
    while (at + WORD <= bytes.size() && zeroWordAt(bytes, at)) {
        at += WORD;
    }
    while (at < bytes.size() && bytes[at] == 0) {
        ++at;
    }
    return at;
}

// Where the first run of at least ZERO_RUN_MIN zeros at or after `at` begins (the end when there is none).
std::size_t nextRun(std::span<const std::uint8_t> bytes, std::size_t at) {
    while (at + ZERO_RUN_MIN <= bytes.size()) {
        if (bytes[at] != 0) {
            ++at;
            continue;
        }
        const std::size_t end = zerosEnd(bytes, at);
        if (end - at >= ZERO_RUN_MIN) {
            return at;
        }
        at = end;
    }
    return bytes.size();
}

void appendLe32(std::vector<std::uint8_t>& out, std::size_t value) {
    const std::size_t at = out.size();
    out.resize(at + 4);
    platform::bytes::putLe32(out, at, static_cast<std::uint32_t>(value));
}

}  // namespace

std::vector<std::uint8_t> withoutZeroRuns(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t zeros = zerosEnd(bytes, at);
        // A short run of zeros at the start of a record is kept in it: it would cost more than it saves.
        const std::size_t kept = zeros - at >= ZERO_RUN_MIN || zeros == bytes.size() ? zeros : at;
        const std::size_t end = nextRun(bytes, kept);
        appendLe32(out, kept - at);
        appendLe32(out, end - kept);
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(kept),
                   bytes.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> withZeroRuns(std::span<const std::uint8_t> squeezed, std::size_t size) {
    std::vector<std::uint8_t> out(size, 0);
    std::size_t at = 0;
    std::size_t read = 0;
    while (read < squeezed.size()) {
        if (squeezed.size() - read < HEADER) {
            return std::nullopt;
        }
        const std::size_t zeros = platform::bytes::le32(squeezed, read);
        const std::size_t kept = platform::bytes::le32(squeezed, read + 4);
        read += HEADER;
        if (zeros > size - at || kept > size - at - zeros || kept > squeezed.size() - read) {
            return std::nullopt;
        }
        at += zeros;
        std::copy_n(squeezed.begin() + static_cast<std::ptrdiff_t>(read), kept,
                    out.begin() + static_cast<std::ptrdiff_t>(at));
        at += kept;
        read += kept;
    }
    if (at != size) {
        return std::nullopt;
    }
    return out;
}

}  // namespace orv::playback::native
