#include "HttpGet.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace cly::_internal {

namespace {

// Waits are cut into slices so that a deadline brought forward is noticed soon.
constexpr std::chrono::milliseconds kSlice{50};

// Gives the next wait in milliseconds, or -1 once the deadline has passed. With 120 ms left it
// returns 50, with 30 ms left it returns 30. Less than one millisecond is cut to zero and counts
// as passed, so poll is never given a zero timeout that would make the loop spin.
int sliceUntil(const DeadlineFn& deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline() - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) {
        return -1;
    }
    return static_cast<int>(std::min(left, kSlice).count());
}

// Owns the descriptor and closes it on every return path; -1 means it owns nothing. Use it in
// place: a copy would close the same descriptor twice.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Waits for events on fd; false when the deadline passed first.
bool waitFor(int fd, short events, const DeadlineFn& deadline) {
    for (;;) {
        const int slice = sliceUntil(deadline);
        if (slice < 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, slice);
        // Errors and hang-ups also make poll return a positive count, so true means that the next
        // socket call will not block, not that it will succeed.
        if (ready > 0) {
            return true;
        }
        // A slice that ran out or a signal falls through to the next round, where the deadline is
        // asked again.
        if (ready < 0 && errno != EINTR) {
            return true;  // the following call reports the error
        }
    }
}

// The two vectors run in parallel: lengths[i] is the size of the address in list[i], so they must
// be extended together. A failed lookup sets error and leaves both empty.
struct Addresses {
    std::vector<sockaddr_storage> list;
    std::vector<socklen_t> lengths;
    std::string error;
};

void addAddress(Addresses& out, const sockaddr* address, socklen_t length) {
    // sockaddr_storage has room for an IPv4 or an IPv6 address, so both kinds share one vector;
    // length must not exceed its size.
    sockaddr_storage storage{};
    std::memcpy(&storage, address, length);
    out.list.push_back(storage);
    out.lengths.push_back(length);
}

Addresses lookUp(const std::string& host, int port, const DeadlineFn& deadline) {
    Addresses result;
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    // Numeric addresses are recognised first and return at once, without a thread and without
    // asking the deadline.
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        addAddress(result, reinterpret_cast<const sockaddr*>(&v4), sizeof v4);
        return result;
    }
    // The host must come without brackets here, as parseServerAddress leaves it: inet_pton takes
    // "::1" but not "[::1]".
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        addAddress(result, reinterpret_cast<const sockaddr*>(&v6), sizeof v6);
        return result;
    }

    // Name lookups cannot be interrupted, so one runs on a thread of its own that owns
    // everything it touches; when the deadline passes first it is left to finish alone.
    struct Lookup {
        // Guards finished and addresses, which the lookup thread writes and the waiting caller
        // reads.
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        Addresses addresses;
    };
    auto lookup = std::make_shared<Lookup>();
    try {
        // The thread holds its own reference to the shared state and copies of host and port,
        // because lookUp may have returned long before getaddrinfo does. Capturing any of these by
        // reference would leave it writing to a dead stack frame.
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            // Without a socket type, getaddrinfo would list each address once per type, and
            // connectTo would try the same one several times.
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            const std::string service = std::to_string(port);
            const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
            Addresses addresses;
            if (status != 0) {
                addresses.error = std::string("cannot look up ") + host + ": " + ::gai_strerror(status);
            } else {
                for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
                    addAddress(addresses, entry->ai_addr, entry->ai_addrlen);
                }
                ::freeaddrinfo(found);
            }
            // The lock is taken only now, after the slow lookup, so the caller can keep checking
            // its deadline in the meantime.
            const std::lock_guard guard(lookup->mutex);
            lookup->addresses = std::move(addresses);
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        result.error = "no thread for the name lookup";
        return result;
    }
    std::unique_lock lock(lookup->mutex);
    for (;;) {
        // Checked before the deadline, so an answer that is already there is used even if time has
        // just run out. The loop also covers spurious wake-ups.
        if (lookup->finished) {
            return lookup->addresses;
        }
        const int slice = sliceUntil(deadline);
        if (slice < 0) {
            result.error = "no answer in time";
            return result;
        }
        // Releases the mutex while it waits, which is what lets the lookup thread store its
        // result.
        lookup->done.wait_for(lock, std::chrono::milliseconds(slice));
    }
}

std::string describe(int error) {
    if (error == ECONNREFUSED) {
        return "connection refused";
    }
    return std::error_code(error, std::generic_category()).message();
}

// Connects to one of the addresses; the socket is non-blocking.
int connectTo(const Addresses& addresses, const DeadlineFn& deadline, std::string& error) {
    // Stands if the list is empty; otherwise each failed attempt overwrites it, so the caller sees
    // the reason of the last one.
    error = "no address";
    for (std::size_t i = 0; i < addresses.list.size(); ++i) {
        const auto* address = reinterpret_cast<const sockaddr*>(&addresses.list[i]);
        Socket socket{::socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (socket.fd < 0) {
            error = describe(errno);
            continue;
        }
        if (::connect(socket.fd, address, addresses.lengths[i]) != 0) {
            // On a non-blocking socket EINPROGRESS means the connection is still being made;
            // anything else rules this address out and the next one is tried.
            if (errno != EINPROGRESS) {
                error = describe(errno);
                continue;
            }
            if (!waitFor(socket.fd, POLLOUT, deadline)) {
                // The deadline covers all the addresses together, so the remaining ones are not
                // tried once it has passed.
                error = "no answer in time";
                return -1;
            }
            int status = 0;
            socklen_t length = sizeof status;
            // Writability only says that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &status, &length) != 0 || status != 0) {
                error = describe(status != 0 ? status : errno);
                continue;
            }
        }
        const int connected = socket.fd;
        // Hands the descriptor to the caller; without this the destructor would close the
        // connection on return.
        socket.fd = -1;
        return connected;
    }
    return -1;
}

}  // namespace

ServerAddress parseServerAddress(const std::string& url, int port) {
    ServerAddress address;
    static const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) {
        const std::size_t colon = url.find("://");
        address.error = colon == std::string::npos ? "no scheme in the server address"
                                                   : "unsupported scheme \"" + url.substr(0, colon) + "\"";
        return address;
    }
    const std::size_t hostStart = scheme.size();
    const std::size_t pathStart = std::min(url.find('/', hostStart), url.size());
    std::string hostPort = url.substr(hostStart, pathStart - hostStart);
    address.basePath = url.substr(pathStart);
    while (!address.basePath.empty() && address.basePath.back() == '/') {
        address.basePath.pop_back();
    }

    int urlPort = 80;
    std::size_t portColon = std::string::npos;
    // An IPv6 address contains colons itself, so the port's colon is looked for only right after
    // the ']'. "[::1]:8080" has close at 4, host "::1" and portColon at 5.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string::npos) {
            address.error = "bad host in the server address";
            return address;
        }
        address.host = hostPort.substr(1, close - 1);
        if (close + 1 < hostPort.size()) {
            portColon = hostPort[close + 1] == ':' ? close + 1 : std::string::npos;
            if (portColon == std::string::npos) {
                address.error = "bad host in the server address";
                return address;
            }
        }
    } else {
        portColon = hostPort.find(':');
        address.host = hostPort.substr(0, portColon);
    }
    if (portColon != std::string::npos) {
        const std::string digits = hostPort.substr(portColon + 1);
        // The order matters: stoi runs only on one to five digits, so it can neither throw nor
        // overflow. "00080" passes as 80, while "0", "65536" and an empty port as in "host:" are
        // refused.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(digits) == 0 || std::stoi(digits) > 65535) {
            address.error = "bad port in the server address";
            return address;
        }
        urlPort = std::stoi(digits);
    }
    if (address.host.empty()) {
        address.error = "no host in the server address";
        return address;
    }
    if (port > 65535) {
        address.error = "bad port";
        return address;
    }
    // A port argument of zero or less keeps the URL's port, or 80 if it names none.
    address.port = port > 0 ? port : urlPort;
    return address;
}

// The base path is not added here: target must already include it.
HttpResult httpGet(const ServerAddress& server, const std::string& target, const DeadlineFn& deadline) {
    HttpResult result;
    const Addresses addresses = lookUp(server.host, server.port, deadline);
    if (!addresses.error.empty()) {
        result.error = addresses.error;
        return result;
    }
    Socket socket{connectTo(addresses, deadline, result.error)};
    if (socket.fd < 0) {
        return result;
    }
    // An earlier address may have failed before a later one connected, and its message would
    // otherwise stay in a successful result.
    result.error.clear();

    const bool defaultPort = server.port == 80;
    // parseServerAddress strips the brackets of an IPv6 address, and the Host header needs them
    // back: "::1" on port 8080 is sent as "[::1]:8080".
    const bool bracketed = server.host.find(':') != std::string::npos;
    const std::string hostHeader = (bracketed ? "[" + server.host + "]" : server.host) +
                                   (defaultPort ? std::string() : ":" + std::to_string(server.port));
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
                                "\r\nUser-Agent: corvel-analytics/1.0\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the request, so sent marks where to go on. MSG_NOSIGNAL turns
        // a connection closed by the server into an EPIPE error instead of a SIGPIPE that would
        // end the process.
        const ssize_t wrote = ::send(socket.fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            result.error = describe(errno);
            return result;
        }
        if (!waitFor(socket.fd, POLLOUT, deadline)) {
            result.error = "no answer in time";
            return result;
        }
    }

    std::string answer;
    for (;;) {
        const std::size_t lineEnd = answer.find("\r\n");
        // Stops at the first complete line. The size limit ends the loop for a server that never
        // sends a line end; with reads of at most 1024 bytes the answer stays within 5120.
        if (lineEnd != std::string::npos || answer.size() > 4096) {
            break;
        }
        char buffer[1024];
        const ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            break;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            result.error = describe(errno);
            return result;
        }
        if (!waitFor(socket.fd, POLLIN, deadline)) {
            result.error = "no answer in time";
            return result;
        }
    }
    // "HTTP/1.1 200 OK"
    const std::string line = answer.substr(0, answer.find("\r\n"));
    const std::size_t space = line.find(' ');
    // Requires exactly three digits after the first space. In "HTTP/1.1 200 OK" space is 8, the
    // first non-digit after it is at 12 and line[12] is a space. A line ending in "200" passes
    // too, since npos compares as larger; "2000" fails on its fourth digit.
    const bool wellFormed = line.compare(0, 5, "HTTP/") == 0 && space != std::string::npos &&
                            line.size() >= space + 4 &&
                            line.find_first_not_of("0123456789", space + 1) >= space + 4 &&
                            (line.size() == space + 4 || line[space + 4] == ' ');
    if (!wellFormed) {
        result.error = answer.empty() ? "connection closed without an answer" : "malformed answer";
        return result;
    }
    // The check above guarantees three digits, so stoi cannot throw.
    result.status = std::stoi(line.substr(space + 1, 3));
    return result;
}

}  // namespace cly::_internal
