#include "testing/http/detail/TlsContext.hpp"

#include <openssl/pem.h>

namespace orv::testing::http::detail {

bool useCertificate(SSL_CTX& context, const TestCertificate& certificate) {
    BIO* certificateBio =
        BIO_new_mem_buf(certificate.certificatePem.data(), static_cast<int>(certificate.certificatePem.size()));
    BIO* keyBio = BIO_new_mem_buf(certificate.privateKeyPem.data(), static_cast<int>(certificate.privateKeyPem.size()));
    X509* x509 = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    const bool ok = x509 != nullptr && key != nullptr && SSL_CTX_use_certificate(&context, x509) == 1 &&
                    SSL_CTX_use_PrivateKey(&context, key) == 1;
    X509_free(x509);
    EVP_PKEY_free(key);
    BIO_free(certificateBio);
    BIO_free(keyBio);
    return ok;
}

}  // namespace orv::testing::http::detail
