// The parts of MacUtils that take the machine's state (the executable's path, the home and
// configuration folders, the system log) as arguments, so that they can be checked with any.
// Internal to the library.
#pragma once

#include <string>

namespace MacUtils::_internal {

struct BundleLayout {
    std::string bundlePath;
    std::string resourcePath;
    std::string frameworksPath;
};

// The bundle around an executable at ".../Contents/MacOS/<name>", else its own folder.
BundleLayout bundleLayoutFor(const std::string& executablePath);
// Whether path lies in a development build folder.
bool isInXcodeBuildDir(const std::string& path);
// Whether path, made absolute and normalised, lies inside home.
bool isPathInsideHome(const std::string& home, const std::string& path);
// getDocumentsPath for a given home and configuration folder; an empty home is unknown.
void getDocumentsPathFor(const std::string& home, const std::string& configHome, std::string& out);

using LogHookFn = void (*)(const std::string& line);
// Every line sent to the system log is also handed to the hook; returns the previous one.
LogHookFn setLogHook(LogHookFn hook);

}  // namespace MacUtils::_internal
