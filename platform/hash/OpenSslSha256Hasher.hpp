#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/hash/Sha256.hpp"

struct evp_md_ctx_st;

namespace orv::platform::hash {

// Sha256::Hasher over OpenSSL's EVP digest interface. Owns its digest context from construction until the
// digest is taken (or the hasher is dropped). Thread affinity: the task that made it.
class OpenSslSha256Hasher final : public Sha256::Hasher {
  public:
    // Throws std::bad_alloc when OpenSSL gives no context.
    OpenSslSha256Hasher();

    using Sha256::Hasher::update;
    Sha256::Digest digest() override;
    void update(std::span<const std::uint8_t> bytes, std::int32_t offset, std::int32_t length) override;

  private:
    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    // Present while open; absent once the digest was taken.
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> context_;
};

}  // namespace orv::platform::hash
