#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orv::platform::hash {

// The SHA-256 that identifies a music file everywhere (manifests, pack checksums, catalog ids, duplicate
// checks), written as 64 lower-case hex digits. Stateless to its callers (each thread keeps one digest context
// for the one-shot digests); any thread.
struct Sha256 {
    static constexpr std::string_view HEX_ALPHABET = "0123456789abcdef";
    static constexpr std::size_t DIGEST_BYTES = 32;
    static constexpr std::size_t HEX_LENGTH = 64;

    using Digest = std::array<std::uint8_t, DIGEST_BYTES>;

    // An incremental digest for input that arrives in pieces: fed by any mix of the two updates, finished by
    // exactly one digest() or hex(). Belongs to the one task that made it; not locked.
    class Hasher {
      public:
        virtual ~Hasher() = default;

        // The digest of everything fed so far; finishes the hasher. StateError "The digest was taken already"
        // when it is finished.
        virtual Digest digest() = 0;
        // digest() as 64 lower-case hex digits.
        std::string hex();
        // Feeds `length` bytes of `bytes` from `offset`. std::invalid_argument "Outside the array" for a
        // negative offset or length or a range past the end (tested before the state); StateError "The digest
        // was taken already" when finished, even for length 0.
        virtual void update(std::span<const std::uint8_t> bytes, std::int32_t offset, std::int32_t length) = 0;
        // Feeds the UTF-8 bytes of `text`, at most `n` bytes (n >= 1) at a time; the digest is that of the whole
        // text whatever n is. An empty text feeds nothing, so it does not fail on a finished hasher.
        void update(std::string_view text, std::int32_t n);
    };

    // The digest of all the bytes. Never fails but for want of memory for the calling thread's digest context, made
    // at its first digest and kept until the thread ends.
    static Digest digest(std::span<const std::uint8_t> bytes);
    static Digest digest(std::string_view bytes);
    // digest() as 64 lower-case hex digits.
    static std::string hex(std::span<const std::uint8_t> bytes);
    static std::string hex(std::string_view bytes);
    // True for exactly 64 characters, each one of HEX_ALPHABET (upper-case digits fail).
    static bool isHex(std::string_view text);
    // The digest `text` writes when isHex(text); none otherwise.
    static std::optional<Digest> digestOfHex(std::string_view text);
    // Two hex digits per byte, lower case.
    static std::string hexOf(std::span<const std::uint8_t> bytes);
};

// A new, open hasher over the system's SHA-256 (never null). Throws std::bad_alloc when no digest context can
// be had.
std::unique_ptr<Sha256::Hasher> platformSha256Hasher();

}  // namespace orv::platform::hash
