#include "CVB/format.h"

#include "TestSupport/CommaLocale.h"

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

class FormatUnderCommaLocale : public testsupport::CommaLocaleTest {};

TEST_F(FormatUnderCommaLocale, NumbersUseTheCLocaleAndTheThreadKeepsItsOwn) {
    const std::string printed = printedUnderLocale([] {
        const locale_t comma = ::newlocale(LC_ALL_MASK, testsupport::kCommaLocale, nullptr);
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
        std::setlocale(LC_ALL, testsupport::kCommaLocale);
        std::printf("%.1f\n", 0.5);
        std::printf("%s\n", format("%.1f", 0.5).c_str());
    });
    if (m_skipped) {
        GTEST_SKIP() << "localedef could not build a test locale";
    }
    EXPECT_EQ(printed, "0,5\n0.5\n");
}
