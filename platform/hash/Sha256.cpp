#include "platform/hash/Sha256.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>

#include "platform/hash/OpenSslSha256Hasher.hpp"

namespace orv::platform::hash {

std::string Sha256::Hasher::hex() {
    const Digest bytes = digest();
    return hexOf(bytes);
}

void Sha256::Hasher::update(std::string_view text, std::int32_t n) {
    if (n < 1)
        throw std::invalid_argument("The piece length must be at least 1");
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t piece = std::min(text.size() - start, static_cast<std::size_t>(n));
        update(std::span<const std::uint8_t>(data + start, piece), 0, static_cast<std::int32_t>(piece));
        start += piece;
    }
}

namespace {

// SHA-256 fetched from OpenSSL's provider once: an implicit fetch at every digest takes the provider store's
// lock, which the music-file scan's workers, hashing side by side, then queue on. Deliberately never freed.
const EVP_MD* sha256Algorithm() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm != nullptr ? algorithm : EVP_sha256();
}

}  // namespace

std::string Sha256::hex(std::span<const std::uint8_t> bytes) {
    Digest digest{};
    unsigned int size = 0;
    // Cannot fail for SHA-256 short of a broken OpenSSL; an unusable digest must not pass as a file's identity.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, sha256Algorithm(), nullptr) != 1 ||
        size != DIGEST_BYTES) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return hexOf(digest);
}

std::string Sha256::hex(std::string_view bytes) {
    return hex(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool Sha256::isHex(std::string_view text) {
    return text.size() == HEX_LENGTH &&
           std::all_of(text.begin(), text.end(), [](char c) { return HEX_ALPHABET.find(c) != std::string_view::npos; });
}

std::string Sha256::hexOf(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out.push_back(HEX_ALPHABET[byte >> 4]);
        out.push_back(HEX_ALPHABET[byte & 0x0F]);
    }
    return out;
}

std::unique_ptr<Sha256::Hasher> platformSha256Hasher() {
    return std::make_unique<OpenSslSha256Hasher>();
}

}  // namespace orv::platform::hash
