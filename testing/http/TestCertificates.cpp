#include "testing/http/TestCertificates.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace orv::testing::http {

namespace {

constexpr long DAY_SECONDS = 24 * 60 * 60;

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;

void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("Could not make a test certificate: ") + what);
}

Key makeKey() {
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

struct Signed {
    Certificate certificate;
    Key key;
};

// A certificate for `commonName` valid from `fromDays` to `toDays` (relative to now), signed by `issuer` (itself
// when null).
Signed makeCertificate(const std::string& commonName, const char* alternativeNames, bool authority, long fromDays,
                       long toDays, const Signed* issuer) {
    static long serial = 1;
    Signed made{Certificate(X509_new()), makeKey()};
    X509* certificate = made.certificate.get();
    require(certificate != nullptr, "certificate");
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate), fromDays * DAY_SECONDS);
    X509_gmtime_adj(X509_getm_notAfter(certificate), toDays * DAY_SECONDS);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    X509* issuerCertificate = issuer ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    addExtension(certificate, issuerCertificate, NID_basic_constraints, authority ? "critical,CA:TRUE" : "CA:FALSE");
    addExtension(certificate, issuerCertificate, NID_key_usage,
                 authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    addExtension(certificate, issuerCertificate, NID_subject_key_identifier, "hash");
    addExtension(certificate, issuerCertificate, NID_authority_key_identifier, "keyid:always");
    if (alternativeNames != nullptr) {
        addExtension(certificate, issuerCertificate, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, issuerCertificate, NID_subject_alt_name, alternativeNames);
    }
    require(X509_sign(certificate, issuer ? issuer->key.get() : made.key.get(), EVP_sha256()) > 0, "signature");
    return made;
}

std::string pemOf(BIO* bio) {
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(length));
}

TestCertificate pemsOf(const Signed& made) {
    std::unique_ptr<BIO, BioDeleter> certificate(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, BioDeleter> key(BIO_new(BIO_s_mem()));
    require(PEM_write_bio_X509(certificate.get(), made.certificate.get()) == 1, "certificate PEM");
    require(PEM_write_bio_PrivateKey(key.get(), made.key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key PEM");
    return {pemOf(certificate.get()), pemOf(key.get())};
}

TestCertificates makeAll() {
    constexpr const char* LOOPBACK = "IP:127.0.0.1,DNS:localhost";
    const Signed authority = makeCertificate("Orveltide Test Authority", nullptr, true, -1, 3650, nullptr);
    return {
        pemsOf(authority),
        pemsOf(makeCertificate("127.0.0.1", LOOPBACK, false, -1, 3650, &authority)),
        pemsOf(makeCertificate("other.invalid", "DNS:other.invalid", false, -1, 3650, &authority)),
        pemsOf(makeCertificate("127.0.0.1", LOOPBACK, false, -30, -1, &authority)),
        pemsOf(makeCertificate("127.0.0.1", LOOPBACK, false, -1, 3650, nullptr)),
    };
}

}  // namespace

const TestCertificates& testCertificates() {
    static const TestCertificates certificates = makeAll();
    return certificates;
}

const TestCertificate& certificateFor(ServerCertificate kind) {
    const TestCertificates& all = testCertificates();
    switch (kind) {
        case ServerCertificate::OTHER_NAME:
            return all.otherName;
        case ServerCertificate::EXPIRED:
            return all.expired;
        case ServerCertificate::SELF_SIGNED:
            return all.selfSigned;
        case ServerCertificate::TRUSTED:
            break;
    }
    return all.trusted;
}

}  // namespace orv::testing::http
