/*
 * Describes the machine to the analytics client and controls its session. startCountly() probes
 * OpenGL, packs screen size, pixel ratio and renderer into one text passed as the client's carrier
 * metric, then configures the client before starting it. The client reports back through
 * countlyLogger(), which writes to the shared console stream if the host has set one.
 */
#include "CountlyUtils.h"

#include "AnalyticsSettings.h"

#include <CorvelCore/Console.h>
#include <CorvelQt/MacQtUtils.h>
#include <CorvelQt/QVersionCheck.h>

#include "CVB/System.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScreen>
#include <QSettings>
#include <QSurfaceFormat>
#include <QSysInfo>

#include <charconv>
#include <mutex>
#include <ostream>

void countlyLogger(cly::Countly::LogLevel level, const std::string& message) {
    const char* name = "";
    // Debug and Info messages end here, so successful deliveries leave no trace in the console. An
    // unlisted level is still written, with an empty name.
    switch (static_cast<int>(level)) {
    case 1:
    case 2:
        return;
    case 3:
        name = "WARNING";
        break;
    case 4:
        name = "ERROR";
        break;
    case 5:
        name = "FATAL";
        break;
    default:
        break;
    }
    // Built before the lock is taken, so the mutex covers just the write and the flush.
    const std::string line = std::string("Countly: ") + name + " \"" + message + "\"\n";
    // The client calls this from its own thread as well; a line must never be torn apart.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    if (out != nullptr) {
        out->write(line.data(), static_cast<std::streamsize>(line.size()));
        out->flush();
    }
}

std::string CountlyUtils::displayDescription(const QScreen* screen, const std::string& renderer) {
    int width = 100;
    int height = 100;
    double ratio = 1.0;
    if (screen != nullptr) {
        width = screen->geometry().width();
        height = screen->geometry().height();
        ratio = screen->devicePixelRatio();
    }
    // Six decimals with a dot whatever the process locale says.
    char digits[400];
    // A ratio of 2 gives "2.000000". The largest double needs 309 digits, a dot and six decimals,
    // 316 characters, so the buffer suffices and the error code is not consulted.
    const auto written = std::to_chars(digits, digits + sizeof digits, ratio, std::chars_format::fixed, 6);
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::string(digits, written.ptr) + "  :  " +
           renderer;
}

std::string CountlyUtils::openGLRenderer() {
    // Some platforms cannot make even an off-screen surface without a screen.
    if (QGuiApplication::primaryScreen() == nullptr) {
        return std::string();
    }
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context(nullptr);
    QOffscreenSurface surface(nullptr, nullptr);
    // The requested format counts when create() runs, so both objects get it first.
    context.setFormat(format);
    surface.setFormat(format);
    const bool created = context.create();
    surface.create();
    std::string renderer;
    if (created && surface.isValid() && context.makeCurrent(&surface)) {
        const GLubyte* name = context.functions()->glGetString(GL_RENDERER);
        if (name != nullptr) {
            // The string belongs to OpenGL, so it is copied while the context is still current.
            renderer = reinterpret_cast<const char*>(name);
        }
        context.doneCurrent();
    }
    return renderer;
}

std::string CountlyUtils::serverURL() {
    return QSettings()
        .value("Preferences/Analytics/serverURL", QString::fromUtf8(analytics_settings::kServerURL))
        .toString()
        .toStdString();
}

void CountlyUtils::startCountly() {
    const QString id = QVersionCheck::getHashedSaltedMachineID();
    std::string version;
    MacQtUtils::buildVersion(version);
    const std::string renderer = openGLRenderer();
    const std::string carrier = displayDescription(QGuiApplication::primaryScreen(), renderer);
    const std::string os = QSysInfo::prettyProductName().toStdString();
    const std::string osVersion = QSysInfo::productVersion().toStdString();

    cly::Countly& countly = cly::Countly::getInstance();
    countly.setMetrics(os, osVersion, CVB::System::cpuArchitecture(), "", carrier, version);
    // Has to come before start(), which refuses to begin a session with an empty identifier.
    countly.setDeviceID(id.toStdString(), false);
    // Installed before start() so that a refused start is reported too.
    countly.setLogger(countlyLogger);
    countly.setMaxEvents(20);
    countly.setUpdateInterval(4000);
    if (out != nullptr) {
        *out << "START COUNTLY ANALYTICS...\n";
        out->flush();
    }
    countly.setSalt(analytics_settings::kSalt);
    // Port -1 keeps the one in the address; true requests the client's own thread, so the caller
    // need not wait for the network.
    countly.start(analytics_settings::kAppKey, serverURL(), -1, true);
}

void CountlyUtils::stopCountly() {
    cly::Countly::getInstance().stop();
}
