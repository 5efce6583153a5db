#pragma once

#include <mutex>

typedef struct x509_store_st X509_STORE;

namespace tallyglass {

// The certificate authorities every TLS connection of a session verifies against, parsed
// once. Left to itself, libcurl's OpenSSL backend parses the system's bundle (some 140
// roots, about a megabyte of heap once parsed) into every multi handle's cache, and the
// session keeps several of those alive with their connections; one store shared by all of
// them holds the same roots once. OpenSSL's store is safe to read from many threads.
class TrustStore {
public:
    TrustStore() = default;
    ~TrustStore();
    TrustStore(const TrustStore&) = delete;
    TrustStore& operator=(const TrustStore&) = delete;

    // The store, loaded from libcurl's own default bundle on the first call; null when
    // that cannot be read (the caller then fails the connection rather than trusting
    // anything).
    X509_STORE* store();

private:
    std::once_flag loaded_;
    X509_STORE* store_ = nullptr;
};

}  // namespace tallyglass
