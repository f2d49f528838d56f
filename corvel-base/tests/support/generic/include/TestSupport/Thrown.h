// What a piece of a test threw, so that a test can compare it like any other result.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace testsupport {

// A character string is caught as its text, so that it compares by its characters.
template <class E>
using Caught = std::conditional_t<std::is_same_v<E, const char*>, std::string, E>;

// The exception of type E that f threw; nothing when f returned. Exceptions of other types
// pass through and fail the test.
template <class E, class F>
std::optional<Caught<E>> thrown(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const E& error) {
        return Caught<E>(error);
    }
    return std::nullopt;
}

// The text of the string exception f throws: a std::string as it stands, a character string
// marked "const char*: " (the two kinds are different promises), "(nothing thrown)" when f returns.
template <class F>
std::string thrownText(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::string& error) {
        return error;
    } catch (const char* error) {
        return std::string("const char*: ") + error;
    }
    return "(nothing thrown)";
}

}  // namespace testsupport
