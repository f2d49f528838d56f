/*
 * Checks that the machine can give an OpenGL 3.3 core context, sorts its GPU by make, and derives
 * a hashed identifier for the machine. The GPU check makes a throwaway context on an off-screen
 * surface, reads the driver's strings while it is current, and passes them on to be sorted. The
 * two public methods gather what the machine says; the functions in the internal namespace work
 * from their arguments alone, so they can run with made-up values.
 */
#include <CorvelQt/QVersionCheck.h>

#include "ConsoleLine.h"
#include "QVersionCheckInternal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QSurfaceFormat>
#include <QSysInfo>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>

#ifndef CORVELQT_MACHINE_ID_SALT
#error "CORVELQT_MACHINE_ID_SALT must be defined by the build"
#endif

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string glString(QOpenGLFunctions* functions, GLenum name) {
    const GLubyte* text = functions->glGetString(name);
    // glGetString returns null on an error, for instance when no context is current; that becomes
    // an empty string, which gpuTypeFor() sorts as kGpuOther.
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

namespace CorvelQt::_internal {

int gpuTypeFor(const std::string& vendor, const std::string& renderer) {
    const std::string v = lowerCase(vendor);
    const std::string r = lowerCase(renderer);
    const auto mentions = [&](const char* word) {
        return v.find(word) != std::string::npos || r.find(word) != std::string::npos;
    };
    // Software renderers are tested first because their strings may also name a hardware maker:
    // vendor "Intel" with renderer "Software Rasterizer" must give kGpuSoftware, not kGpuIntel.
    if (mentions("llvmpipe") || mentions("softpipe") || mentions("swrast") || mentions("software")) {
        return QVersionCheck::kGpuSoftware;
    }
    if (mentions("nvidia")) {
        return QVersionCheck::kGpuNVIDIA;
    }
    if (mentions("amd") || mentions("ati technologies") || mentions("radeon")) {
        return QVersionCheck::kGpuAMD;
    }
    if (mentions("intel")) {
        return QVersionCheck::kGpuIntel;
    }
    if (mentions("apple")) {
        return QVersionCheck::kGpuApple;
    }
    return QVersionCheck::kGpuOther;
}

QString hashedSaltedMachineID(const std::vector<std::string>& idFiles, const QByteArray& salt,
                              const QByteArray& fallback) {
    QByteArray id;
    for (const std::string& path : idFiles) {
        QFile file(QString::fromStdString(path));
        if (file.open(QIODevice::ReadOnly)) {
            // Trimming drops the newline that ends such files, so the hash depends on the ID
            // alone. A blank file leaves id empty and the loop goes on to the next path.
            id = file.readAll().trimmed();
            if (!id.isEmpty()) {
                break;
            }
        }
    }
    if (id.isEmpty()) {
        id = fallback;
    }
    // The result is 64 lower-case hex digits. Changing the order of id and salt, or the trimming
    // above, would give every machine a new identifier.
    return QString::fromLatin1(QCryptographicHash::hash(id + salt, QCryptographicHash::Sha256).toHex());
}

}  // namespace CorvelQt::_internal

// gpuType is written only on the last path. A forced "pass" returns true and leaves it as the
// caller set it, as does every failure.
bool QVersionCheck::getAndCheckGPU(int& gpuType) {
    const char* forced = std::getenv("CORVELQT_GPU_CHECK");
    if (forced != nullptr && (std::string(forced) == "fail" || std::string(forced) == "pass")) {
        console(std::string("QVersionCheck: GPU check forced to ") + forced);
        return std::string(forced) == "pass";
    }
    // Without a screen some platforms cannot make even an off-screen surface.
    if (QGuiApplication::primaryScreen() == nullptr) {
        console("QVersionCheck: no screen, no OpenGL");
        return false;
    }
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !surface.isValid() || !context.makeCurrent(&surface)) {
        console("QVersionCheck: no OpenGL 3.3 context could be made current");
        return false;
    }
    // The format asked for is only a wish; after create() the context reports what it really got,
    // which may be older.
    const QSurfaceFormat actual = context.format();
    const std::string vendor = glString(context.functions(), GL_VENDOR);
    const std::string renderer = glString(context.functions(), GL_RENDERER);
    context.doneCurrent();
    // Pairs compare major version first, then minor: 3.2 is refused, while 4.1 passes although its
    // minor version is below 3.
    if (actual.version() < qMakePair(3, 3)) {
        console("QVersionCheck: OpenGL " + std::to_string(actual.majorVersion()) + "." +
                std::to_string(actual.minorVersion()) + " is too old");
        return false;
    }
    gpuType = CorvelQt::_internal::gpuTypeFor(vendor, renderer);
    console("QVersionCheck: OpenGL renderer \"" + renderer + "\" (GPU type " + std::to_string(gpuType) + ")");
    return true;
}

QString QVersionCheck::getHashedSaltedMachineID() {
    return CorvelQt::_internal::hashedSaltedMachineID({"/etc/machine-id", "/var/lib/dbus/machine-id"},
                                                      QByteArrayLiteral(CORVELQT_MACHINE_ID_SALT),
                                                      QSysInfo::machineHostName().toUtf8());
}
