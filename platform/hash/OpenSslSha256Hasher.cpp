// Design note. Two states:
//   open     - from construction; context_ holds an initialised EVP context and update() feeds it;
//   finished - after digest() (or hex()); context_ is released and stays empty. Every later digest(), and every
//              update() with a valid range, throws StateError. A hasher is never reopened.
// The range test of update() comes before the state test, and the state test before the empty-length shortcut.

#include "platform/hash/OpenSslSha256Hasher.hpp"

#include <openssl/evp.h>

#include <new>
#include <stdexcept>

#include "platform/errors/StateError.hpp"

namespace orv::platform::hash {

namespace {
constexpr const char* DIGEST_TAKEN = "The digest was taken already";
}

void OpenSslSha256Hasher::ContextDeleter::operator()(evp_md_ctx_st* context) const {
    EVP_MD_CTX_free(context);
}

OpenSslSha256Hasher::OpenSslSha256Hasher() : context_(EVP_MD_CTX_new()) {
    if (!context_)
        throw std::bad_alloc();
    if (EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void OpenSslSha256Hasher::update(std::span<const std::uint8_t> bytes, std::int32_t offset, std::int32_t length) {
    const std::int64_t end = static_cast<std::int64_t>(offset) + length;
    if (offset < 0 || length < 0 || end > static_cast<std::int64_t>(bytes.size())) {
        throw std::invalid_argument("Outside the array");
    }
    if (!context_)
        throw platform::errors::StateError(DIGEST_TAKEN);
    if (length == 0)
        return;
    if (EVP_DigestUpdate(context_.get(), bytes.data() + offset, static_cast<std::size_t>(length)) != 1) {
        throw std::runtime_error("SHA-256 update failed");
    }
}

Sha256::Digest OpenSslSha256Hasher::digest() {
    if (!context_)
        throw platform::errors::StateError(DIGEST_TAKEN);
    Sha256::Digest digest{};
    unsigned int size = 0;
    const int ok = EVP_DigestFinal_ex(context_.get(), digest.data(), &size);
    context_.reset();
    if (ok != 1 || size != Sha256::DIGEST_BYTES)
        throw std::runtime_error("SHA-256 final failed");
    return digest;
}

}  // namespace orv::platform::hash
