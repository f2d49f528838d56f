// The pieces of System::appName that depend on the working directory, apart so that they can
// be checked with any directory. Internal to the library.
#pragma once

#include <string>

namespace CVB::_internal {

// The application name for an executable with this base name run from workingDirectory:
// a trailing 'd' is dropped when the working directory's parent or grandparent has the
// shortened name (case ignored), so debug builds share the release build's name.
std::string appNameFor(const std::string& baseName, const std::string& workingDirectory);
// The working directory, or "" when it cannot be read into 1024 bytes.
std::string currentWorkingDirectory();

}  // namespace CVB::_internal
