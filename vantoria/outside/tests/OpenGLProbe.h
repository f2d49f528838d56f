// What this machine can do with OpenGL, asked independently of the code under test: the
// version of an OpenGL 3.3 core context made current on an off-screen surface, if any.
#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <optional>
#include <utility>

inline std::optional<std::pair<int, int>> currentOpenGLVersion() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    surface.setFormat(format);
    surface.create();
    if (!context.create() || !context.makeCurrent(&surface)) {
        return std::nullopt;
    }
    const std::pair<int, int> version = context.format().version();
    context.doneCurrent();
    return version;
}
