#include "platform/hash/Sha256.hpp"

#include <openssl/evp.h>

#include <new>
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

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The calling thread's digest context, set up afresh for each digest: making and freeing one per digest costs
// more than hashing a short input.
EVP_MD_CTX* threadContext() {
    thread_local const std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context)
        throw std::bad_alloc();
    return context.get();
}

// The value of each of HEX_ALPHABET's digits by character; -1 for any other character.
constexpr std::array<std::int8_t, 256> DIGIT_VALUES = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (std::size_t i = 0; i < Sha256::HEX_ALPHABET.size(); ++i)
        values[static_cast<unsigned char>(Sha256::HEX_ALPHABET[i])] = static_cast<std::int8_t>(i);
    return values;
}();

}  // namespace

Sha256::Digest Sha256::digest(std::span<const std::uint8_t> bytes) {
    EVP_MD_CTX* const context = threadContext();
    Digest digest{};
    unsigned int size = 0;
    // Cannot fail for SHA-256 short of a broken OpenSSL; an unusable digest must not pass as a file's identity.
    if (EVP_DigestInit_ex2(context, sha256Algorithm(), nullptr) != 1 ||
        EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context, digest.data(), &size) != 1 || size != DIGEST_BYTES) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return digest;
}

Sha256::Digest Sha256::digest(std::string_view bytes) {
    return digest(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Sha256::hex(std::span<const std::uint8_t> bytes) {
    return hexOf(digest(bytes));
}

std::string Sha256::hex(std::string_view bytes) {
    return hexOf(digest(bytes));
}

bool Sha256::isHex(std::string_view text) {
    return digestOfHex(text).has_value();
}

std::optional<Sha256::Digest> Sha256::digestOfHex(std::string_view text) {
    if (text.size() != HEX_LENGTH)
        return std::nullopt;
    Digest digest{};
    for (std::size_t i = 0; i < DIGEST_BYTES; ++i) {
        const int high = DIGIT_VALUES[static_cast<unsigned char>(text[2 * i])];
        const int low = DIGIT_VALUES[static_cast<unsigned char>(text[2 * i + 1])];
        if (high < 0 || low < 0)
            return std::nullopt;
        digest[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return digest;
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
