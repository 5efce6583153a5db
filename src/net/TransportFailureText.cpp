/*
 * Turns a failed transfer into a sentence a person can read. hostOf pulls the host out of the
 * request URL with libcurl's URL parser. transportFailureText then picks a sentence from the
 * libcurl result code in the TransportError and names that host in it. Any code it does not group
 * gets a generic connection line.
 */
#include "net/TransportFailureText.h"

#include <curl/curl.h>

#include <memory>

namespace tallyglass {
namespace {

// An em dash with a space on each side; it joins the two halves of the can't-reach sentence.
constexpr std::string_view dash = " \u2014 ";

// These deleters release the parsed URL handle and the host text libcurl allocates on every return
// path.
struct URLFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

}  // namespace

std::string hostOf(std::string_view url) {
    const std::unique_ptr<CURLU, URLFree> parsed(curl_url());
    if (!parsed) return std::string(url);
    // The view is copied into a std::string because libcurl reads a NUL-terminated string. Any
    // parse failure returns the URL as given rather than an empty host.
    if (curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::string(url);
    }
    char* host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr) {
        return std::string(url);
    }
    // The host is owned only after the null check, and it is copied into the returned string
    // before the deleter frees libcurl's buffer.
    const std::unique_ptr<char, TextFree> owned(host);
    return std::string(host);
}

std::string transportFailureText(const TransportError& error, std::string_view url) {
    const std::string host = hostOf(url);
    switch (error.code()) {
        case CURLE_OPERATION_TIMEDOUT: return host + " took too long to answer.";
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM: return "Can't reach " + host + std::string(dash) + "check your connection.";
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED: return "The secure connection to " + host + " failed.";
        // This code is returned as is: the error's own message is the sentence shown.
        case CURLE_FILESIZE_EXCEEDED: return error.message();
        // What curl reports when a header line, a cookie jar or a token outgrows its own
        // header limits; a real shortage of memory would end the process long before.
        case CURLE_OUT_OF_MEMORY: return "The response was too large.";
        case CURLE_TOO_MANY_REDIRECTS: return host + " redirected too many times.";
        default: return "The connection to " + host + " failed.";
    }
}

}  // namespace tallyglass
