// Usage analytics of the launcher: when the user has agreed to share usage data, a session
// with the analytics service describes the machine (system, processor, screen, OpenGL
// renderer, application version) under a hashed installation identifier.
#pragma once

#include <cly/Countly.h>

#include <string>

class QScreen;

class CountlyUtils {
public:
    // Gathers the machine's description, configures the client and begins the session.
    static void startCountly();
    // Ends the session.
    static void stopCountly();

    // "WIDTHxHEIGHTxRATIO  :  RENDERER" for a screen; 100 x 100 at ratio 1 without one.
    static std::string displayDescription(const QScreen* screen, const std::string& renderer);
    // The OpenGL renderer of an off-screen 3.3 core context; "" when none can be made current.
    static std::string openGLRenderer();
    // The analytics server: the preferences' "Preferences/Analytics/serverURL", else the build's.
    static std::string serverURL();
};

// Writes the client's messages of level 3 and above to the console stream, one whole line each.
void countlyLogger(cly::Countly::LogLevel level, const std::string& message);
