// The real Pigmora launcher, run off-screen with a scratch home and configuration folder.
#include "AnalyticsServer.h"
#include "AnalyticsSettings.h"
#include "TlsFront.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/CommaLocale.h"
#include "TestSupport/ScratchFolder.h"

#include <CorvelQt/QVersionCheck.h>

#include "CVB/System.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ChildResult;
using testsupport::Process;
using testsupport::readFile;

namespace {

const std::string kSamples = SAMPLES_DIR;
// Lets a run end without input. Tests that must act while the launcher is running set the variable
// to "stdin" instead.
const std::string kQuit = "CORVELQT_QUIT_AFTER=0";
// Makes the result independent of the host's OpenGL. The check then leaves the GPU type untouched,
// which is why the launcher's console lines show type 5 below.
const std::string kGpuPass = "CORVELQT_GPU_CHECK=pass";

// The lines of text, in order, that contain any of the given pieces.
std::vector<std::string> linesWith(const std::string& text, const std::vector<std::string>& pieces) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        for (const std::string& piece : pieces) {
            if (line.find(piece) != std::string::npos) {
                found.push_back(line);
                // A line that contains several of the pieces is still taken once, so callers can
                // compare the number of lines with the number of steps.
                break;
            }
        }
    }
    return found;
}

// Runs the launcher as a child process whose home, configuration and runtime folders lie in a
// scratch folder. Googletest makes a new fixture object for each test, so settings and probe logs
// do not carry over from one test to another, though they do between the cases of a loop within
// one.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_scratch / "home");
        fs::create_directories(m_scratch / "config");
        // The XDG rules want a runtime folder open to its owner alone, and Qt checks this. The
        // mode is set by chmod because create_directories leaves it to the umask.
        fs::create_directories(m_scratch / "runtime");
        ::chmod((m_scratch / "runtime").c_str(), 0700);
    }

    // Runs the bundle in place. From here the launcher keeps its console lines to itself, so tests
    // that read those lines use derivedDataExecutable instead.
    static std::string installedExecutable() { return std::string(PIGMORA_BUNDLE) + "/Contents/MacOS/Pigmora"; }

    // A copy of the bundle in a development build folder; its executable.
    std::string derivedDataExecutable(const std::string& name = "Pigmora.app") {
        // The launcher recognises a development build by where it lies, so the copy goes under a
        // DerivedData path.
        const fs::path bundle = m_scratch / "DerivedData" / "Pigmora-x" / "Build" / "Products" / "Debug" / name;
        fs::create_directories(bundle.parent_path());
        std::error_code linked;
        // Hard links spare copying the contents but cannot cross file systems. They share their
        // data with the original bundle: a test may remove entries from the copy but must not
        // write into its files.
        fs::copy(PIGMORA_BUNDLE, bundle, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
        if (linked) {
            // A failed attempt may have left part of the bundle behind, which would get in the way
            // of the full copy.
            fs::remove_all(bundle);
            fs::copy(PIGMORA_BUNDLE, bundle, fs::copy_options::recursive);
        }
        return (bundle / "Contents" / "MacOS" / "Pigmora").string();
    }

    // Puts the last label of the domain first: for "example.com" the dot is at 7, "com" is
    // followed by "example", and the folder is called "com.example.Pigmora.settings". With more
    // labels, the rest keep their order.
    std::string settingsPath() const {
        const std::string domain = PIGMORA_ORGANIZATION_DOMAIN;
        const std::size_t dot = domain.rfind('.');
        return (m_scratch / "config").string() + "/" + domain.substr(dot + 1) + "." + domain.substr(0, dot) +
               ".Pigmora.settings";
    }
    // QSettings keeps the organisation's settings in a file of its own under the settings path.
    std::string iniFile() const { return settingsPath() + "/Ostrel Ltd/Pigmora.ini"; }

    void setPreference(const QString& key, const QVariant& value) {
        QSettings settings(QString::fromStdString(iniFile()), QSettings::IniFormat);
        settings.setValue(key, value);
        // The value has to be on disk when this returns, since another process reads it: a
        // launcher started next, or one already running.
        settings.sync();
    }
    // The server's address is stored even when consent is refused, so a request sent against the
    // user's wish would reach the test server and be counted.
    void agreeToAnalytics(bool agreed, const std::string& server) {
        setPreference("Preferences/General/privacyShareUsage", agreed);
        setPreference("Preferences/Analytics/serverURL", QString::fromStdString(server));
    }

    std::string probeLog() const { return (m_scratch / "probe.log").string(); }

    // Builds the child's environment from nothing rather than passing on the host's, so that the
    // user's Qt, locale or certificate settings cannot change a result. The sanitizer options are
    // the exception. Entries in extra have the form NAME=value and replace a default of the same
    // name.
    std::vector<std::string> environment(const std::vector<std::string>& extra, bool probe = false) const {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + (m_scratch / "home").string(),
            "XDG_CONFIG_HOME=" + (m_scratch / "config").string(),
            "XDG_RUNTIME_DIR=" + (m_scratch / "runtime").string(),
            "QT_QPA_PLATFORM=offscreen",
            "LC_ALL=C.UTF-8",
        };
        std::string asan = "ASAN_OPTIONS=";
        if (const char* given = std::getenv("ASAN_OPTIONS")) {
            asan += std::string(given) + ":";
        }
        if (probe) {
            // The probe goes first, ahead of the sanitizer's runtime.
            env.push_back(std::string("LD_PRELOAD=") + PIGMORA_PROBE);
            env.push_back("PIGMORA_PROBE_LOG=" + probeLog());
            // AddressSanitizer refuses to start when another library is loaded ahead of its
            // runtime, as the probe is. The options given from outside come first, separated by a
            // colon, so "a=1" becomes "a=1:verify_asan_link_order=0".
            asan += "verify_asan_link_order=0";
        }
        env.push_back(asan);
        for (const char* name : {"UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* given = std::getenv(name)) {
                env.push_back(std::string(name) + "=" + given);
            }
        }
        for (const std::string& entry : extra) {
            // The name keeps its equals sign so that only a full name matches: "LC_ALL=" removes
            // "LC_ALL=C.UTF-8" but would spare a longer name that starts alike. The first equals
            // sign counts, so "QT_QPA_PLATFORM=offscreen:configfile=..." is still filed under
            // QT_QPA_PLATFORM.
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
            env.push_back(entry);
        }
        return env;
    }

    ChildResult run(const std::string& executable, const std::vector<std::string>& args,
                      const std::vector<std::string>& extra, bool probe = false) {
        std::vector<std::string> argv{executable};
        argv.insert(argv.end(), args.begin(), args.end());
        Process process(argv, environment(extra, probe));
        return process.finish();
    }

private:
    // Declared ahead of m_scratch, which is initialised from its path.
    const testsupport::ScratchFolder m_folder{"pigmora-launcher"};

protected:
    const fs::path m_scratch = m_folder.path();
};

TEST_F(Launcher, NamesItsPreferencesAndKeepsTheSettingsThere) {
    const std::string document = kSamples + "/landscape-v1.vtz";
    const ChildResult result = run(installedExecutable(), {document}, {kGpuPass, kQuit}, true);
    ASSERT_TRUE(result.exitedWith(0)) << result.status << result.err;
    // Compares the whole of standard output, so nothing but the preference line may be printed
    // there.
    EXPECT_EQ(result.out, "Vantoria Preference File: \"" + settingsPath() + "\".\n");
    ASSERT_TRUE(fs::exists(iniFile())) << result.err;
    EXPECT_EQ(QSettings(QString::fromStdString(iniFile()), QSettings::IniFormat).value("Recent/lastDocument").toString(),
              QString::fromStdString(document));
    const std::string probe = readFile(probeLog());
    // The preloaded probe takes its first note before main runs, so true must be the flag's
    // initial value. The note at the end is taken as the process exits, and false shows that the
    // launcher cleared the flag on its way out. A flag that is not exported would be noted as
    // "missing".
    EXPECT_NE(probe.find("load forceExitCrash=true\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("end forceExitCrash=false\n"), std::string::npos) << probe;
}

TEST_F(Launcher, WritesConsoleLinesOnlyFromADevelopmentBuildFolder) {
    // The same run from the installed place and from a development folder: the first must leave
    // out the lines which the second has to write.
    const ChildResult installed = run(installedExecutable(), {}, {kGpuPass, kQuit});
    ASSERT_TRUE(installed.exitedWith(0)) << installed.err;
    EXPECT_EQ(installed.err.find("libraryPaths = "), std::string::npos) << installed.err;
    EXPECT_EQ(installed.err.find("+ Set resources data directory: "), std::string::npos) << installed.err;
    EXPECT_EQ(installed.err.find("QCustomApplication:"), std::string::npos) << installed.err;

    const std::string executable = derivedDataExecutable();
    // Two steps up from Contents/MacOS/Pigmora lies Contents, which holds both Frameworks and
    // Resources.
    const fs::path contents = fs::path(executable).parent_path().parent_path();
    const ChildResult development = run(executable, {}, {kGpuPass, kQuit});
    ASSERT_TRUE(development.exitedWith(0)) << development.err;
    // The line break right after the closing quote means that Frameworks is the one library path;
    // a second entry would follow on the same line.
    EXPECT_NE(development.err.find("libraryPaths = \"" + (contents / "Frameworks").string() + "\"\n"),
              std::string::npos)
        << development.err;
    EXPECT_NE(development.err.find("+ Set resources data directory: " + (contents / "Resources").string() + "\n"),
              std::string::npos)
        << development.err;
    EXPECT_NE(development.err.find("QCustomApplication: main window prepared (style \"macos\")"), std::string::npos)
        << development.err;
}

TEST_F(Launcher, TakesPlugInsFromTheBundlesFrameworksOnly) {
    const std::string executable = derivedDataExecutable();
    const fs::path frameworks = fs::path(executable).parent_path().parent_path() / "Frameworks";
    // Takes the platform plug-ins out of the copy; the original bundle keeps its own entries, even
    // where the files are hard links.
    fs::remove_all(frameworks / "platforms");
    // Offers Qt the system's plug-ins as a way out. Had the launcher accepted them, it could have
    // found "offscreen" there, so the failed start proves that the path was ignored.
    const std::string systemPlugins = std::string("QT_PLUGIN_PATH=") + QT_SYSTEM_PLUGINS;
    const ChildResult result = run(executable, {}, {kGpuPass, kQuit, systemPlugins});
    EXPECT_FALSE(result.exitedWith(0));
    EXPECT_NE(result.err.find("Could not find the Qt platform plugin \"offscreen\""), std::string::npos) << result.err;
}

TEST_F(Launcher, OpensTheFirstArgumentThatMentionsVtz) {
    const std::string landscape = kSamples + "/landscape-v1.vtz";
    const std::string portrait = kSamples + "/portrait-v2.vtz";
    struct Case {
        std::vector<std::string> args;
        std::string shown;
    };
    // The text may stand anywhere in the argument, so "/tmp/b.vtz.bak" is taken and shown even
    // without a preview. Of two matches the first wins, the process serial number macOS may pass
    // is skipped, and the match is case-sensitive: "notes.VTZ" leads to the start window.
    const Case cases[] = {
        {{"-psn_0_1234", "/tmp/b.vtz.bak"}, "showing \"/tmp/b.vtz.bak\" (no preview: fopen)"},
        {{landscape, portrait}, "showing \"" + landscape + "\" (preview 200x100)"},
        {{"-psn_0_1234", portrait}, "showing \"" + portrait + "\" (preview 100x200)"},
        {{"--open", "notes.VTZ"}, "showing the start window"},
        {{}, "showing the start window"},
    };
    const std::string executable = derivedDataExecutable();
    for (const Case& c : cases) {
        const ChildResult result = run(executable, c.args, {kGpuPass, kQuit});
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        const auto shown = linesWith(result.err, {"QCustomApplication: showing"});
        ASSERT_EQ(shown.size(), 1u) << result.err;
        EXPECT_EQ(shown[0], "QCustomApplication: " + c.shown + " with GPU type 5");
    }
}

TEST_F(Launcher, StartsUpInOrderAndReportsTheMachineWhenAllowed) {
    AnalyticsServer server;
    agreeToAnalytics(true, server.url());
    // Needs the development copy, because the steps below are read from console lines that an
    // installed launcher does not write.
    const ChildResult result = run(derivedDataExecutable(), {}, {kGpuPass, kQuit});
    ASSERT_TRUE(result.exitedWith(0)) << result.err;

    const std::vector<std::string> steps = {"libraryPaths = ", "+ Set resources data directory: ",
                                            "QVersionCheck: ", "START COUNTLY ANALYTICS...",
                                            "QCustomApplication: main window prepared", "QCustomApplication: showing"};
    const auto lines = linesWith(result.err, steps);
    // Together with the loop this fixes the order: linesWith keeps the order of the output, so
    // with equal counts line i must start with step i. A step that is missing, repeated or out of
    // place fails.
    ASSERT_EQ(lines.size(), steps.size()) << result.err;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(steps[i], 0), 0u) << lines[i];
    }
    EXPECT_EQ(result.err.find(analytics_settings::kAppKey), std::string::npos) << "the key was logged";

    const auto requests = server.requests();
    // One request opens the session and one closes it, so a normal run with consent sends exactly
    // two.
    ASSERT_EQ(requests.size(), 2u) << result.err;
    const auto& begin = requests[0];
    EXPECT_EQ(begin.path, "/i");
    EXPECT_EQ(begin["begin_session"], "1");
    EXPECT_EQ(begin["app_key"], analytics_settings::kAppKey);
    // The test process runs on the same machine and so computes the same hash as the launcher.
    EXPECT_EQ(begin["device_id"], QVersionCheck::getHashedSaltedMachineID().toStdString());
    EXPECT_TRUE(begin.checksumMatches(analytics_settings::kSalt));
    // The metrics travel as JSON text inside one request field and have to be parsed separately.
    const QJsonObject metrics = QJsonDocument::fromJson(QByteArray::fromStdString(begin["metrics"])).object();
    EXPECT_EQ(metrics.value("_os").toString(), QSysInfo::prettyProductName());
    EXPECT_EQ(metrics.value("_os_version").toString(), QSysInfo::productVersion());
    EXPECT_EQ(metrics.value("_device").toString().toStdString(), CVB::System::cpuArchitecture());
    EXPECT_EQ(metrics.value("_resolution").toString(), "");
    // The screen is described here while "_resolution" stays empty: width, height and pixel ratio
    // with six decimals, then the renderer. The renderer depends on the host, so the comparison
    // stops at the separator.
    EXPECT_TRUE(metrics.value("_carrier").toString().startsWith("800x800x1.000000  :  ")) << begin["metrics"];
    EXPECT_EQ(metrics.value("_app_version").toString(), PIGMORA_BUILD_VERSION);
    EXPECT_EQ(requests[1]["end_session"], "1");
    EXPECT_TRUE(requests[1].checksumMatches(analytics_settings::kSalt));
}

TEST_F(Launcher, DescribesThePrimaryScreenOrItsAbsence) {
    struct Case {
        std::string screens;
        std::string carrierStart;
    };
    // The first screen has a pixel ratio of 2, which must appear as "2.000000" after the unscaled
    // 2560x1440. With an empty list the launcher must fall back on 100x100 at ratio 1 rather than
    // fail.
    const Case cases[] = {
        {R"({"screens":[{"name":"wide","x":0,"y":0,"width":2560,"height":1440,"logicalDpi":96,"logicalBaseDpi":96,"dpr":2}]})",
         "2560x1440x2.000000  :  "},
        {R"({"screens":[]})", "100x100x1.000000  :  "},
    };
    for (const Case& c : cases) {
        AnalyticsServer server;
        agreeToAnalytics(true, server.url());
        const fs::path config = m_scratch / "screens.json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the launcher reads it. Opening it again for the next case truncates it.
        std::ofstream(config) << c.screens;
        // The GPU check is left to the host here, since the session is reported whichever way it
        // ends.
        const ChildResult result =
            run(installedExecutable(), {}, {kQuit, "QT_QPA_PLATFORM=offscreen:configfile=" + config.string()});
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        ASSERT_FALSE(server.requests().empty()) << result.err;
        const std::string carrier = QJsonDocument::fromJson(QByteArray::fromStdString(server.requests()[0]["metrics"]))
                                        .object()
                                        .value("_carrier")
                                        .toString()
                                        .toStdString();
        EXPECT_EQ(carrier.rfind(c.carrierStart, 0), 0u) << carrier;
        // Picks out the case without a screen: its text starts with "100x", the other with
        // "2560x". Nothing may follow the separator then.
        if (c.carrierStart[0] == '1') {
            EXPECT_EQ(carrier, c.carrierStart) << "no screen, no OpenGL renderer";
        }
    }
}

TEST_F(Launcher, DecidesAgainAtExitWhetherToStopAnalytics) {
    struct Case {
        bool atStart;
        bool atExit;
        std::string calls;
        std::size_t requests;
    };
    // Consent is read once at the start and again at the exit. Given late, it leads to a stop
    // without a session, which sends nothing; withdrawn in between, it leaves a session that was
    // begun but is not ended, hence one request.
    const Case cases[] = {
        {false, true, "stop\n", 0},
        {true, false, "start\n", 1},
        {true, true, "start\nstop\n", 2},
    };
    const std::string executable = derivedDataExecutable();
    for (const Case& c : cases) {
        AnalyticsServer server;
        agreeToAnalytics(c.atStart, server.url());
        // The probe appends to its log and the cases share one scratch folder, so the notes of the
        // previous case must go first.
        fs::remove(probeLog());
        Process process({executable}, environment({kGpuPass, "CORVELQT_QUIT_AFTER=stdin"}, true));
        // Analytics are started before this line appears, so once it is there the first decision
        // has been taken and consent can be changed without a race.
        ASSERT_TRUE(process.waitForError("QCustomApplication: showing"));
        setPreference("Preferences/General/privacyShareUsage", c.atExit);
        // Closing standard input is what ends the launcher, so the new preference has to be
        // written before it.
        process.closeStdin();
        const ChildResult result = process.finish();
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        // The log also holds the probe's load and end notes, which contain neither word and so
        // drop out.
        const auto calls = linesWith(readFile(probeLog()), {"start", "stop"});
        std::string seen;
        for (const std::string& call : calls) {
            seen += call + "\n";
        }
        EXPECT_EQ(seen, c.calls) << "consent " << c.atStart << " then " << c.atExit;
        EXPECT_EQ(server.requests().size(), c.requests) << result.err;
    }
}

TEST_F(Launcher, SkipsTheInterfaceWhenTheGpuCheckFails) {
    AnalyticsServer server;
    agreeToAnalytics(true, server.url());
    // Standard input stays open: an event loop, had it started, would never end.
    Process process({derivedDataExecutable(), kSamples + "/square-v3.vtz"},
                    environment({"CORVELQT_GPU_CHECK=fail", "CORVELQT_QUIT_AFTER=stdin"}, true));
    const ChildResult result = process.finish();
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    // The main window is prepared before the check is acted on, so this line must appear even
    // though nothing is shown afterwards.
    EXPECT_NE(result.err.find("QCustomApplication: main window prepared"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("QCustomApplication: showing"), std::string::npos) << result.err;
    EXPECT_EQ(server.requests().size(), 2u) << "analytics still end with the application";
    // The settings file may exist, as the test itself stores the consent in it, but the document
    // passed as an argument must not have been recorded as opened.
    EXPECT_FALSE(fs::exists(iniFile()) &&
                 QSettings(QString::fromStdString(iniFile()), QSettings::IniFormat).contains("Recent/lastDocument"));
    const std::string probe = readFile(probeLog());
    EXPECT_NE(probe.find("load forceExitCrash=true\n"), std::string::npos) << probe;
    // The short way out must clear the flag just as a normal exit does.
    EXPECT_NE(probe.find("end forceExitCrash=false\n"), std::string::npos) << probe;
}

TEST_F(Launcher, DoesNotWaitForAnAnalyticsServerThatNeverAnswers) {
    // In this mode the server leaves requests unanswered, so the client has to give up by itself.
    AnalyticsServer server(AnalyticsServer::Mode::Hold);
    agreeToAnalytics(true, server.url());
    const ChildResult result = run(derivedDataExecutable(), {}, {kGpuPass, kQuit});
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    const auto lines = linesWith(result.err, {"QCustomApplication: showing", "Countly: WARNING"});
    // At least two, because further warnings may follow the first. The order is what matters: the
    // interface must be shown before the client reports that its first request timed out.
    ASSERT_GE(lines.size(), 2u) << result.err;
    EXPECT_EQ(lines[0].rfind("QCustomApplication: showing", 0), 0u) << "the interface waited for the server";
    EXPECT_EQ(lines[1], "Countly: WARNING \"begin_session not delivered to 127.0.0.1: no answer in time\"");
}

// The front's certificate comes from an authority that only SSL_CERT_FILE makes trusted.
TEST_F(Launcher, ReportsOverHttpsOnlyToAServerItTrusts) {
    const std::string executable = derivedDataExecutable();
    for (const bool trusted : {true, false}) {
        AnalyticsServer server;
        // The front needs the server's port and passes connections on to it. Declared second, it
        // is also destroyed first, while the server still stands.
        TlsFront front(server.port());
        agreeToAnalytics(true, front.url());
        std::vector<std::string> extra = {kGpuPass, kQuit};
        if (trusted) {
            // This is the sole difference between the two rounds. environment() does not pass on a
            // value from the host, so in the second round the authority stays unknown.
            extra.push_back("SSL_CERT_FILE=" + front.authority());
        }
        const auto start = std::chrono::steady_clock::now();
        const ChildResult result = run(executable, {}, extra);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(result.exitedWith(0)) << result.err;
        const auto complaints = linesWith(result.err, {"Countly: WARNING", "Countly: ERROR"});
        if (trusted) {
            EXPECT_TRUE(complaints.empty()) << result.err;
            const auto requests = server.requests();
            ASSERT_EQ(requests.size(), 2u) << result.err;
            EXPECT_EQ(requests[0]["begin_session"], "1");
            EXPECT_TRUE(requests[0].checksumMatches(analytics_settings::kSalt));
            EXPECT_EQ(requests[1]["end_session"], "1");
            EXPECT_TRUE(requests[1].checksumMatches(analytics_settings::kSalt));
        } else {
            EXPECT_TRUE(server.requests().empty());
            // Shared by both complaints. It ends in a quote because the logger puts the message in
            // quotes.
            const std::string refusal = "not sent to 127.0.0.1: the server's certificate was not accepted (SSL "
                                        "certificate problem: unable to get local issuer certificate)\"";
            // Each of the two session requests is refused once and logged as an error, without
            // repeated attempts, and neither reaches the server behind the front.
            ASSERT_EQ(complaints.size(), 2u) << result.err;
            EXPECT_EQ(complaints[0], "Countly: ERROR \"begin_session " + refusal);
            EXPECT_EQ(complaints[1], "Countly: ERROR \"end_session " + refusal);
            // A guard against a launcher held open; the client's own tests time stop() closely.
            EXPECT_LT(took, std::chrono::seconds(10)) << "the launcher waited";
        }
    }
}

// A locale of our own whose numbers use a decimal comma, as a host's environment may ask for.
TEST_F(Launcher, KeepsNumbersWithADotUnderACommaLocale) {
    const fs::path locales = m_scratch / "locales";
    // Without the locale the run would show nothing about decimal commas, so the test is skipped
    // rather than passed.
    if (!testsupport::buildCommaLocale(locales)) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    // The C library keeps the name list of a locale loaded from a private path for good.
    std::ofstream(locales / "leaks.supp") << "leak:__argz_add_sep\n";
    std::string leakOptions = "LSAN_OPTIONS=suppressions=" + (locales / "leaks.supp").string();
    // An entry in extra replaces the LSAN_OPTIONS that environment() would pass on, so the host's
    // options are joined on here to keep them.
    if (const char* given = std::getenv("LSAN_OPTIONS")) {
        leakOptions += std::string(":") + given;
    }
    AnalyticsServer server;
    agreeToAnalytics(true, server.url());
    // LOCPATH tells the C library where to find the test's locale, and LC_ALL takes the place of
    // the fixture's C.UTF-8.
    const ChildResult result =
        run(installedExecutable(), {}, {kQuit, "LOCPATH=" + locales.string(), "LC_ALL=xx_COMMA", leakOptions}, true);
    ASSERT_TRUE(result.exitedWith(0)) << result.err;
    const std::string probe = readFile(probeLog());
    // When the categories differ, glibc names the locale as a list of them, so this piece shows
    // both halves: characters follow the environment while numbers stay with "C".
    EXPECT_NE(probe.find("LC_CTYPE=xx_COMMA;LC_NUMERIC=C;"), std::string::npos) << "the environment's locale applies "
                                                                                   "except to numbers: "
                                                                                << probe;
    // The probe formats 0.5 with the process's own locale at exit; under the comma locale it would
    // read "0,5".
    EXPECT_NE(probe.find("end number=0.5\n"), std::string::npos) << probe;
    ASSERT_FALSE(server.requests().empty());
    // The pixel ratio in the metrics is a formatted number too and would otherwise be sent as
    // "1,000000".
    EXPECT_NE(server.requests()[0]["metrics"].find("800x800x1.000000  :  "), std::string::npos);
}

}  // namespace
