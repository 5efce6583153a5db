/*
 * Builds a throwaway EC key and self-signed certificate at construction, hands both to an httplib
 * SSL server bound to a free loopback port, and runs its listen loop on a separate thread. The
 * handler counts each request it answers, and that count is read back through requestsServed. The
 * destructor stops the server before joining its thread.
 */
#include "SelfSignedServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace tallyglass::test {
namespace {

// Deleters let the key and certificate be freed on every path, including when require throws
// partway through setup.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("self-signed certificate: ") + what);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are both this certificate because it signs itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

// The handler increments this on the server thread while the test thread reads it, so it is
// atomic.
struct SelfSignedServer::Counter {
    std::atomic<int> served{0};
};

SelfSignedServer::SelfSignedServer() : counter_(std::make_unique<Counter>()) {
    // An EC key: generated in a millisecond, unlike RSA.
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    require(key != nullptr, "key");
    std::unique_ptr<X509, CertFree> cert(X509_new());
    require(cert != nullptr, "certificate");
    // Version value 2 means X.509 v3, which extensions such as subjectAltName need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago to an hour ahead, so small clock differences cannot make it expire or
    // not yet be valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    // The name matches, so the only thing wrong is who signed it.
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    require(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    server_ = std::make_unique<httplib::SSLServer>(cert.get(), key.get());
    require(server_->is_valid(), "server");
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
        ++counter_->served;
        response.set_content("{}", "application/json");
    });
    // Each connection handles one request and then closes.
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    require(port_ > 0, "bind");
    // The constructor waits until the server is running, so url() can be used as soon as it
    // returns.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stopping first makes listen_after_bind return; otherwise join would wait forever.
SelfSignedServer::~SelfSignedServer() {
    server_->stop();
    thread_.join();
}

std::string SelfSignedServer::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

int SelfSignedServer::requestsServed() const { return counter_->served; }

}  // namespace tallyglass::test
