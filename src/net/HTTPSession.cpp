#include "net/HTTPSession.h"

#include "model/CancellationError.h"
#include "model/URL.h"
#include "net/TransportError.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace tallyglass {
namespace {

// Idle handles kept for their open connections; more parallel requests than this
// simply open fresh connections.
constexpr std::size_t maxIdleHandles = 8;
// Like a browser: a handful of redirects, and only to web URLs.
constexpr long maxRedirects = 5;
constexpr const char* webProtocols = "http,https";

struct Transfer {
    HTTPResponse response;
    std::size_t maxBodyBytes = 0;
    bool bodyTooLarge = false;
    std::stop_token stop;
};

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

bool isHTTPS(std::string_view url) {
    constexpr std::string_view scheme = "https:";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

std::optional<std::uint16_t> effectivePort(const URL& url) {
    if (url.port) return url.port;
    if (url.scheme == "https") return std::uint16_t{443};
    if (url.scheme == "http") return std::uint16_t{80};
    return std::nullopt;
}

bool sameOrigin(std::string_view a, std::string_view b) {
    const std::optional<URL> first = URL::parse(a);
    const std::optional<URL> second = URL::parse(b);
    return first && second && first->scheme == second->scheme && first->host == second->host &&
           effectivePort(*first) == effectivePort(*second);
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* userdata) {
    auto& transfer = *static_cast<Transfer*>(userdata);
    const std::size_t length = size * count;
    // Refuse the chunk that would cross the cap rather than buffer it: a hostile or
    // broken server cannot make us hold more than the cap.
    if (length > transfer.maxBodyBytes - transfer.response.body.size()) {
        transfer.bodyTooLarge = true;
        return 0;  // any short count makes curl end the transfer with a write error
    }
    transfer.response.body.append(data, length);
    return length;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* userdata) {
    const std::size_t length = size * count;
    // Only the last response of a chain keeps its fields.
    static_cast<Transfer*>(userdata)->response.headers.addResponseLine(std::string_view(data, length));
    return length;
}

int onProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // curl calls this at least about once a second even while nothing arrives, so a
    // cancelled refresh lets go of its connection within a second.
    return static_cast<Transfer*>(userdata)->stop.stop_requested() ? 1 : 0;
}

std::string tooLargeText(std::size_t maxBodyBytes) {
    constexpr std::size_t mebibyte = 1024 * 1024;
    const std::string size = maxBodyBytes % mebibyte == 0 ? std::to_string(maxBodyBytes / mebibyte) + " MiB"
                                                          : std::to_string(maxBodyBytes) + " bytes";
    return "The response was larger than " + size + ".";
}

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistFree>;

void append(HeaderList& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

HeaderList headerList(const HTTPHeaders& headers) {
    HeaderList list;
    for (const auto& [name, value] : headers.fields()) {
        // "Name:" with nothing after it would tell curl to remove the header; "Name;"
        // is curl's way to send it with an empty value.
        append(list, value.empty() ? name + ";" : name + ": " + value);
    }
    // Browsers do not wait for "100 Continue" before a body; neither do we.
    if (!headers.value("Expect")) append(list, "Expect:");
    return list;
}

// Runs the transfer to its end. curl_easy_perform would notice a stop only at its next
// progress call (up to a second away while a connection waits); here a stop request wakes
// the wait at once, and the transfer is abandoned with its connection.
// A failure of the multi handle itself, as curl_easy_perform reports it: out of memory
// stays that, anything else is a transfer that could not be run at all.
CURLcode easyCode(CURLMcode code) { return code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT; }

CURLcode runTransfer(CURL* easy, CURLM* multi, std::stop_token stop) {
    if (stop.stop_requested()) return CURLE_ABORTED_BY_CALLBACK;
    if (const CURLMcode added = curl_multi_add_handle(multi, easy); added != CURLM_OK) return easyCode(added);
    const std::stop_callback wake(stop, [multi] { curl_multi_wakeup(multi); });
    for (;;) {
        int running = 0;
        if (const CURLMcode performed = curl_multi_perform(multi, &running); performed != CURLM_OK) {
            return easyCode(performed);
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
        }
        if (stop.stop_requested()) return CURLE_ABORTED_BY_CALLBACK;
        // The timeout only bounds the wait; curl's own timers end it earlier when due.
        if (const CURLMcode polled = curl_multi_poll(multi, nullptr, 0, 1000, nullptr); polled != CURLM_OK) {
            return easyCode(polled);
        }
    }
}

// The shared store is handed to OpenSSL's context; another TLS backend keeps loading the
// roots its own way.
bool backendIsOpenSSL() {
    static const bool openSSL = [] {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        return info != nullptr && info->ssl_version != nullptr &&
               std::string_view(info->ssl_version).rfind("OpenSSL", 0) == 0;
    }();
    return openSSL;
}

}  // namespace

HTTPSession::HTTPSession() : HTTPSession(std::nullopt) {}

HTTPSession::HTTPSession(std::optional<Deadline> deadline) : deadline_(deadline) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    share_ = curl_share_init();
    if (share_ == nullptr) throw std::bad_alloc();
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &HTTPSession::lockShared);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &HTTPSession::unlockShared);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Connections are deliberately not put in the share: libcurl does not support one
    // shared connection cache used by concurrent threads. Reuse comes from the pool of
    // idle handles instead, each keeping its own connections alive.
}

HTTPSession::~HTTPSession() {
    // Only idle handles are left: a transfer holds its session through its client.
    for (const Handle& handle : idleHandles_) {
        curl_easy_cleanup(handle.easy);
        curl_multi_cleanup(handle.multi);
    }
    curl_share_cleanup(share_);
}

const char* HTTPSession::redirectProtocols(std::string_view url) { return isHTTPS(url) ? "https" : webProtocols; }

void HTTPSession::lockShared(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<HTTPSession*>(self)->shareLocks_.at(data).lock();
}

void HTTPSession::unlockShared(CURL*, curl_lock_data data, void* self) {
    static_cast<HTTPSession*>(self)->shareLocks_.at(data).unlock();
}

CURLcode HTTPSession::useTrustStore(CURL*, void* sslContext, void* self) {
    X509_STORE* store = static_cast<HTTPSession*>(self)->trust_.store();
    // No roots: no connection, never one that trusts everything.
    if (store == nullptr) return CURLE_SSL_CACERT_BADFILE;
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

HTTPSession::Handle HTTPSession::acquireHandle() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idleHandles_.empty()) {
            const Handle handle = idleHandles_.back();
            idleHandles_.pop_back();
            return handle;
        }
    }
    Handle handle{curl_easy_init(), curl_multi_init()};
    if (handle.easy == nullptr || handle.multi == nullptr) {
        if (handle.easy != nullptr) curl_easy_cleanup(handle.easy);
        if (handle.multi != nullptr) curl_multi_cleanup(handle.multi);
        throw std::bad_alloc();
    }
    return handle;
}

void HTTPSession::releaseHandle(Handle handle) {
    // Reset drops every option (and so every pointer into the finished transfer); the
    // multi handle keeps the live connections for the next request.
    curl_multi_remove_handle(handle.multi, handle.easy);
    curl_easy_reset(handle.easy);
    std::lock_guard lock(poolMutex_);
    if (idleHandles_.size() < maxIdleHandles) {
        idleHandles_.push_back(handle);
    } else {
        curl_easy_cleanup(handle.easy);
        curl_multi_cleanup(handle.multi);
    }
}

HTTPResponse HTTPSession::send(const HTTPRequest& request, const TransferLimits& givenLimits, std::stop_token stop) {
    TransferLimits limits = givenLimits;
    if (deadline_) {
        // A server that never answers, or trickles a byte now and then, ends at the run's
        // deadline rather than after each attempt's own limits in turn.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) {
            throw TransportError(CURLE_OPERATION_TIMEDOUT, "The refresh ran out of time before this request.");
        }
        limits.connectTimeout = std::min(limits.connectTimeout, left);
        limits.totalTimeout = std::min(limits.totalTimeout, left);
    }
    Transfer transfer;
    transfer.maxBodyBytes = limits.maxBodyBytes;
    transfer.stop = stop;
    char errorText[CURL_ERROR_SIZE] = {};
    const HeaderList headers = headerList(request.headers);

    // Declared last so the handle is reset and pooled before the buffers above go away.
    const Handle pooled = acquireHandle();
    struct Release {
        HTTPSession* session;
        Handle handle;
        ~Release() { session->releaseHandle(handle); }
    } release{this, pooled};
    CURL* handle = pooled.easy;

    curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    if (backendIsOpenSSL()) {
        // Verified against the session's one parsed copy of the roots instead of a copy
        // per handle (verification itself stays on, as by default).
        curl_easy_setopt(handle, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &HTTPSession::useTrustStore);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, this);
    }
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, webProtocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols(request.url));
    // curl drops custom Authorization and Cookie headers when a redirect leads to
    // another host or port (CURLOPT_UNRESTRICTED_AUTH stays off), so credentials never
    // follow a redirect off the service. A token request goes further: its other headers
    // (an account id) stay home too, so its redirects are followed here, within its origin.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.sameOriginRedirectsOnly ? 0L : 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    // Offer every content coding curl can decode, as a browser does; the body cap then
    // applies to the decoded bytes.
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::chrono::seconds::rep>(limits.idleTimeout.count(), 1)));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);

    if (request.body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
        if (request.method != "POST") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
    } else if (request.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0});
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    } else if (request.method != "GET") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode code = runTransfer(handle, pooled.multi, stop);
    for (long hops = 0; code == CURLE_OK && request.sameOriginRedirectsOnly; ++hops) {
        const char* next = nullptr;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &next);
        if (next == nullptr) break;
        if (!sameOrigin(request.url, next)) break;  // the redirect itself is the answer
        if (hops >= maxRedirects) {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        const std::string target = next;
        curl_multi_remove_handle(pooled.multi, handle);
        curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
        transfer.response = HTTPResponse{};
        code = runTransfer(handle, pooled.multi, stop);
    }
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.status = static_cast<int>(status);
        return std::move(transfer.response);
    }
    // Whatever the transfer ended in, a requested stop is the outcome the caller wants.
    if (stop.stop_requested()) throw CancellationError();
    if (transfer.bodyTooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        throw TransportError(CURLE_FILESIZE_EXCEEDED, tooLargeText(limits.maxBodyBytes));
    }
    const std::string_view detail = trimmed(errorText);
    throw TransportError(code, detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail));
}

}  // namespace tallyglass
