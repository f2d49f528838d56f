#include "TestSupport/Environment.h"

#include <cstdlib>
#include <fstream>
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

bool buildCommaLocale(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "comma.src") << "LC_NUMERIC\n"
                                           "decimal_point \"<U002C>\"\n"
                                           "thousands_sep \"<U002E>\"\n"
                                           "grouping 3;3\n"
                                           "END LC_NUMERIC\n";
    // Through the shell, so that a machine without localedef only means no locale.
    const std::string command = "localedef -c -i '" + (folder / "comma.src").string() + "' -f ANSI_X3.4-1968 '" +
                                (folder / "xx_COMMA").string() + "' >/dev/null 2>&1";
    [[maybe_unused]] const int ignored = std::system(command.c_str());
    return std::filesystem::exists(folder / "xx_COMMA");
}

}  // namespace testsupport
