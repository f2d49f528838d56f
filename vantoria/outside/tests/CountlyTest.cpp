#include "AnalyticsServer.h"
#include "HttpGet.h"

#include <cly/Countly.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

using cly::Countly;
using Level = Countly::LogLevel;
using namespace std::chrono_literals;

namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef01234567";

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

// The SDK is one object per process: every test configures all of it and ends its session.
class CountlyClient : public ::testing::Test {
protected:
    void SetUp() override {
        {
            const std::lock_guard guard(logged().mutex);
            logged().lines.clear();
        }
        Countly& countly = Countly::getInstance();
        countly.setLogger(collect);
        countly.setMetrics("Linux", "6.1", "Intel Processor", "", "2560x1440x2.000000  :  ", "1.0.0");
        countly.setDeviceID("device-1", false);
        countly.setSalt("");
        countly.setMaxEvents(20);
        countly.setUpdateInterval(60000);
        countly.setTimeouts(5000ms, 2000ms);
    }
    void TearDown() override {
        Countly::getInstance().stop();
        Countly::getInstance().setLogger(nullptr);
        std::string everything;
        for (const auto& line : logLines()) {
            everything += line.second + "\n";
        }
        EXPECT_EQ(everything.find(kKey), std::string::npos) << "the application key was logged:\n" << everything;
    }

    static std::vector<std::pair<Level, std::string>> logLines() {
        const std::lock_guard guard(logged().mutex);
        return logged().lines;
    }
    static bool loggedAt(Level level, const std::string& text) {
        for (const auto& line : logLines()) {
            if (line.first == level && line.second.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(CountlyClient, BeginsAndEndsTheSessionWithSignedRequests) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    countly.setMetrics("Debian \"12\"", "12", "AMD Processor", "", "100x100x1.000000  :  \xc3\xa9", "2.1");
    countly.setDeviceID("id with spaces&more", false);
    countly.setSalt("qmvex");
    countly.start(kKey, server.url(), -1, true);
    EXPECT_TRUE(countly.isRunning());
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
    EXPECT_EQ(begin["metrics"], "{\"_os\":\"Debian \\\"12\\\"\",\"_os_version\":\"12\",\"_device\":\"AMD Processor\","
                                "\"_resolution\":\"\",\"_carrier\":\"100x100x1.000000  :  \xc3\xa9\","
                                "\"_app_version\":\"2.1\"}");
    EXPECT_TRUE(begin.checksumMatches("qmvex"));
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
    EXPECT_FALSE(server.requests()[0].has("checksum256"));
}

TEST_F(CountlyClient, WithoutAThreadRequestsAreSentWithinStartAndStop) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    countly.start(kKey, server.url() + "/analytics/", -1, false);
    ASSERT_EQ(server.requests().size(), 1u);
    countly.stop();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/analytics/i");
    EXPECT_EQ(requests[1]["end_session"], "1");
}

TEST_F(CountlyClient, AnExplicitPortReplacesTheOneInTheAddress) {
    AnalyticsServer server;
    Countly::getInstance().start(kKey, "http://127.0.0.1:1", server.port(), true);
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(CountlyClient, LooksUpServerNames) {
    AnalyticsServer server;
    Countly::getInstance().start(kKey, "http://localhost:" + std::to_string(server.port()), -1, true);
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(CountlyClient, StartReturnsWhileTheServerStillHoldsTheAnswer) {
    AnalyticsServer server(AnalyticsServer::Mode::Hold);
    Countly& countly = Countly::getInstance();
    countly.setTimeouts(60000ms, 5000ms);
    countly.start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(1));
    // Had start() waited for the answer it would not have returned; had it given up on it,
    // the client would no longer be waiting.
    EXPECT_EQ(server.waitingClients(), 1u);
    server.release();
    countly.stop();
    EXPECT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(loggedAt(Level::Debug, "begin_session delivered"));
}

TEST_F(CountlyClient, StopGivesUpOnAServerThatNeverAnswers) {
    AnalyticsServer server(AnalyticsServer::Mode::Hold);
    Countly& countly = Countly::getInstance();
    countly.setTimeouts(600000ms, 200ms);
    countly.start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(1));
    countly.stop();
    EXPECT_FALSE(countly.isRunning());
    EXPECT_TRUE(loggedAt(Level::Warning, "begin_session not delivered to 127.0.0.1: no answer in time"));
    EXPECT_TRUE(loggedAt(Level::Warning, "end_session not delivered"));
}

TEST_F(CountlyClient, FailedDeliveriesAreReportedAsWarnings) {
    AnalyticsServer refusing(AnalyticsServer::Mode::Refuse);
    Countly& countly = Countly::getInstance();
    countly.start(kKey, refusing.url(), -1, false);
    countly.stop();
    EXPECT_TRUE(loggedAt(Level::Warning, "begin_session refused by 127.0.0.1: HTTP 500"));

    // A port nobody listens on: bound, then released.
    int port = 0;
    {
        AnalyticsServer gone;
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
    const Case cases[] = {
        {kKey, "https://analytics.example.com", "d", "unsupported scheme \"https\""},
        {kKey, "analytics.example.com", "d", "no scheme in the server address"},
        {kKey, "http://:8080", "d", "no host"},
        {kKey, "http://host:99999", "d", "bad port"},
        {"", server.url(), "d", "no application key"},
        {kKey, server.url(), "", "no device id"},
    };
    Countly& countly = Countly::getInstance();
    for (const Case& c : cases) {
        countly.setDeviceID(c.device, false);
        countly.start(c.key, c.url, -1, true);
        EXPECT_FALSE(countly.isRunning()) << c.url;
        EXPECT_TRUE(loggedAt(Level::Error, c.message)) << c.message;
    }
    countly.stop();
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(loggedAt(Level::Debug, "stop: no session is running"));
}

TEST_F(CountlyClient, UpdatesCarryTheDurationAndTheWaitingEvents) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
    countly.setUpdateInterval(50);
    // Recorded before the session begins, so the first update carries it whenever it comes.
    countly.recordEvent("opened \"doc\"", 2);
    countly.start(kKey, server.url(), -1, true);
    ASSERT_TRUE(server.waitForRequests(2));
    const auto update = server.requests()[1];
    EXPECT_TRUE(update.has("session_duration"));
    EXPECT_FALSE(update.has("end_session"));
    EXPECT_NE(update["events"].find("{\"key\":\"opened \\\"doc\\\"\",\"count\":2,\"timestamp\":"), std::string::npos)
        << update["events"];
}

TEST_F(CountlyClient, EventsGoOutOnceMaxEventsAreWaiting) {
    AnalyticsServer server;
    Countly& countly = Countly::getInstance();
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
    EXPECT_FALSE(server.requests().back().has("events"));
}

TEST(ServerAddress, IsSplitIntoHostPortAndPath) {
    struct Case {
        std::string url;
        int port;
        std::string host;
        int expectedPort;
        std::string basePath;
        bool valid;
    };
    const Case cases[] = {
        {"http://analytics.ostrel.com", -1, "analytics.ostrel.com", 80, "", true},
        {"http://127.0.0.1:8080/", -1, "127.0.0.1", 8080, "", true},
        {"http://127.0.0.1:8080/base//", 9000, "127.0.0.1", 9000, "/base", true},
        {"http://[::1]:81/x", -1, "::1", 81, "/x", true},
        {"http://[::1", -1, "", 0, "", false},
        {"http://host:0", -1, "", 0, "", false},
        {"http://host:8o", -1, "", 0, "", false},
        {"https://host", -1, "", 0, "", false},
    };
    for (const Case& c : cases) {
        const auto address = cly::_internal::parseServerAddress(c.url, c.port);
        EXPECT_EQ(address.error.empty(), c.valid) << c.url << ": " << address.error;
        if (c.valid) {
            EXPECT_EQ(address.host, c.host) << c.url;
            EXPECT_EQ(address.port, c.expectedPort) << c.url;
            EXPECT_EQ(address.basePath, c.basePath) << c.url;
        }
    }
}

}  // namespace
