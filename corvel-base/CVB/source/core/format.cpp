#include "CVB/format.h"

#include "CVB/SystemMemory.h"
#include "DataLocale.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>

namespace CVB {

namespace {

// Most results fit here, so the common case formats once and allocates only the string.
constexpr std::size_t kStackChars = 160;

// uselocale is per thread, so other threads keep formatting in whatever locale they use.
class FormattingLocaleScope {
public:
    FormattingLocaleScope() : m_previous(uselocale(_internal::dataLocale())) {}
    ~FormattingLocaleScope() { uselocale(m_previous); }
    FormattingLocaleScope(const FormattingLocaleScope&) = delete;
    FormattingLocaleScope& operator=(const FormattingLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// The result is zero-terminated text: a "%c" of 0 ends it.
std::string textOf(const char* buffer, std::size_t length) {
    return std::string(buffer, ::strnlen(buffer, length));
}

}  // namespace

locale_t _internal::dataLocale() {
    static const locale_t locale = [] {
        locale_t base = newlocale(LC_ALL_MASK, "C", nullptr);
        locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", base);
        return utf8 != nullptr ? utf8 : base;
    }();
    return locale;
}

std::string vformat(const char* fmt, va_list argPtr) {
    const FormattingLocaleScope locale;
    char stackBuffer[kStackChars + 1];

    // The first attempt uses a copy so that argPtr is still fresh for a second one.
    va_list firstAttempt;
    va_copy(firstAttempt, argPtr);
    const int length = std::vsnprintf(stackBuffer, sizeof stackBuffer, fmt, firstAttempt);
    va_end(firstAttempt);

    if (length < 0) {
        return std::string();
    }
    const auto chars = static_cast<std::size_t>(length);
    if (chars <= kStackChars) {
        return textOf(stackBuffer, chars);
    }

    auto* heapBuffer = static_cast<char*>(SystemMemory::malloc(chars + 1));
    if (heapBuffer == nullptr) {
        // The allocator refuses lengths of 2^31 bytes and more; the truncated text is
        // still more useful to a caller reporting an error than nothing.
        return textOf(stackBuffer, kStackChars);
    }
    std::vsnprintf(heapBuffer, chars + 1, fmt, argPtr);
    std::string result = textOf(heapBuffer, chars);
    SystemMemory::free(heapBuffer);
    return result;
}

std::string format(const char* fmt, ...) {
    va_list argPtr;
    va_start(argPtr, fmt);
    std::string result = vformat(fmt, argPtr);
    va_end(argPtr);
    return result;
}

namespace {

bool localNow(std::tm& local) {
    const std::time_t now = std::time(nullptr);
    return localtime_r(&now, &local) != nullptr;
}

}  // namespace

std::string localDateString() {
    std::tm local{};
    if (!localNow(local)) {
        return "";
    }
    return format("%d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

std::string localTimeString() {
    std::tm local{};
    if (!localNow(local)) {
        return "";
    }
    return format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace CVB
