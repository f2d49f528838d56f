// GET requests for the analytics client over http:// or https://, through libcurl. HTTPS
// verifies the server's certificate and host name against the system's trust store (or the
// file named by CURL_CA_BUNDLE or SSL_CERT_FILE) and never falls back to plain HTTP; proxies
// come from the usual environment variables (http_proxy, https_proxy, all_proxy, no_proxy).
// Every request gives up at a deadline that may move closer while it runs.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace cly::_internal {

using Clock = std::chrono::steady_clock;
// Asked again and again while a request waits; the request gives up once it has passed.
using DeadlineFn = std::function<Clock::time_point()>;

// Starts libcurl and the TLS library under it, once per process. The analytics client calls
// it when it is made, before anything it owns: objects made earlier are destroyed at exit
// after the TLS library's own exit handler has run, and a thread of the client's that ends
// then would leave the library's state for that thread behind.
void initialiseHttp();

struct ServerAddress {
    // "scheme://[user@]host[:port]" as libcurl writes it, e.g. "https://[::1]:8443".
    std::string origin;
    // For messages: the host alone, e.g. "analytics.ostrel.com" or "[::1]".
    std::string host;
    int port = 0;
    // Path prefix without a trailing '/', e.g. "" or "/analytics".
    std::string basePath;
    // Why the address cannot be used; empty when it can.
    std::string error;
};

// Splits "http[s]://host[:port][/path]"; a port > 0 replaces the URL's. Other schemes, a
// missing host, a bad port or a query leave error set.
ServerAddress parseServerAddress(const std::string& url, int port);

struct HttpResult {
    // The response's status code; 0 when no complete answer arrived.
    int status = 0;
    // Why no status arrived, e.g. "connection refused" or "no answer in time".
    std::string error;
    // The server's certificate or host name failed verification: nothing was sent.
    bool untrusted = false;
};

// Sends "GET target" to the server (target starts with '/') and waits for the whole answer,
// for at most timeout and never past the deadline; the answer's body is dropped.
HttpResult httpGet(const ServerAddress& server, const std::string& target, std::chrono::milliseconds timeout,
                   const DeadlineFn& deadline);

}  // namespace cly::_internal
