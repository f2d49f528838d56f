// A locale of our own whose numbers use a decimal comma, for checking that numbers are written
// and read the same way whatever locale a host sets.
#pragma once

#include "TestSupport/ChildProcess.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace testsupport {

// The locale's name once LOCPATH points at the folder it was built in.
inline constexpr const char* kCommaLocale = "xx_COMMA";

// Builds the locale "xx_COMMA" in folder (for LOCPATH): numbers with a decimal comma and
// grouping dots, as a host may take from the environment. False where localedef cannot.
bool buildCommaLocale(const std::filesystem::path& folder);

// Fixture for tests that run a body under the comma locale. The C library keeps a little
// memory for every locale it loads from a private path, so each body runs in a child process,
// which starts in the "C" locale and may switch to kCommaLocale itself.
class CommaLocaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<ScratchFolder>("cvb-comma-locale");
        buildCommaLocale(s_dir->path());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // What body printed in the child; marks the test skipped where the locale could not be built.
    std::string printedUnderLocale(const std::function<void()>& body) {
        const auto child = runInChild("", [&] {
            ::setenv("LOCPATH", s_dir->path().c_str(), 1);
            if (std::setlocale(LC_NUMERIC, kCommaLocale) == nullptr) {
                return kNoLocale;
            }
            std::setlocale(LC_NUMERIC, "C");
            body();
            return 0;
        });
        if (child.exitedWith(kNoLocale)) {
            m_skipped = true;
        }
        EXPECT_TRUE(child.exitedWith(0) || m_skipped) << child.status << child.err;
        return child.out;
    }

    static constexpr int kNoLocale = 77;
    static inline std::unique_ptr<ScratchFolder> s_dir;
    bool m_skipped = false;
};

}  // namespace testsupport
