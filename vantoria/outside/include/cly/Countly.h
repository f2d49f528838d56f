// A small client for the usage-analytics service: one session per run, begun by start()
// and ended by stop(), with periodic duration updates and batched events in between.
// Requests go to "<server>/i" over HTTP or HTTPS from a thread of the client's own; HTTPS
// servers must show a certificate the system trusts for their name, or nothing is sent. A
// server that does not answer never holds up start() and holds up stop() for a bounded time
// only.
// Problems are reported through the logger callback and nowhere else.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace cly {

class Countly {
public:
    enum class LogLevel : int { Debug = 1, Info = 2, Warning = 3, Error = 4, Fatal = 5 };
    using LoggerFunction = void (*)(LogLevel level, const std::string& message);

    // The one client of the process.
    static Countly& getInstance();

    // Describes the machine in the metrics of the session's first request.
    void setMetrics(const std::string& os, const std::string& os_version, const std::string& device,
                    const std::string& resolution, const std::string& carrier, const std::string& app_version);
    // The installation's identifier; must be set before start().
    void setDeviceID(const std::string& value, bool same_user = false);
    // Receives every message of the client, possibly on the client's thread; null silences it.
    void setLogger(LoggerFunction logger);
    // Events are sent as soon as this many are waiting.
    void setMaxEvents(std::size_t value);
    // Milliseconds between session duration updates (and sending of waiting events).
    void setUpdateInterval(std::size_t milliseconds);
    // When not empty, every request carries checksum256 = SHA-256 of its parameters + salt.
    void setSalt(const std::string& value);
    // How long one request may take, and how long stop() waits for the last ones.
    void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds stop);

    // Queues an event for the next request that carries events.
    void recordEvent(const std::string& key, int count = 1);

    // Begins a session with the server at host ("http[s]://name[:port][/path]"); a port > 0
    // replaces the one in host. Returns at once: with start_thread the requests are sent by
    // the client's thread, otherwise within this call and stop().
    void start(const std::string& app_key, const std::string& host, int port = -1, bool start_thread = false);
    // Ends the session: sends what is waiting and the end of the session, then stops the thread.
    void stop();
    // Whether a session was begun and not yet ended.
    bool isRunning() const;

    ~Countly();
    Countly(const Countly&) = delete;
    Countly& operator=(const Countly&) = delete;

private:
    Countly();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace cly
