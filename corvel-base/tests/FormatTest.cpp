#include "CVB/format.h"

#include "TestSupport/ChildProcess.h"
#include "TestSupport/CommaLocale.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <locale.h>
#include <memory>
#include <string>

using CVB::format;

namespace {

// Text whose every position differs from its neighbours, so a lost or repeated piece shows.
std::string pattern(std::size_t length) {
    std::string text(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    return text;
}

}  // namespace

TEST(Format, ResultsOfEveryLengthComeOutComplete) {
    EXPECT_EQ(format("%s", ""), "");
    // 160 characters still fit the first attempt; from 161 on the arguments are formatted
    // a second time, which only works if the first attempt left them untouched.
    for (std::size_t length : {10u, 150u, 159u, 160u, 161u, 162u, 1000u, 100000u}) {
        const std::string middle = pattern(length - 10);
        EXPECT_EQ(format("<%d|%s|%c>", 12345, middle.c_str(), 'x'), "<12345|" + middle + "|x>") << length;
    }
}

TEST(Format, ResultEndsAtAnEmbeddedZeroCharacter) {
    EXPECT_EQ(format("ab%ccd", 0), "ab");
    const std::string head = pattern(200);
    EXPECT_EQ(format("%s%cafter", head.c_str(), 0), head);
}

TEST(Format, WideStringsAreWrittenAsUtf8) {
    EXPECT_EQ(format("[%ls]", L"caf\u00e9 \u20ac"), "[caf\xc3\xa9 \xe2\x82\xac]");
}

TEST(Format, UnrenderableFormatGivesEmptyText) {
    // A lone surrogate has no encoding, so the C library gives up on the whole call.
    const wchar_t loneSurrogate[] = {L'a', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(format("before %ls after", loneSurrogate), "");
    const std::string head = pattern(300);
    EXPECT_EQ(format("%s%ls", head.c_str(), loneSurrogate), "");
}

// The allocator refuses 2^31 bytes, which a result of INT_MAX characters needs; the text
// of the first attempt is what comes back. Slow (the C library pads two billion blanks).
TEST(Format, ResultTooLongToAllocateGivesTheFirst160Characters) {
    const std::string result = format("%s%*s", "head", INT_MAX - 4, "tail");
    EXPECT_EQ(result, "head" + std::string(156, ' '));
}

// A locale of our own whose numbers use a decimal comma and grouping dots, like the one a
// host takes from the environment. The C library keeps a little memory for every locale it
// loads from a private path, so each test loads it in a child process.
class FormatUnderCommaLocale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<testsupport::ScratchFolder>("cvb-format-locale");
        testsupport::buildCommaLocale(s_dir->path());
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    // Runs body in a child that can load the locale; body prints what it found. Skips the
    // test where localedef could not build the locale.
    std::string printedUnderLocale(const std::function<void()>& body) {
        const auto child = testsupport::runInChild("", [&] {
            ::setenv("LOCPATH", s_dir->path().c_str(), 1);
            if (std::setlocale(LC_NUMERIC, "xx_COMMA") == nullptr) {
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
    static std::unique_ptr<testsupport::ScratchFolder> s_dir;
    bool m_skipped = false;
};

std::unique_ptr<testsupport::ScratchFolder> FormatUnderCommaLocale::s_dir;

TEST_F(FormatUnderCommaLocale, NumbersUseTheCLocaleAndTheThreadKeepsItsOwn) {
    const std::string printed = printedUnderLocale([] {
        const locale_t comma = ::newlocale(LC_ALL_MASK, "xx_COMMA", nullptr);
        ::uselocale(comma);
        std::printf("%.2f %'d\n", 1.5, 1234567);
        std::printf("%s\n", format("%.2f %'d %g", 1.5, 1234567, 0.25).c_str());
        std::printf("%s\n", format("%s%.3f", pattern(200).c_str(), 2.5).substr(200).c_str());
        std::printf("%s\n", ::uselocale(nullptr) == comma ? "kept" : "changed");
    });
    if (m_skipped) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    EXPECT_EQ(printed, "1,50 1.234.567\n1.50 1234567 0.25\n2.500\nkept\n");
}

TEST_F(FormatUnderCommaLocale, NumbersUseTheCLocaleWhenTheHostSetsTheProcessLocale) {
    const std::string printed = printedUnderLocale([] {
        std::setlocale(LC_ALL, "xx_COMMA");
        std::printf("%.1f\n", 0.5);
        std::printf("%s\n", format("%.1f", 0.5).c_str());
    });
    if (m_skipped) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    EXPECT_EQ(printed, "0,5\n0.5\n");
}
