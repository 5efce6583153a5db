#include "TLSStandIn.h"

#include "BenchFixture.h"

#include "ServiceRoutes.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tallyglass::bench {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Where Debian's libcurl finds the system's roots; the program reads nothing else.
constexpr const char* systemBundle = "/etc/ssl/certs/ca-certificates.crt";
// Every host the program sends to, the tools' sign-in origin included.
constexpr const char* serviceNames =
    "DNS:claude.ai,DNS:chatgpt.com,DNS:cursor.com,DNS:api.github.com,DNS:github.com,DNS:api.anthropic.com";

void require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("TLS stand-in: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

Cert certificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new());
    require(cert != nullptr, "certificate");
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer != nullptr ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (issuer == nullptr) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), signer, NID_subject_alt_name, serviceNames);
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    }
    require(X509_sign(cert.get(), issuerKey, EVP_sha256()) > 0, "signature");
    return cert;
}

std::string pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return text;
}

}  // namespace

TLSStandIn::TLSStandIn(const std::filesystem::path& folder) : bundle_(folder / "ca-certificates.crt") {
    for (const auto& [path, name] : ServiceRoutes::all()) bodies_[path] = fixture(name);

    // EC keys: made in a millisecond, unlike RSA.
    const Key caKey(EVP_EC_gen("P-256"));
    const Key serverKey(EVP_EC_gen("P-256"));
    require(caKey && serverKey, "key");
    const Cert ca = certificate("tallyglass bench authority", caKey.get(), nullptr, caKey.get(), 1);
    const Cert leaf = certificate("claude.ai", serverKey.get(), ca.get(), caKey.get(), 2);

    std::ifstream system(systemBundle, std::ios::binary);
    std::ostringstream roots;
    roots << system.rdbuf();
    std::ofstream bundle(bundle_, std::ios::binary);
    bundle << roots.str() << pem(ca.get());
    require(bundle.flush().good(), "cannot write the bundle");

    server_ = std::make_unique<httplib::SSLServer>(leaf.get(), serverKey.get());
    require(server_->is_valid(), "server");
    const auto answer = [this](const httplib::Request& request, httplib::Response& response) {
        const auto found = bodies_.find(request.path);
        if (found == bodies_.end()) {
            ++unknown_;
            response.status = 404;
            return;
        }
        ++served_;
        response.set_content(found->second, "application/json");
    };
    server_->Get(".*", answer);
    server_->Post(".*", answer);
    serverPort_ = server_->bind_to_any_port("127.0.0.1");
    require(serverPort_ > 0, "bind");
    serverThread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    require(listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 16) == 0 &&
                ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "proxy socket");
    proxyPort_ = ntohs(address.sin_port);
    proxyThread_ = std::thread([this] { tunnel(); });
}

TLSStandIn::~TLSStandIn() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    proxyThread_.join();
    ::close(listener_);
    server_->stop();
    serverThread_.join();
}

std::string TLSStandIn::proxyURL() const { return "http://127.0.0.1:" + std::to_string(proxyPort_); }

void TLSStandIn::tunnel() {
    while (!stopping_) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (stopping_) return;
            continue;
        }
        // Each tunnel lives as long as the program keeps its connection open.
        std::thread([client, port = serverPort_] { relay(client, port); }).detach();
    }
}

void TLSStandIn::relay(int client, int port) {
    // The CONNECT request and its headers, up to the blank line; the host named does not
    // matter: every service is the one server.
    std::string head;
    char byte = 0;
    while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos && ::read(client, &byte, 1) == 1) {
        head.push_back(byte);
    }
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = head.rfind("CONNECT ", 0) == 0 && server >= 0 &&
                           ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const std::string reply =
        connected ? "HTTP/1.1 200 Connection established\r\n\r\n" : "HTTP/1.1 502 Bad Gateway\r\n\r\n";
    if (::write(client, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size()) && connected) {
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        bool open = true;
        while (open && ::poll(ends, 2, -1) > 0) {
            for (int i = 0; i < 2 && open; ++i) {
                if ((ends[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
                open = got > 0 && ::write(ends[1 - i].fd, buffer, static_cast<std::size_t>(got)) == got;
            }
        }
    }
    if (server >= 0) ::close(server);
    ::close(client);
}

}  // namespace tallyglass::bench
