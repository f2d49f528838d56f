// Helpers of the application libraries that depend on the application bundle.
#pragma once

#include <string>

class MacQtUtils {
public:
    // The bundle's build version (CFBundleVersion of Contents/Info.plist); "" when unknown.
    static void buildVersion(std::string& version);
};
