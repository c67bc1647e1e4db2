#pragma once

#include "testing/http/TestCertificates.hpp"

#include <openssl/ssl.h>

namespace orv::testing::http::detail {

// Loads the certificate and key into a server context; false when OpenSSL refuses them.
bool useCertificate(SSL_CTX& context, const TestCertificate& certificate);

}  // namespace orv::testing::http::detail
