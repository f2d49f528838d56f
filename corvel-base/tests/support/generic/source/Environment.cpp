/*
 * Changes an environment variable for the life of an object and then restores it, and likewise
 * returns to a saved working directory.
 */
#include "TestSupport/Environment.h"

#include <cstdlib>
#include <system_error>
#include <utility>

namespace testsupport {

namespace {

void setOrUnset(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
    // Copied before the change, which may invalidate the pointer. A variable that was unset leaves
    // m_old empty and is unset again.
    if (const char* old = std::getenv(m_name.c_str())) {
        m_old = old;
    }
    setOrUnset(m_name, value);
}

ScopedEnv::~ScopedEnv() {
    setOrUnset(m_name, m_old);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(m_saved, ignored);
}

}  // namespace testsupport
