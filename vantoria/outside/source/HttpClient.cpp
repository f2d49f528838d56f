#include "HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace cly::_internal {

namespace {

// Waits are cut into slices so that a deadline brought forward is noticed soon.
constexpr std::chrono::milliseconds kSlice{50};
// A server that takes longer than this to accept the connection is taken for gone.
constexpr std::chrono::milliseconds kConnectTimeout{3000};

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of a parsed URL; empty when it has none.
std::string part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::string();
    }
    std::string result(text);
    curl_free(text);
    return result;
}

// The trusted authorities when the environment names a file of its own; null for the
// system's trust store, libcurl's default.
const char* authoritiesFile() {
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

std::size_t discard(char* /*data*/, std::size_t size, std::size_t count, void* /*user*/) {
    return size * count;
}

// Each thread that sends keeps one multi handle, through which it waits in slices; libcurl
// keeps the trusted authorities loaded there, and connections the server leaves open.
CURLM* threadMulti() {
    struct Multi {
        CURLM* handle = curl_multi_init();
        ~Multi() { curl_multi_cleanup(handle); }
    };
    thread_local Multi multi;
    return multi.handle;
}

// One request on the thread's multi handle.
struct Transfer {
    CURL* easy = curl_easy_init();
    CURLM* multi = threadMulti();
    bool added = false;

    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(multi, easy);
        }
        curl_easy_cleanup(easy);
    }
};

std::string describe(CURLcode code, const char* message) {
    return *message != '\0' ? std::string(message) : std::string(curl_easy_strerror(code));
}

}  // namespace

void initialiseHttp() {
    // Never cleaned up: the TLS library ends its own state at exit.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ServerAddress parseServerAddress(const std::string& url, int port) {
    ServerAddress address;
    const std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) {
        address.error = "no memory for the server address";
        return address;
    }
    const std::size_t schemeEnd = url.find("://");
    const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
    std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
    if (code == CURLUE_BAD_SCHEME || code == CURLUE_UNSUPPORTED_SCHEME ||
        (code == CURLUE_OK && scheme != "http" && scheme != "https")) {
        address.error = schemeEnd == std::string::npos ? "no scheme in the server address"
                                                       : "unsupported scheme \"" + url.substr(0, schemeEnd) + "\"";
        return address;
    }
    if (code == CURLUE_NO_HOST) {
        address.error = "no host in the server address";
        return address;
    }
    if (code == CURLUE_BAD_PORT_NUMBER || (code == CURLUE_OK && part(parsed.get(), CURLUPART_PORT) == "0")) {
        address.error = "bad port in the server address";
        return address;
    }
    if (code != CURLUE_OK) {
        address.error = std::string("bad server address (") + curl_url_strerror(code) + ")";
        return address;
    }
    if (!part(parsed.get(), CURLUPART_QUERY).empty() || !part(parsed.get(), CURLUPART_FRAGMENT).empty()) {
        address.error = "a query or fragment in the server address";
        return address;
    }
    if (port > 65535) {
        address.error = "bad port";
        return address;
    }
    if (port > 0) {
        curl_url_set(parsed.get(), CURLUPART_PORT, std::to_string(port).c_str(), 0);
    }

    address.host = part(parsed.get(), CURLUPART_HOST);
    address.port = std::atoi(part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str());
    address.basePath = part(parsed.get(), CURLUPART_PATH);
    while (!address.basePath.empty() && address.basePath.back() == '/') {
        address.basePath.pop_back();
    }
    curl_url_set(parsed.get(), CURLUPART_PATH, nullptr, 0);
    address.origin = part(parsed.get(), CURLUPART_URL);
    while (!address.origin.empty() && address.origin.back() == '/') {
        address.origin.pop_back();
    }
    return address;
}

HttpResult httpGet(const ServerAddress& server, const std::string& target, std::chrono::milliseconds timeout,
                   const DeadlineFn& deadline) {
    HttpResult result;
    // Past the deadline (stop() waited long enough) a request is not begun at all.
    if (deadline() <= Clock::now()) {
        result.error = "no answer in time";
        return result;
    }
    initialiseHttp();
    Transfer transfer;
    if (transfer.easy == nullptr || transfer.multi == nullptr) {
        result.error = "libcurl could not be started";
        return result;
    }
    CURL* easy = transfer.easy;
    char message[CURL_ERROR_SIZE] = "";
    const std::string url = server.origin + target;
    // Only the server's own scheme, so that an https:// server is never asked in the clear;
    // redirects are not followed.
    const std::string scheme = server.origin.substr(0, server.origin.find(':'));
    const long timeoutMs = static_cast<long>(std::max<std::chrono::milliseconds::rep>(timeout.count(), 1));
    const long connectMs = std::min(timeoutMs, static_cast<long>(kConnectTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, scheme.c_str());
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* authorities = authoritiesFile()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities);
    }
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
    // No signals from a thread of the client's own; a name lookup still running when the
    // request is dropped is left to end alone instead of being waited for.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "corvel-analytics/1.0");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, message);
    if (curl_multi_add_handle(transfer.multi, easy) != CURLM_OK) {
        result.error = "libcurl could not be started";
        return result;
    }
    transfer.added = true;

    for (;;) {
        int running = 0;
        if (curl_multi_perform(transfer.multi, &running) != CURLM_OK || running == 0) {
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            result.error = "no answer in time";
            return result;
        }
        curl_multi_poll(transfer.multi, nullptr, 0, static_cast<int>(std::min(left, kSlice).count()), nullptr);
    }

    CURLcode code = CURLE_FAILED_INIT;
    int queued = 0;
    while (const CURLMsg* done = curl_multi_info_read(transfer.multi, &queued)) {
        if (done->msg == CURLMSG_DONE && done->easy_handle == easy) {
            code = done->data.result;
        }
    }
    switch (code) {
    case CURLE_OK: {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        result.status = static_cast<int>(status);
        break;
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        result.untrusted = true;
        result.error = "the server's certificate was not accepted (" + describe(code, message) + ")";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.error = "no answer in time";
        break;
    case CURLE_COULDNT_CONNECT: {
        long error = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
        result.error = error == ECONNREFUSED ? "connection refused" : describe(code, message);
        break;
    }
    case CURLE_GOT_NOTHING:
        result.error = "connection closed without an answer";
        break;
    case CURLE_PARTIAL_FILE:
        result.error = "connection closed in the middle of the answer";
        break;
    default:
        result.error = describe(code, message);
    }
    return result;
}

}  // namespace cly::_internal
