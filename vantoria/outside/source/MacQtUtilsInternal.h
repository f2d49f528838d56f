// Reading the bundle's property list, apart from finding the bundle. Internal to the library.
#pragma once

#include <string>

namespace CorvelQt::_internal {

// The string stored under key in the property list at path; "" when absent or unreadable.
std::string plistString(const std::string& path, const std::string& key);

}  // namespace CorvelQt::_internal
