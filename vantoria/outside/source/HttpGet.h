// Plain HTTP/1.1 GET requests over POSIX sockets for the analytics client, every step of
// which gives up at a deadline that may move closer while the request runs.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace cly::_internal {

using Clock = std::chrono::steady_clock;
// Asked again and again while a request waits; the request gives up once it has passed.
using DeadlineFn = std::function<Clock::time_point()>;

struct ServerAddress {
    std::string host;
    int port = 80;
    // Path prefix without a trailing '/', e.g. "" or "/analytics".
    std::string basePath;
    // Why the address cannot be used; empty when it can.
    std::string error;
};

// Splits "http://host[:port][/path]"; a port > 0 replaces the URL's. Other schemes, a
// missing host or a bad port leave error set.
ServerAddress parseServerAddress(const std::string& url, int port);

struct HttpResult {
    // The response's status code; 0 when no status line arrived.
    int status = 0;
    // Why no status arrived, e.g. "connection refused" or "no answer in time".
    std::string error;
};

// Sends "GET target" to the server and reads the status line of the answer.
HttpResult httpGet(const ServerAddress& server, const std::string& target, const DeadlineFn& deadline);

}  // namespace cly::_internal
