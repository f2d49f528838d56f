// Process-wide settings a test changes and must give back: environment variables and the
// working directory, each restored when the guard goes out of scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

// Sets (or, given nothing, unsets) an environment variable and puts the old state back.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Remembers the working directory and returns to it.
class ScopedWorkingDirectory {
public:
    ScopedWorkingDirectory() : m_saved(std::filesystem::current_path()) {}
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path m_saved;
};

}  // namespace testsupport
