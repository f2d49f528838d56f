// The Pigmora launcher: names the application, places its preferences, routes the
// libraries' console output, points plug-ins and data files at the bundle, checks the
// machine, starts usage analytics when the user agreed to them, runs the application object
// of the outside libraries and tears everything down in a fixed order.
#include "UI/CountlyUtils.h"

#include <CorvelCore/Console.h>
#include <CorvelQt/QCustomApplication.h>
#include <CorvelQt/QVersionCheck.h>

#include "CVB/FilePath.h"
#include "CVB/System.h"
#include "MacUtils.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QStyleFactory>

#include <clocale>
#include <cstring>
#include <iostream>
#include <ostream>
#include <streambuf>
#include <string>

#define PIGMORA_EXPORT __attribute__((visibility("default")))

// True until main returns normally; the libraries look at it while the process ends.
PIGMORA_EXPORT bool forceExitCrash = true;

PIGMORA_EXPORT void setQApplicationInfo();

namespace {

const char* const kConsentKey = "Preferences/General/privacyShareUsage";
// Fixed construction arguments of the application object.
constexpr int kProductTier = QCustomApplication::kTierPro;
constexpr bool kShowStatusBar = true;
constexpr int kUnknownGpuType = 5;

}  // namespace

// A stream buffer that takes every character and keeps none.
class null_streambuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return c; }
};

// The console of an installed application: everything written to it is discarded.
class null_ostream : public std::ostream {
public:
    null_ostream() : std::ostream(&m_buffer) {}

private:
    null_streambuf m_buffer;
};

void setQApplicationInfo() {
    QCoreApplication::setOrganizationName("Ostrel Ltd");
    QCoreApplication::setOrganizationDomain(PIGMORA_ORGANIZATION_DOMAIN);
    QCoreApplication::setApplicationName("Pigmora");

    const std::string dir = QStandardPaths::writableLocation(QStandardPaths::ConfigLocation).toStdString();
    if (dir.empty()) {
        return;
    }
    const std::string domain = QCoreApplication::organizationDomain().toStdString();
    const std::string name = QCoreApplication::applicationName().toStdString();
    const std::string path =
        dir + "/" + CVB::FilePath::ext(domain) + "." + CVB::FilePath::base(domain) + "." + name + ".settings";
    std::cout << "Vantoria Preference File: \"" << path << "\".\n" << std::flush;

    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(path));
}

int main(int argc, char* argv[]) {
    setQApplicationInfo();

    std::ostream* console = MacUtils::isAppInXcodeBuildDir() ? static_cast<std::ostream*>(&std::cerr) : new null_ostream;
    CVB::err = console;
    out = console;

    // From the executable up to the bundle's contents folder; its frameworks are the only
    // place plug-ins come from.
    QDir frameworks(QString::fromUtf8(argv[0]));
    frameworks.cdUp();
    frameworks.cdUp();
    frameworks.cd("Frameworks");
    QCoreApplication::setLibraryPaths(QStringList{frameworks.absolutePath()});
    *out << "libraryPaths = \"" << QCoreApplication::libraryPaths().join(",").toStdString() << "\"\n";
    out->flush();

    std::string document;
    for (int i = 0; i < argc; ++i) {
        if (std::strstr(argv[i], ".vtz") != nullptr) {
            document = argv[i];
            break;
        }
    }

    CVB::System::createBufferPool();

    std::string resources;
    MacUtils::getResourcePath(resources);
    *out << "+ Set resources data directory: " << resources << "\n";
    out->flush();
    CVB::System::setAppDataDir(resources);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    g_customApplication = new QCustomApplication(argc, argv, kProductTier, kShowStatusBar);
    // The application object has just set the process locale from the environment; numbers
    // must keep being written and read with a dot.
    std::setlocale(LC_NUMERIC, "C");

    QApplication::setStyle(QStyleFactory::create("macos"));

    const QOperatingSystemVersion system = QOperatingSystemVersion::current();
    if (system.type() == QOperatingSystemVersion::MacOS &&
        system < QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 11, 7)) {
        QMessageBox::warning(nullptr, "Vantoria: Warning 'Unsupported Operating System'.",
                             "Vantoria does not officially support operating systems older than:\n"
                             "'macOS 11.7' (Big Sur).\n",
                             QMessageBox::Ok, QMessageBox::NoButton);
    }

    int gpuType = kUnknownGpuType;
    const bool gpuOk = QVersionCheck::getAndCheckGPU(gpuType);

    if (QSettings().value(kConsentKey).toBool()) {
        CountlyUtils::startCountly();
    }

    g_customApplication->prepareGUI();

    if (gpuOk) {
        g_customApplication->m_gpuType = gpuType;
        if (!document.empty()) {
            g_customApplication->setOpenFileWithShowGUI(document);
        }
        g_customApplication->showGUI();
        QApplication::exec();
    }

    if (g_customApplication != nullptr) {
        delete g_customApplication;
    }
    g_customApplication = nullptr;

    if (QSettings().value(kConsentKey).toBool()) {
        CountlyUtils::stopCountly();
    }

    forceExitCrash = false;
    return 0;
}
