#pragma once

#include "testing/http/LoggedRequest.hpp"

#include <string>

namespace orv::testing::http {

// A certificate with its private key, both PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

// Certificates made with libcrypto when first asked for (P-256 keys, SHA-256 signatures), the same for the whole
// test program. Only `trusted`, `otherName` and `expired` are signed by the authority.
struct TestCertificates {
    // The certificate authority the tests trust (CA:TRUE).
    TestCertificate authority;
    // For 127.0.0.1 and localhost, valid from a day ago for ten years.
    TestCertificate trusted;
    // For "other.invalid" only.
    TestCertificate otherName;
    // For 127.0.0.1 and localhost, expired yesterday.
    TestCertificate expired;
    // For 127.0.0.1 and localhost, signed by its own key.
    TestCertificate selfSigned;
};

// Thread-safe; made once.
const TestCertificates& testCertificates();

// The certificate and key a server of that kind shows.
const TestCertificate& certificateFor(ServerCertificate kind);

}  // namespace orv::testing::http
