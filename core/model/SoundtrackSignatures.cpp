#include "core/model/SoundtrackSignatures.hpp"

#include <algorithm>

namespace orv::core::model {

namespace {

bool matches(const SoundtrackSignature& row, std::span<const std::uint8_t> bytes) {
    return bytes.size() >= row.minimumSize && startsWith(bytes, row.bytes);
}

}  // namespace

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

std::optional<SoundtrackSignature> signatureOf(std::span<const std::uint8_t> bytes) {
    for (const SoundtrackSignature& row : SOUNDTRACK_SIGNATURES) {
        if (matches(row, bytes))
            return row;
    }
    return std::nullopt;
}

bool hasSignatureOf(SoundtrackFormat format, bool compressed, std::span<const std::uint8_t> bytes) {
    return std::any_of(SOUNDTRACK_SIGNATURES.begin(), SOUNDTRACK_SIGNATURES.end(), [&](const SoundtrackSignature& row) {
        return row.format == format && row.compressed == compressed && matches(row, bytes);
    });
}

}  // namespace orv::core::model
