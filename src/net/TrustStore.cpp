#include "net/TrustStore.h"

#include <curl/curl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace tallyglass {

TrustStore::~TrustStore() { X509_STORE_free(store_); }

X509_STORE* TrustStore::store() {
    std::call_once(loaded_, [this] {
        // The bundle libcurl was built to read (Debian: /etc/ssl/certs/ca-certificates.crt),
        // else the CA folder, so trust is exactly what it would have loaded itself.
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        X509_STORE* store = X509_STORE_new();
        if (store == nullptr || info == nullptr) {
            X509_STORE_free(store);
            return;
        }
        const bool loaded = (info->cainfo != nullptr && X509_STORE_load_file(store, info->cainfo) == 1) ||
                            (info->capath != nullptr && X509_STORE_load_path(store, info->capath) == 1);
        if (!loaded) {
            X509_STORE_free(store);
            return;
        }
        store_ = store;
    });
    return store_;
}

}  // namespace tallyglass
