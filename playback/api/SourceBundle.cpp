#include "playback/api/SourceBundle.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/bytes/LittleEndian.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/Psf.hpp"

namespace orv::playback::api {
namespace {

void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int byteCount) {
    for (int i = 0; i < byteCount; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void addSize(std::size_t& total, std::size_t more) {
    if (more > std::numeric_limits<std::size_t>::max() - total) {
        throw std::invalid_argument("A bundle of files would be too large");
    }
    total += more;
}

}  // namespace

std::vector<std::uint8_t> SourceBundle::complete(std::span<const std::uint8_t> song, const Companions& companions) {
    // Names are already UTF-8; the byte count is the encoded length.
    for (const auto& [name, data] : companions) {
        if (name.size() > MAX_NAME_LENGTH) {
            throw std::invalid_argument("A companion's name of " + std::to_string(name.size()) + " bytes is too long");
        }
    }
    constexpr std::uint64_t MAX_DATA = std::numeric_limits<std::uint32_t>::max();
    std::size_t total = MAGIC.size() + 1;
    auto account = [&](std::size_t nameLength, std::size_t dataLength) {
        if (dataLength > MAX_DATA)
            throw std::invalid_argument("A bundle of files would be too large");
        addSize(total, 6 + nameLength);
        addSize(total, dataLength);
    };
    account(0, song.size());
    for (const auto& [name, data] : companions)
        account(name.size(), data.size());

    std::vector<std::uint8_t> block;
    block.reserve(total);
    block.insert(block.end(), MAGIC.begin(), MAGIC.end());
    block.push_back(VERSION);
    auto write = [&block](std::string_view name, std::span<const std::uint8_t> data) {
        putLe(block, name.size(), 2);
        block.insert(block.end(), name.begin(), name.end());
        putLe(block, data.size(), 4);
        block.insert(block.end(), data.begin(), data.end());
    };
    write({}, song);
    for (const auto& [name, data] : companions)
        write(name, data);
    return block;
}

bool SourceBundle::isBundle(std::span<const std::uint8_t> bytes) {
    return bytes.size() > MAGIC.size() && std::equal(MAGIC.begin(), MAGIC.end(), bytes.begin()) &&
           bytes[MAGIC.size()] == VERSION;
}

bool SourceBundle::holdsGsf(std::span<const std::uint8_t> bytes) {
    if (!isBundle(bytes))
        return Psf::isGsf(bytes);
    try {
        return Psf::isGsf(songOf(bytes));
    } catch (const AudioDecodeException&) {
        return false;  // a bundle too short for its song holds nothing
    }
}

std::span<const std::uint8_t> SourceBundle::songOf(std::span<const std::uint8_t> bytes) {
    if (!isBundle(bytes))
        return bytes;
    if (bytes.size() < 7)
        throw AudioDecodeException("A bundle of files holds no song", FailureKind::UNREADABLE);
    const std::size_t nameLength = platform::bytes::le16(bytes, 5);
    const std::size_t lengthAt = 7 + nameLength;
    if (bytes.size() < lengthAt + 4)
        throw AudioDecodeException("A bundle of files is cut short", FailureKind::UNREADABLE);
    const std::uint64_t dataLength = platform::bytes::le32(bytes, lengthAt);
    const std::size_t dataAt = lengthAt + 4;
    if (bytes.size() - dataAt < dataLength)
        throw AudioDecodeException("A bundle of files is cut short", FailureKind::UNREADABLE);
    return bytes.subspan(dataAt, static_cast<std::size_t>(dataLength));
}

}  // namespace orv::playback::api
