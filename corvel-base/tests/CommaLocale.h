// A locale of our own whose numbers use a decimal comma and grouping dots, like the one a
// host takes from the environment, for the tests that numbers come out the same under it.
// The C library keeps a little memory for every locale it loads from a private path, so each
// test loads it in a child process.
#pragma once

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace testing_locale {

// The locale's name once printedUnderLocale has pointed the child at it.
inline constexpr const char* kCommaLocale = "xx_COMMA";

class CommaLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::filesystem::temp_directory_path() / ("cvb-comma-locale-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_dir);
        std::ofstream(s_dir / "comma.src") << "LC_NUMERIC\n"
                                              "decimal_point \"<U002C>\"\n"
                                              "thousands_sep \"<U002E>\"\n"
                                              "grouping 3;3\n"
                                              "END LC_NUMERIC\n";
        const std::string command = "localedef -c -i '" + (s_dir / "comma.src").string() +
                                    "' -f ANSI_X3.4-1968 '" + (s_dir / kCommaLocale).string() + "' >/dev/null 2>&1";
        std::system(command.c_str());
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(s_dir); }

    // Runs body in a child that can load the locale; body prints what it found. Marks the
    // test skipped where localedef could not build the locale.
    std::string printedUnderLocale(const std::function<void()>& body) {
        const auto child = testing_child::runInChild("", [&] {
            ::setenv("LOCPATH", s_dir.c_str(), 1);
            if (std::setlocale(LC_NUMERIC, kCommaLocale) == nullptr) {
                return kNoLocale;
            }
            std::setlocale(LC_NUMERIC, "C");
            body();
            return 0;
        });
        if (child.exited() && child.exitCode() == kNoLocale) {
            m_skipped = true;
        }
        EXPECT_TRUE(child.exited() && (child.exitCode() == 0 || m_skipped)) << child.status << child.err;
        return child.out;
    }

    static constexpr int kNoLocale = 77;
    static inline std::filesystem::path s_dir;
    bool m_skipped = false;
};

}  // namespace testing_locale
