/*
 * Tests the analytics client end to end: it is run against local servers that record, refuse, hold
 * or cut, and the tests then compare the requests that arrived and the lines that were logged. The
 * fixture gives the single client object a known configuration before each test and stops it
 * afterwards, so that no session leaks into the next one. Log lines go through collect() into one
 * shared, locked list that the fixture clears and searches. HTTPS tests put a TLS front before the
 * plain server and name its authority through the environment. The address parser is tested alone
 * at the end, without a client or a server.
 */
#include "AnalyticsServer.h"
#include "HttpClient.h"
#include "TestSupport/Environment.h"
#include "TlsFront.h"

#include <cly/Countly.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using cly::Countly;
using Level = Countly::LogLevel;
using namespace std::chrono_literals;

namespace {

// Long and distinctive, so that TearDown() can search the whole log for it without chance matches.
const std::string kKey = "0123456789abcdef0123456789abcdef01234567";

// The mutex lets collect() be called from another thread while the test reads the lines.
struct Logged {
    std::mutex mutex;
    std::vector<std::pair<Level, std::string>> lines;
};

Logged& logged() {
    static Logged instance;
    return instance;
}

void collect(Level level, const std::string& message) {
    const std::lock_guard guard(logged().mutex);
    logged().lines.emplace_back(level, message);
}

// The variables through which the environment sends requests through a proxy or names the
// authorities to trust.
const char* const kNetworkVariables[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                         "no_proxy",   "NO_PROXY",    "CURL_CA_BUNDLE", "SSL_CERT_FILE"};

// The SDK is one object per process: every test configures all of it and ends its session.
// The machine's proxies and trusted authorities are set aside; a test sets its own.
class CountlyClient : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNetworkVariables) {
            // The holders belong to the fixture object, so they outlast TearDown() and the stop()
            // in it; the last requests of a test see the same environment as the first.
            m_network.push_back(std::make_unique<testsupport::ScopedEnv>(name, std::nullopt));
        }
        clearLog();
        Countly& countly = Countly::getInstance();
        countly.setLogger(collect);
        countly.setMetrics("Linux", "6.1", "Intel Processor", "", "2560x1440x2.000000  :  ", "1.0.0");
        countly.setDeviceID("device-1", false);
        countly.setSalt("");
        // This limit and the interval below are high enough that no request for events or updates
        // is expected in a test that does not lower them. That is why tests can count on exactly
        // two requests, begin and end.
        countly.setMaxEvents(20);
        countly.setUpdateInterval(60000);
        // The first limit is for a request, the second for how long stop() waits.
        countly.setTimeouts(5000ms, 2000ms);
    }
    void TearDown() override {
        // Stopping comes before the logger is removed, so that the lines written while the session
        // ends are searched for the key too. Where a test left its session running, its local
        // server is already destroyed by now, and the end of the session meets a closed port.
        Countly::getInstance().stop();
        Countly::getInstance().setLogger(nullptr);
        std::string everything;
        for (const auto& line : logLines()) {
            everything += line.second + "\n";
        }
        EXPECT_EQ(everything.find(kKey), std::string::npos) << "the application key was logged:\n" << everything;
    }

    static void clearLog() {
        const std::lock_guard guard(logged().mutex);
        logged().lines.clear();
    }
    // Returns a copy, so the helpers below can search it without holding the mutex and blocking
    // collect().
    static std::vector<std::pair<Level, std::string>> logLines() {
        const std::lock_guard guard(logged().mutex);
        return logged().lines;
    }
    static bool loggedAt(Level level, const std::string& text) {
        for (const auto& line : logLines()) {
            // The level has to match exactly, while text may be any part of the line.
            if (line.first == level && line.second.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // The lines that mention text, at any level.
    static std::vector<std::pair<Level, std::string>> linesWith(const std::string& text) {
        std::vector<std::pair<Level, std::string>> found;
        for (const auto& line : logLines()) {
            if (line.second.find(text) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    // How long stop() takes.
    static std::chrono::milliseconds timedStop() {
        // The steady clock is not moved by changes to the system time, which could otherwise spoil
        // the comparison with a limit.
        const auto start = std::chrono::steady_clock::now();
        Countly::getInstance().stop();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

private:
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> m_network;
};

TEST_F(CountlyClient, BeginsAndEndsTheSessionWithSignedRequests) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    // The quotes, the two-byte UTF-8 character and, in the device ID, the space and "&" are there
    // to test escaping. An unescaped "&" would split the device ID in two when the server parses
    // the query.
    countly.setMetrics("Debian \"12\"", "12", "AMD Processor", "", "100x100x1.000000  :  \xc3\xa9", "2.1");
    countly.setDeviceID("id with spaces&more", false);
    countly.setSalt("qmvex");
    countly.start(kKey, server.url(), -1, true);
    EXPECT_TRUE(countly.isRunning());
    // Waits for the first request before stopping, because with a thread start() may return before
    // anything is sent.
    ASSERT_TRUE(server.waitForRequests(1));
    countly.stop();
    EXPECT_FALSE(countly.isRunning());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& begin = requests[0];
    EXPECT_EQ(begin.path, "/i");
    EXPECT_EQ(begin["app_key"], kKey);
    EXPECT_EQ(begin["device_id"], "id with spaces&more");
    EXPECT_EQ(begin["begin_session"], "1");
    // The fourth metric, empty here, arrives as _resolution and the fifth as _carrier. Quotes are
    // escaped for JSON, while the UTF-8 bytes pass unchanged.
    EXPECT_EQ(begin["metrics"], "{\"_os\":\"Debian \\\"12\\\"\",\"_os_version\":\"12\",\"_device\":\"AMD Processor\","
                                "\"_resolution\":\"\",\"_carrier\":\"100x100x1.000000  :  \xc3\xa9\","
                                "\"_app_version\":\"2.1\"}");
    EXPECT_TRUE(begin.checksumMatches("qmvex"));
    // A salt that differs in its last letter must fail, which shows that the check above depends
    // on the salt.
    EXPECT_FALSE(begin.checksumMatches("qmvey"));

    const auto& end = requests[1];
    EXPECT_EQ(end["end_session"], "1");
    EXPECT_TRUE(end.has("session_duration"));
    EXPECT_FALSE(end.has("begin_session"));
    EXPECT_EQ(end["device_id"], "id with spaces&more");
    EXPECT_TRUE(end.checksumMatches("qmvex"));
    EXPECT_TRUE(loggedAt(Level::Debug, "begin_session delivered"));
    EXPECT_TRUE(loggedAt(Level::Debug, "end_session delivered"));
}

TEST_F(CountlyClient, WithoutASaltNoChecksumIsSent) {
    AnalyticsServer server;
    Countly::getInstance().start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(1));
    // SetUp() has set an empty salt, which stands for no checksum at all.
    EXPECT_FALSE(server.requests()[0].has("checksum256"));
}

TEST_F(CountlyClient, WithoutAThreadRequestsAreSentWithinStartAndStop) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    countly.start(kKey, server.url() + "/analytics/", -1, false);
    // There is no wait here on purpose: the request must already be recorded when start() returns.
    ASSERT_EQ(server.requests().size(), 1u);
    countly.stop();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The slash that ends the address is not doubled: "/analytics/" gives "/analytics/i".
    EXPECT_EQ(requests[0].path, "/analytics/i");
    EXPECT_EQ(requests[1]["end_session"], "1");
}

TEST_F(CountlyClient, AnExplicitPortReplacesTheOneInTheAddress) {
    AnalyticsServer server;
    // Port 1 in the address must be ignored in favour of the argument; the other tests pass -1 to
    // keep the address's own port.
    Countly::getInstance().start(kKey, "http://127.0.0.1:1", server.port(), true);
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(CountlyClient, LooksUpServerNames) {
    AnalyticsServer server;
    // The server listens on IPv4 only, so a client that also gets ::1 for localhost has to reach
    // it through 127.0.0.1.
    Countly::getInstance().start(kKey, "http://localhost:" + std::to_string(server.port()), -1, true);
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(CountlyClient, StartReturnsWhileTheServerStillHoldsTheAnswer) {
    AnalyticsServer server(AnalyticsServer::Mode::Hold);
    Countly& countly = Countly::getInstance();
    // The request limit is longer than the 30 seconds waitForRequests() allows, so the request
    // cannot run out of time while the test waits for it.
    countly.setTimeouts(60000ms, 5000ms);
    countly.start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(1));
    // Had start() waited for the answer it would not have returned; had it given up on it,
    // the client would no longer be waiting.
    EXPECT_EQ(server.waitingClients(), 1u);
    // Released before stop(), so that the first request can still be answered and count as
    // delivered.
    server.release();
    countly.stop();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(loggedAt(Level::Debug, "begin_session delivered"));
}

// Over https:// the server accepts the connection and never answers the handshake. A request
// may take ten minutes; stop() waits for 200 ms, and for what cannot be cut short (loading the
// trusted authorities, slow under the sanitizers).
TEST_F(CountlyClient, StopGivesUpOnAServerThatNeverAnswers) {
    Countly& countly = Countly::getInstance();
    countly.setTimeouts(600000ms, 200ms);
    for (const std::string scheme : {"http", "https"}) {
        // Cleared for each scheme; otherwise the lines from the http round would satisfy the
        // checks of the https round.
        clearLog();
        AnalyticsServer server(AnalyticsServer::Mode::Hold);
        countly.start(kKey, scheme + "://127.0.0.1:" + std::to_string(server.port()), -1, true);
        // Over https the plain server sees only handshake bytes and never a complete header, so
        // there is no request to wait for.
        if (scheme == "http") {
            ASSERT_TRUE(server.waitForRequests(1));
        }
        // Far below the ten minutes a request may take, so passing shows that stop() cut the
        // requests short.
        EXPECT_LT(timedStop(), 5000ms) << scheme;
        EXPECT_FALSE(countly.isRunning());
        EXPECT_TRUE(loggedAt(Level::Warning, "begin_session not delivered to 127.0.0.1: no answer in time")) << scheme;
        EXPECT_TRUE(loggedAt(Level::Warning, "end_session not delivered to 127.0.0.1: no answer in time")) << scheme;
    }
}

// A client that waited for the rest of the answer would hold stop() for its 30 seconds.
TEST_F(CountlyClient, GoesOnAfterAServerClosesInTheMiddleOfTheAnswer) {
    Countly& countly = Countly::getInstance();
    countly.setTimeouts(60000ms, 30000ms);
    const std::pair<AnalyticsServer::Mode, std::string> cuts[] = {
        {AnalyticsServer::Mode::CutInStatusLine, "connection closed without an answer"},
        {AnalyticsServer::Mode::CutInBody, "connection closed in the middle of the answer"},
    };
    for (const auto& [mode, problem] : cuts) {
        for (const bool https : {false, true}) {
            clearLog();
            AnalyticsServer server(mode);
            // Filled only for https. Both are declared after the server and so are destroyed
            // before it, the environment variable first and then the front.
            std::optional<TlsFront> front;
            std::optional<testsupport::ScopedEnv> trust;
            if (https) {
                front.emplace(server.port());
                // Has to be set before start(), so that the first handshake already finds the
                // authority.
                trust.emplace("SSL_CERT_FILE", front->authority());
            }
            countly.start(kKey, https ? front->url() : server.url(), -1, true);
            ASSERT_TRUE(server.waitForRequests(1));
            EXPECT_LT(timedStop(), 5000ms);
            const std::string what = std::string(mode == AnalyticsServer::Mode::CutInBody ? "body" : "status line") +
                                     (https ? " over https" : " over http");
            // The end of the session is still sent although the answer to its beginning was cut
            // off.
            EXPECT_EQ(server.requests().size(), 2u) << what;
            for (const std::string request : {"begin_session", "end_session"}) {
                const auto lines = linesWith(request);
                // Exactly one line for each request: a second attempt or a second report would
                // show up here.
                ASSERT_EQ(lines.size(), 1u) << what;
                EXPECT_EQ(lines[0].first, Level::Warning) << what;
                EXPECT_EQ(lines[0].second, request + " not delivered to 127.0.0.1: " + problem) << what;
            }
        }
    }
}

TEST_F(CountlyClient, DeliversOverHttpsToAServerWhoseAuthorityIsTrusted) {
    AnalyticsServer server;
    TlsFront front(server.port());
    Countly& countly = Countly::getInstance();
    countly.setSalt("qmvex");
    // Either variable alone must be enough. Each is set for one round only, since trust ends with
    // the loop body.
    for (const char* variable : {"SSL_CERT_FILE", "CURL_CA_BUNDLE"}) {
        clearLog();
        const testsupport::ScopedEnv trust(variable, front.authority());
        // The server keeps the requests of both rounds, so each round counts from here: in the
        // second, before is 2, the wait is for 3 and the total must be 4.
        const std::size_t before = server.requests().size();
        countly.start(kKey, front.url() + "/analytics", -1, true);
        ASSERT_TRUE(server.waitForRequests(before + 1)) << variable;
        countly.stop();
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), before + 2) << variable;
        const auto& begin = requests[before];
        EXPECT_EQ(begin.path, "/analytics/i");
        EXPECT_EQ(begin["begin_session"], "1");
        EXPECT_EQ(begin["app_key"], kKey);
        EXPECT_TRUE(begin.checksumMatches("qmvex"));
        const auto& end = requests[before + 1];
        EXPECT_EQ(end["end_session"], "1");
        EXPECT_TRUE(end.checksumMatches("qmvex"));
        EXPECT_TRUE(loggedAt(Level::Debug, "begin_session delivered")) << variable;
        EXPECT_TRUE(loggedAt(Level::Debug, "end_session delivered")) << variable;
    }
}

// Nothing reaches the server behind the front, and each request leaves one line in the log.
TEST_F(CountlyClient, SendsNothingWhenTheCertificateFailsVerification) {
    AnalyticsServer server;
    TlsFront front(server.port());
    struct Case {
        // Trusted besides the system's store.
        std::optional<std::string> authority;
        std::string url;
        std::string problem;
    };
    // The first case has a certificate from an unknown authority. The second trusts the authority
    // but calls the server by another name, so only the name check can fail.
    const Case cases[] = {
        {std::nullopt, front.url(), "SSL certificate problem: unable to get local issuer certificate"},
        // The certificate names 127.0.0.1 alone.
        {front.authority(), "https://localhost:" + std::to_string(front.port()),
         "SSL: no alternative certificate subject name matches target host name 'localhost'"},
    };
    Countly& countly = Countly::getInstance();
    countly.setTimeouts(60000ms, 30000ms);
    for (const Case& c : cases) {
        clearLog();
        const testsupport::ScopedEnv trust("SSL_CERT_FILE", c.authority);
        countly.start(kKey, c.url, -1, true);
        // The session counts as running although nothing can be delivered; the failure shows only
        // in the log.
        EXPECT_TRUE(countly.isRunning());
        EXPECT_LT(timedStop(), 5000ms) << c.url;
        for (const std::string request : {"begin_session", "end_session"}) {
            const auto lines = linesWith(request);
            ASSERT_EQ(lines.size(), 1u) << c.url;
            // A certificate that is not accepted is logged as an error, while the failed
            // deliveries in the other tests are warnings.
            EXPECT_EQ(lines[0].first, Level::Error) << c.url;
            const std::string host = c.url.substr(8, c.url.rfind(':') - 8);
            EXPECT_EQ(lines[0].second,
                      request + " not sent to " + host + ": the server's certificate was not accepted (" + c.problem + ")");
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

// The proxy is asked for the whole URL; hosts in no_proxy are reached directly.
TEST_F(CountlyClient, GoesThroughTheProxyTheEnvironmentNames) {
    AnalyticsServer proxy;
    AnalyticsServer direct;
    const testsupport::ScopedEnv via("http_proxy", proxy.url());
    Countly& countly = Countly::getInstance();
    // Names under .invalid never resolve, so the requests can arrive only if the client leaves the
    // lookup to the proxy.
    countly.start(kKey, "http://analytics.invalid/base/", -1, false);
    countly.stop();
    ASSERT_EQ(proxy.requests().size(), 2u);
    EXPECT_EQ(proxy.requests()[0].path, "http://analytics.invalid/base/i");
    EXPECT_EQ(proxy.requests()[0]["begin_session"], "1");

    // http_proxy is still set here, so only this exception can send the second session straight to
    // its server.
    const testsupport::ScopedEnv except("no_proxy", "127.0.0.1");
    countly.start(kKey, direct.url(), -1, false);
    countly.stop();
    EXPECT_EQ(direct.requests().size(), 2u);
    // Still the two from the first session: none of the second went through the proxy.
    EXPECT_EQ(proxy.requests().size(), 2u);
}

TEST_F(CountlyClient, FailedDeliveriesAreReportedAsWarnings) {
    AnalyticsServer refusing(AnalyticsServer::Mode::Refuse);
    Countly& countly = Countly::getInstance();
    countly.start(kKey, refusing.url(), -1, false);
    countly.stop();
    // A server that answers with an error status has "refused" the request; "not delivered",
    // below, is for one that gave no answer.
    EXPECT_TRUE(loggedAt(Level::Warning, "begin_session refused by 127.0.0.1: HTTP 500"));

    // A port nobody listens on: bound, then released.
    int port = 0;
    {
        AnalyticsServer gone;
        // The number outlives the server, whose destructor closes the listening socket at the end
        // of this block; connecting to it is then refused at once.
        port = gone.port();
    }
    countly.start(kKey, "http://127.0.0.1:" + std::to_string(port), -1, false);
    countly.stop();
    EXPECT_TRUE(loggedAt(Level::Warning, "begin_session not delivered to 127.0.0.1: connection refused"));
}

TEST_F(CountlyClient, SessionsThatCannotBeginAreRefusedAtStart) {
    AnalyticsServer server;
    struct Case {
        std::string key;
        std::string url;
        std::string device;
        std::string message;
    };
    // Every row has one flaw and its own message. The log is not cleared between rows, so two rows
    // with the same message could hide a missing one.
    const Case cases[] = {
        {kKey, "ftp://analytics.example.com", "d", "unsupported scheme \"ftp\""},
        {kKey, "https://analytics.example.com?x=1", "d", "a query or fragment"},
        {kKey, "analytics.example.com", "d", "no scheme in the server address"},
        {kKey, "http://:8080", "d", "no host"},
        {kKey, "http://host:99999", "d", "bad port"},
        {"", server.url(), "d", "no application key"},
        {kKey, server.url(), "", "no device id"},
    };
    Countly& countly = Countly::getInstance();
    for (const Case& c : cases) {
        // Set anew for each row, because the last one needs an empty ID where the others need a
        // valid one.
        countly.setDeviceID(c.device, false);
        countly.start(c.key, c.url, -1, true);
        EXPECT_FALSE(countly.isRunning()) << c.url;
        EXPECT_TRUE(loggedAt(Level::Error, c.message)) << c.message;
    }
    // Stopping without a session must be harmless and leave only a debug line.
    countly.stop();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(loggedAt(Level::Debug, "stop: no session is running"));
}

TEST_F(CountlyClient, UpdatesCarryTheDurationAndTheWaitingEvents) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    // A short interval makes the first update follow soon after the beginning of the session.
    countly.setUpdateInterval(50);
    // Recorded before the session begins, so the first update carries it whenever it comes.
    countly.recordEvent("opened \"doc\"", 2);
    countly.start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(2));
    // Index 1 is the first update. The session is still running, so further updates may follow;
    // the test looks at this one only.
    const auto update = server.requests()[1];
    EXPECT_TRUE(update.has("session_duration"));
    EXPECT_FALSE(update.has("end_session"));
    // The pattern ends before the timestamp's value, which differs from run to run.
    EXPECT_NE(update["events"].find("{\"key\":\"opened \\\"doc\\\"\",\"count\":2,\"timestamp\":"), std::string::npos)
        << update["events"];
}

TEST_F(CountlyClient, EventsGoOutOnceMaxEventsAreWaiting) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    // The third event reaches this limit. The update interval is still the long one from SetUp(),
    // so the second request must come from the limit.
    countly.setMaxEvents(3);
    countly.start(kKey, server.url(), -1, true);
    countly.recordEvent("a");
    countly.recordEvent("b");
    countly.recordEvent("c");
    ASSERT_TRUE(server.waitForRequests(2));
    const std::string events = server.requests()[1]["events"];
    EXPECT_NE(events.find("\"key\":\"a\""), std::string::npos);
    EXPECT_NE(events.find("\"key\":\"c\""), std::string::npos);
    countly.stop();
    // The events have already been sent, so the request that ends the session must not carry them
    // again.
    EXPECT_FALSE(server.requests().back().has("events"));
}

// Uses no fixture, because parsing an address touches neither the client object nor the log.
TEST(ServerAddress, IsSplitIntoOriginHostPortAndPath) {
    struct Case {
        std::string url;
        // With -1 the port in the address counts, or else the scheme's default, 80 or 443. Any
        // other value replaces it: 9000 wins over 8080 in the fifth row, and 65536 is out of
        // range.
        int port;
        // Holds a port only where one was given, so a default port does not appear. The scheme is
        // put in lower case, while the host keeps its spelling.
        std::string origin;
        std::string host;
        int expectedPort;
        // Trailing slashes are dropped, so "/base//" becomes "/base" and a lone "/" becomes empty.
        std::string basePath;
        bool valid;
    };
    const Case cases[] = {
        {"http://analytics.ostrel.com", -1, "http://analytics.ostrel.com", "analytics.ostrel.com", 80, "", true},
        {"https://analytics.ostrel.com", -1, "https://analytics.ostrel.com", "analytics.ostrel.com", 443, "", true},
        {"HTTPS://Analytics.Ostrel.com:8443/a/", -1, "https://Analytics.Ostrel.com:8443", "Analytics.Ostrel.com", 8443,
         "/a", true},
        {"http://127.0.0.1:8080/", -1, "http://127.0.0.1:8080", "127.0.0.1", 8080, "", true},
        {"http://127.0.0.1:8080/base//", 9000, "http://127.0.0.1:9000", "127.0.0.1", 9000, "/base", true},
        {"https://[::1]:81/x", -1, "https://[::1]:81", "[::1]", 81, "/x", true},
        {"http://[::1", -1, "", "", 0, "", false},
        {"http://host:0", -1, "", "", 0, "", false},
        {"http://host:8o", -1, "", "", 0, "", false},
        {"http://host", 65536, "", "", 0, "", false},
        {"http://host/#top", -1, "", "", 0, "", false},
        {"file:///etc/passwd", -1, "", "", 0, "", false},
    };
    for (const Case& c : cases) {
        const auto address = cly::_internal::parseServerAddress(c.url, c.port);
        EXPECT_EQ(address.error.empty(), c.valid) << c.url << ": " << address.error;
        // A rejected address is checked only for having an error; the other columns of such rows
        // are fillers.
        if (c.valid) {
            EXPECT_EQ(address.origin, c.origin) << c.url;
            EXPECT_EQ(address.host, c.host) << c.url;
            EXPECT_EQ(address.port, c.expectedPort) << c.url;
            EXPECT_EQ(address.basePath, c.basePath) << c.url;
        }
    }
}

}  // namespace
