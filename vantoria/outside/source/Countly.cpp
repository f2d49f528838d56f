/*
 * Turns session calls and events into parameter strings, queues them and sends them in order as
 * HTTP GET requests. start() queues the session's begin and launches a worker running run(), which
 * empties the queue and adds a duration update whenever the interval passes; stop() queues the end
 * and waits for the worker. Without a worker the calling thread empties the queue itself. One
 * mutex guards the shared state and is released during network traffic and logger calls. The
 * device id must be set before start().
 */
#include <cly/Countly.h>

#include "HttpClient.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace cly {

namespace {

using _internal::Clock;

constexpr std::chrono::milliseconds kDefaultRequestTimeout{5000};
constexpr std::chrono::milliseconds kDefaultStopTimeout{2000};

// Keeps a value from breaking the parameter string: "a&b" becomes "a%26b", so its ampersand does
// not start a new parameter.
std::string encode(const std::string& text) {
    return QByteArray::fromStdString(text).toPercentEncoding().toStdString();
}

// Returns the text as a quoted JSON string. Bytes from 0x80 up pass through unchanged, which keeps
// UTF-8 intact.
std::string jsonString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            quoted += "\\\"";
            break;
        case '\\':
            quoted += "\\\\";
            break;
        case '\n':
            quoted += "\\n";
            break;
        case '\r':
            quoted += "\\r";
            break;
        case '\t':
            quoted += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

long long millisecondsSinceEpoch() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

struct Request {
    // What the request does, for messages: "begin_session", "session update", ...
    std::string name;
    // The complete parameter string, checksum included.
    std::string parameters;
};

}  // namespace

struct Countly::Impl {
    // Guards the members below except the two atomics, logger and stopDeadline, which are read
    // without it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::atomic<LoggerFunction> logger{nullptr};

    std::string metrics = "{}";
    std::string deviceId;
    std::string salt;
    std::size_t maxEvents = 100;
    std::chrono::milliseconds updateInterval{60000};
    std::chrono::milliseconds requestTimeout = kDefaultRequestTimeout;
    std::chrono::milliseconds stopTimeout = kDefaultStopTimeout;
    // Each entry is a finished JSON object; takeEvents() only joins them with commas.
    std::vector<std::string> events;

    // Stays true while stop() waits for the worker, so a start() in that time is refused.
    bool running = false;
    bool stopping = false;
    std::string appKey;
    _internal::ServerAddress server;
    std::deque<Request> queue;
    // Start of the time not yet reported, and the base from which run() computes the next update.
    Clock::time_point lastReport;
    // Requests give up by this time; far in the future until the session is being ended.
    std::atomic<Clock::rep> stopDeadline{Clock::time_point::max().time_since_epoch().count()};
    std::thread worker;

    void log(LogLevel level, const std::string& message) const {
        if (const LoggerFunction function = logger.load()) {
            function(level, message);
        }
    }

    // Called with the mutex held.
    void enqueue(const std::string& name, const std::string& specific) {
        // The timestamp is taken when the request is queued, so a wait in the queue does not
        // change it.
        std::string parameters = "app_key=" + encode(appKey) + "&device_id=" + encode(deviceId) +
                                 "&timestamp=" + std::to_string(millisecondsSinceEpoch()) + specific;
        // The checksum covers everything before it plus the salt, so it must be appended last. The
        // salt itself goes only into the hash, not into the request.
        if (!salt.empty()) {
            const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(parameters + salt),
                                                               QCryptographicHash::Sha256);
            parameters += "&checksum256=" + digest.toHex().toStdString();
        }
        queue.push_back(Request{name, std::move(parameters)});
    }

    // Called with the mutex held: the events waiting, as a parameter, and forgets them.
    std::string takeEvents() {
        if (events.empty()) {
            return std::string();
        }
        std::string list = "[";
        for (std::size_t i = 0; i < events.size(); ++i) {
            list += (i == 0 ? "" : ",") + events[i];
        }
        events.clear();
        return "&events=" + encode(list + "]");
    }

    // Called with the mutex held: seconds since the last report, which becomes now.
    std::string takeDuration() {
        const Clock::time_point now = Clock::now();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastReport).count();
        // Also postpones the next update in run(); without it the due time would stay in the past
        // and updates would follow each other without a pause.
        lastReport = now;
        return std::to_string(seconds);
    }

    void send(const Request& request, const _internal::ServerAddress& server,
              std::chrono::milliseconds requestTimeout) const {
        const Clock::time_point ownDeadline = Clock::now() + requestTimeout;
        // A function rather than a fixed time, so that each call sees a deadline stop() has set
        // meanwhile. With 5000 ms per request and 2000 ms for stopping, a request begun 500 ms
        // after stop() has at most 1500 ms.
        const auto deadline = [this, ownDeadline] {
            return std::min(ownDeadline, Clock::time_point(Clock::duration(stopDeadline.load())));
        };
        const _internal::HttpResult result =
            _internal::httpGet(server, server.basePath + "/i?" + request.parameters, requestTimeout, deadline);
        // The outcome is only logged: drain() has already removed the request, and a failed one is
        // not queued again.
        if (result.status >= 200 && result.status < 300) {
            log(LogLevel::Debug, request.name + " delivered");
        } else if (result.untrusted) {
            // Nothing left the machine: a setting to correct, not a passing trouble.
            log(LogLevel::Error, request.name + " not sent to " + server.host + ": " + result.error);
        } else if (result.status != 0) {
            log(LogLevel::Warning, request.name + " refused by " + server.host + ": HTTP " + std::to_string(result.status));
        } else {
            log(LogLevel::Warning, request.name + " not delivered to " + server.host + ": " + result.error);
        }
    }

    // Sends what is queued, in order; used by the thread and by the caller without one.
    void drain(std::unique_lock<std::mutex>& lock) {
        // Expects the lock to be held and returns with it held. The request leaves the queue and
        // the target and timeout are copied before unlocking, because other threads may change
        // those members during the send.
        while (!queue.empty()) {
            const Request request = std::move(queue.front());
            queue.pop_front();
            const _internal::ServerAddress target = server;
            const std::chrono::milliseconds timeout = requestTimeout;
            lock.unlock();
            send(request, target, timeout);
            lock.lock();
        }
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            drain(lock);
            // Tested after draining, so the end_session request that stop() queues together with
            // this flag is still sent.
            if (stopping) {
                return;
            }
            const Clock::time_point next = lastReport + updateInterval;
            // False means the interval passed with nothing queued and no stop requested, so an
            // update is due. The next round of the loop sends it.
            if (!wake.wait_until(lock, next, [this] { return stopping || !queue.empty(); })) {
                enqueue("session update", "&session_duration=" + takeDuration() + takeEvents());
            }
        }
    }
};

// Created on first use, which C++ makes thread-safe, and destroyed at process exit.
Countly& Countly::getInstance() {
    static Countly instance;
    return instance;
}

Countly::Countly() {
    // First, so that this object (and the thread it ends) goes before the TLS library at exit.
    _internal::initialiseHttp();
    m_impl = std::make_unique<Impl>();
}

Countly::~Countly() {
    // Ending the process without stop(): the session is abandoned, not ended; the host that
    // would hear about it may be gone already.
    std::thread worker;
    {
        const std::lock_guard guard(m_impl->mutex);
        m_impl->logger.store(nullptr);
        m_impl->queue.clear();
        m_impl->stopping = true;
        // An expired deadline makes a request in progress give up instead of delaying the exit.
        m_impl->stopDeadline.store(Clock::now().time_since_epoch().count());
        worker = std::move(m_impl->worker);
    }
    m_impl->wake.notify_all();
    if (worker.joinable()) {
        worker.join();
    }
}

void Countly::setMetrics(const std::string& os, const std::string& os_version, const std::string& device,
                         const std::string& resolution, const std::string& carrier, const std::string& app_version) {
    // Only start() reads the metrics, so a change during a session shows up in the next one.
    const std::string metrics = "{\"_os\":" + jsonString(os) + ",\"_os_version\":" + jsonString(os_version) +
                                ",\"_device\":" + jsonString(device) + ",\"_resolution\":" + jsonString(resolution) +
                                ",\"_carrier\":" + jsonString(carrier) + ",\"_app_version\":" + jsonString(app_version) +
                                "}";
    const std::lock_guard guard(m_impl->mutex);
    m_impl->metrics = metrics;
}

void Countly::setDeviceID(const std::string& value, bool /*same_user*/) {
    bool ignored = false;
    {
        const std::lock_guard guard(m_impl->mutex);
        ignored = m_impl->running;
        if (!ignored) {
            m_impl->deviceId = value;
        }
    }
    // Logged after the mutex is released, so that the host's callback does not run under it.
    if (ignored) {
        m_impl->log(LogLevel::Warning, "the device id cannot change during a session");
    }
}

void Countly::setLogger(LoggerFunction logger) {
    m_impl->logger.store(logger);
}

void Countly::setMaxEvents(std::size_t value) {
    const std::lock_guard guard(m_impl->mutex);
    m_impl->maxEvents = std::max<std::size_t>(value, 1);
}

void Countly::setUpdateInterval(std::size_t milliseconds) {
    {
        const std::lock_guard guard(m_impl->mutex);
        // The lower bound of 1 ms keeps run() from being given a due time that has already come.
        m_impl->updateInterval = std::chrono::milliseconds(std::max<std::size_t>(milliseconds, 1));
    }
    m_impl->wake.notify_all();
}

void Countly::setSalt(const std::string& value) {
    const std::lock_guard guard(m_impl->mutex);
    m_impl->salt = value;
}

void Countly::setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds stop) {
    const std::lock_guard guard(m_impl->mutex);
    m_impl->requestTimeout = request;
    m_impl->stopTimeout = stop;
}

void Countly::recordEvent(const std::string& key, int count) {
    {
        const std::lock_guard guard(m_impl->mutex);
        m_impl->events.push_back("{\"key\":" + jsonString(key) + ",\"count\":" + std::to_string(count) +
                                 ",\"timestamp\":" + std::to_string(millisecondsSinceEpoch()) + "}");
        // With a limit of 20, nineteen events wait and the twentieth sends them all as one
        // request. Events recorded outside a session are kept until a later one carries them.
        if (!m_impl->running || m_impl->events.size() < m_impl->maxEvents) {
            return;
        }
        m_impl->enqueue("events", m_impl->takeEvents());
        if (m_impl->worker.joinable()) {
            m_impl->wake.notify_all();
            return;
        }
    }
    // Reached only without a worker: the request is sent before recordEvent() returns.
    std::unique_lock lock(m_impl->mutex);
    m_impl->drain(lock);
}

// Checks everything first and changes no state on refusal; only the first reason found is
// reported. Settings such as device id, salt and metrics survive stop(), so another session can
// begin with them.
void Countly::start(const std::string& app_key, const std::string& host, int port, bool start_thread) {
    std::unique_lock lock(m_impl->mutex);
    std::string refusal;
    const _internal::ServerAddress server = _internal::parseServerAddress(host, port);
    if (m_impl->running) {
        refusal = "start: a session is already running";
    } else if (!server.error.empty()) {
        refusal = "start: " + server.error + "; no data is sent";
    } else if (app_key.empty()) {
        refusal = "start: no application key; no data is sent";
    } else if (m_impl->deviceId.empty()) {
        refusal = "start: no device id; no data is sent";
    }
    if (!refusal.empty()) {
        lock.unlock();
        m_impl->log(LogLevel::Error, refusal);
        return;
    }

    m_impl->appKey = app_key;
    m_impl->server = server;
    m_impl->running = true;
    m_impl->stopping = false;
    // Clears the deadline left by an earlier stop(), which would otherwise cut off the new
    // session's requests at once.
    m_impl->stopDeadline.store(Clock::time_point::max().time_since_epoch().count());
    m_impl->lastReport = Clock::now();
    m_impl->enqueue("begin_session", "&begin_session=1&metrics=" + encode(m_impl->metrics));
    if (start_thread) {
        try {
            // The mutex is still held here, so run() blocks on its first line until start() has
            // released it.
            m_impl->worker = std::thread([impl = m_impl.get()] { impl->run(); });
        } catch (const std::system_error&) {
            lock.unlock();
            m_impl->log(LogLevel::Warning, "start: no thread for the client; requests are sent in the caller");
            lock.lock();
        }
    }
    // Read under the lock because stop() moves the worker out of the member.
    const bool threaded = m_impl->worker.joinable();
    const std::string serverHost = server.host;
    if (!threaded) {
        m_impl->drain(lock);
    }
    lock.unlock();
    m_impl->log(LogLevel::Info, "session begun with " + serverHost);
}

void Countly::stop() {
    std::thread worker;
    {
        std::unique_lock lock(m_impl->mutex);
        if (!m_impl->running) {
            lock.unlock();
            m_impl->log(LogLevel::Debug, "stop: no session is running");
            return;
        }
        // Events and the remaining duration travel with the end of the session, so no separate
        // update is needed.
        m_impl->enqueue("end_session",
                        m_impl->takeEvents() + "&end_session=1&session_duration=" + m_impl->takeDuration());
        m_impl->stopping = true;
        // One deadline for all remaining requests together; it is set before drain() so that it
        // also limits sending in the caller.
        m_impl->stopDeadline.store((Clock::now() + m_impl->stopTimeout).time_since_epoch().count());
        worker = std::move(m_impl->worker);
        if (!worker.joinable()) {
            m_impl->drain(lock);
        }
    }
    m_impl->wake.notify_all();
    // Joined without the mutex, which run() needs in order to finish; holding it here would
    // deadlock.
    if (worker.joinable()) {
        worker.join();
    }
    {
        const std::lock_guard guard(m_impl->mutex);
        m_impl->running = false;
        m_impl->stopping = false;
    }
    m_impl->log(LogLevel::Info, "session ended");
}

bool Countly::isRunning() const {
    const std::lock_guard guard(m_impl->mutex);
    return m_impl->running;
}

}  // namespace cly
