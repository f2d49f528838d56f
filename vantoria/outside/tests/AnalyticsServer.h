// An analytics server on 127.0.0.1 for tests: records every request it receives and answers
// it, refuses it, holds it unanswered until released, or closes the connection in the middle
// of the answer's status line or body.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Serves HTTP on a loopback port from one background thread, so that a test can look at what a
// client really sent. The thread polls the listener, a wake-up pipe and the open connections; a
// request is recorded once its headers are complete, marked as held, and then answered as the mode
// demands. The test's thread sees only copies or counts taken under m_mutex, which guards the
// mode, the requests, the connections and the quit flag. release() and the destructor change that
// state first and then write to the pipe, so that the poll ends at once.
class AnalyticsServer {
public:
    enum class Mode { Answer, Refuse, Hold, CutInStatusLine, CutInBody };

    struct Request {
        std::string path;
        // The parameter string as sent, and its parameters decoded.
        std::string query;
        std::map<std::string, std::string> params;

        bool has(const std::string& name) const { return params.count(name) != 0; }
        // A missing parameter reads as an empty string; has() tells the two apart.
        std::string operator[](const std::string& name) const {
            const auto found = params.find(name);
            return found == params.end() ? std::string() : found->second;
        }
        // Whether checksum256 is the SHA-256 of the parameters before it followed by salt.
        bool checksumMatches(const std::string& salt) const {
            // The checksum has to be the last parameter, and the query is hashed as sent because
            // decoding would change the bytes. With "a=1&checksum256=ab", at is 3, "a=1" plus the
            // salt is hashed, and the digest is compared with what follows the 13 characters of
            // "&checksum256=", here "ab".
            const std::size_t at = query.find("&checksum256=");
            if (at == std::string::npos) {
                return false;
            }
            const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(query.substr(0, at) + salt),
                                                               QCryptographicHash::Sha256);
            return digest.toHex().toStdString() == query.substr(at + 13);
        }
    };

    explicit AnalyticsServer(Mode mode = Mode::Answer) : m_mode(mode) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so the system picks a free one and servers can run side by side;
        // getsockname() then writes the chosen port back into address.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_wake) != 0) {
            throw std::runtime_error("the test server cannot listen");
        }
        m_port = ntohs(address.sin_port);
        // Started last, when the descriptors it polls exist. The socket is already listening, so a
        // client may connect as soon as the constructor returns.
        m_thread = std::thread([this] { serve(); });
    }

    ~AnalyticsServer() {
        {
            const std::lock_guard guard(m_mutex);
            m_quit = true;
        }
        wake();
        // The thread must have ended before the descriptors it polls are closed; after that the
        // connections can be read without the lock.
        m_thread.join();
        for (const Connection& connection : m_connections) {
            ::close(connection.fd);
        }
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    int port() const { return m_port; }

    std::vector<Request> requests() const {
        const std::lock_guard guard(m_mutex);
        return m_requests;
    }

    // Waits until count requests have arrived (a guard against a hang, not a measurement).
    bool waitForRequests(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(m_mutex);
        // count is the total since the server was made, not the number of new requests. Requests
        // that came before the call count too, and false means that the limit ran out.
        return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
    }

    // Held requests whose client is still waiting for the answer.
    std::size_t waitingClients() const {
        const std::lock_guard guard(m_mutex);
        std::size_t waiting = 0;
        for (const Connection& connection : m_connections) {
            // held is set under the same lock that records the request, so after
            // waitForRequests(1) in Hold mode the client is already counted here.
            waiting += connection.held && !connection.clientGone ? 1 : 0;
        }
        return waiting;
    }

    // Answers the held requests and every later one.
    void release() {
        {
            const std::lock_guard guard(m_mutex);
            m_mode = Mode::Answer;
        }
        wake();
    }

private:
    // Entries stay in m_connections until the destructor closes them, since serve() matches them
    // to poll results by index.
    struct Connection {
        int fd;
        std::string received;
        bool held = false;
        bool clientGone = false;
    };

    void wake() {
        const char byte = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(m_wake[1], &byte, 1);
    }

    // Only %XX sequences are decoded; a "+" stays a plus sign.
    static std::string decode(const std::string& text) {
        return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
    }

    // Takes the request line alone. "GET /i?a=1&b HTTP/1.1" gives the path "/i", the query
    // "a=1&b", and the parameters a = "1" and b = "". Splitting comes before decoding, so an
    // encoded "&" stays inside its value.
    static Request parse(const std::string& head) {
        Request request;
        const std::size_t space = head.find(' ');
        const std::size_t end = head.find(' ', space + 1);
        const std::string target = head.substr(space + 1, end - space - 1);
        const std::size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) {
            request.query = target.substr(question + 1);
            std::size_t start = 0;
            while (start <= request.query.size()) {
                // For the last pair find() returns npos, which min() turns into the query's size;
                // start then becomes size + 1 and ends the loop. For "a=1&b" start runs 0, 4, 6.
                const std::size_t amp = std::min(request.query.find('&', start), request.query.size());
                const std::string pair = request.query.substr(start, amp - start);
                const std::size_t equals = pair.find('=');
                request.params[decode(pair.substr(0, equals))] =
                    equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1));
                start = amp + 1;
            }
        }
        return request;
    }

    // Called by serve() with m_mutex held.
    static void answer(Connection& connection, Mode mode) {
        const std::string body = mode == Mode::Refuse ? "{\"result\":\"Refused\"}" : "{\"result\":\"Success\"}";
        const std::string status = mode == Mode::Refuse ? "500 Internal Server Error" : "200 OK";
        const std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
        std::string reply = head + body;
        if (mode == Mode::CutInStatusLine) {
            reply.resize(std::string("HTTP/1.1 2").size());
        } else if (mode == Mode::CutInBody) {
            // Content-Length still names the whole body, so the client can tell that bytes are
            // missing: of the 20 in the Success body, 10 are sent.
            reply.resize(head.size() + body.size() / 2);
        }
        // Without MSG_NOSIGNAL, a client that has already left could end the test process with
        // SIGPIPE.
        [[maybe_unused]] const ssize_t wrote = ::send(connection.fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::shutdown(connection.fd, SHUT_WR);
        connection.held = false;
        // Marks the connection as finished: serve() no longer asks for its input and
        // waitingClients() no longer counts it.
        connection.clientGone = true;
    }

    void serve() {
        for (;;) {
            // Slots 0 and 1 are fixed; connection n is at slot n + 2. The lock is not held during
            // poll(), so tests can read and change the state meanwhile.
            std::vector<pollfd> watched{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            {
                const std::lock_guard guard(m_mutex);
                if (m_quit) {
                    return;
                }
                for (const Connection& connection : m_connections) {
                    watched.push_back({connection.fd, static_cast<short>(connection.clientGone ? 0 : POLLIN), 0});
                }
            }
            ::poll(watched.data(), watched.size(), 1000);
            const std::lock_guard guard(m_mutex);
            if ((watched[1].revents & POLLIN) != 0) {
                char drain[64];
                [[maybe_unused]] const ssize_t got = ::read(m_wake[0], drain, sizeof drain);
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                Connection& connection = m_connections[i - 2];
                if ((watched[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                    continue;
                }
                char buffer[4096];
                const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
                if (got <= 0) {
                    connection.clientGone = true;
                    continue;
                }
                connection.received.append(buffer, static_cast<std::size_t>(got));
                // Headers may arrive in several pieces, so the search covers everything received
                // so far.
                if (!connection.held && connection.received.find("\r\n\r\n") != std::string::npos) {
                    m_requests.push_back(parse(connection.received.substr(0, connection.received.find("\r\n"))));
                    connection.held = true;
                    m_changed.notify_all();
                }
            }
            // Goes over all connections, not just those with new input, because release() makes
            // older held requests due for an answer.
            for (Connection& connection : m_connections) {
                if (connection.held && !connection.clientGone && m_mode != Mode::Hold) {
                    answer(connection, m_mode);
                }
            }
            if ((watched[0].revents & POLLIN) != 0) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    // Added after the loops over watched, which has no slot for it yet; the next
                    // pass polls it.
                    m_connections.push_back(Connection{fd, std::string(), false, false});
                }
            }
        }
    }

    Mode m_mode;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Request> m_requests;
    std::vector<Connection> m_connections;
    bool m_quit = false;
    std::thread m_thread;
};
