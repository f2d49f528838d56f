// Helpers of the application libraries that depend on the application bundle.
#pragma once

#include <string>

class MacQtUtils {
public:
    // The bundle's build version (CFBundleVersion of Contents/Info.plist); "" when unknown.
    static void buildVersion(std::string& version);
};

namespace MacQtUtilsDetail {

// The string stored under key in the property list at path; "" when absent or unreadable.
std::string plistString(const std::string& path, const std::string& key);

}  // namespace MacQtUtilsDetail
