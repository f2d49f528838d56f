// What the Any fuzz targets share: the include fixture folder, the round-trip checks and the
// reading of fuzz text as values of the types that have an Any form.
#pragma once

#include "CVB/Any.h"
#include "CVB/debugAssert.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace anyfuzz {

inline void check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Equality that takes NaN as equal to NaN and ignores what the writer does not keep.
inline bool same(const CVB::Any& a, const CVB::Any& b) {
    if (a.type() != b.type()) {
        return false;
    }
    switch (a.type()) {
        case CVB::Any::NUMBER: {
            // Numbers are written with six significant digits.
            const double x = a.number();
            const double y = b.number();
            if (x == y || (std::isnan(x) && std::isnan(y))) {
                return true;
            }
            if (std::isinf(x) || std::isinf(y)) {
                return std::fabs(std::isinf(x) ? y : x) > 1e307 && std::signbit(x) == std::signbit(y);
            }
            return std::fabs(x - y) <= 1e-5 * std::max(std::fabs(x), std::fabs(y)) || std::fabs(x - y) < 1e-300;
        }
        case CVB::Any::ARRAY: {
            if (a.size() != b.size() || a.name() != b.name()) {
                return false;
            }
            for (int i = 0; i < a.size(); ++i) {
                if (!same(a[i], b[i])) {
                    return false;
                }
            }
            return true;
        }
        case CVB::Any::TABLE: {
            if (a.size() != b.size() || a.name() != b.name()) {
                return false;
            }
            for (const auto& entry : a.table()) {
                if (!b.containsKey(entry.key) || !same(entry.value, b[entry.key])) {
                    return false;
                }
            }
            return true;
        }
        default: return a == b;
    }
}

// Letters, digits and "_", parts joined by "::", not starting with a digit: names that the
// writer puts down as they are and the reader takes back whole.
inline bool plainName(const std::string& n) {
    for (std::size_t i = 0; i < n.size(); ++i) {
        const auto c = static_cast<unsigned char>(n[i]);
        if (std::isalpha(c) || c == '_' || (std::isdigit(c) && i > 0)) {
            continue;
        }
        if (c == ':' && i > 0 && i + 1 < n.size() && n[i + 1] == ':') {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

// Names such as "a.b" or "x->y" and table names needing quotes are written as they are and
// do not read back (the writer's documented limit); nor do comments holding "*/".
inline bool writable(const CVB::Any& v) {
    if (v.comment().find("*/") != std::string::npos) {
        return false;
    }
    if (v.type() == CVB::Any::ARRAY || v.type() == CVB::Any::TABLE || v.type() == CVB::Any::UNDECIDED_EMPTY) {
        if (!plainName(v.name())) {
            return false;
        }
        if (v.type() == CVB::Any::ARRAY) {
            for (int i = 0; i < v.size(); ++i) {
                if (!writable(v[i])) {
                    return false;
                }
            }
        } else if (v.type() == CVB::Any::TABLE) {
            for (const auto& entry : v.table()) {
                if (!writable(entry.value)) {
                    return false;
                }
            }
        }
    }
    return true;
}

inline void checkRoundTrips(const CVB::Any& value) {
    if (!writable(value)) {
        return;
    }
    CVB::TextOutput::Settings noWrap;
    noWrap.wrapMode = CVB::TextOutput::Settings::NO_WRAP;
    for (const CVB::TextOutput::Settings& settings : {CVB::TextOutput::Settings(), noWrap}) {
        const std::string text = value.unparse(settings);
        const CVB::Any back = CVB::Any::parse(text);
        check(same(back, value));
    }
    // JSON drops names, comments and includes, and nil becomes the string "null"; after one
    // pass the JSON text must be stable.
    const std::string json = CVB::Any::parse(value.unparseJSON(noWrap, true)).unparseJSON(noWrap, true);
    check(CVB::Any::parse(json).unparseJSON(noWrap, true) == json);
}

// A folder of small files for the include pragma, made once, which becomes the working
// directory: "a.any" ... include one another, "loop.any" includes itself.
// Failure checks (a wrong version, a file that vanished) throw after reporting: let them.
inline bool quietFailure(const char*, const std::string&, const char*, int, bool) {
    return false;
}

inline bool enterIncludeFixture() {
    CVB::setFailureHook(quietFailure);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("any-fuzz-includes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        const char* text;
    } files[] = {
        {"a.any", "A { x = 1; b = #include(\"b.any\") }"},
        {"b.any", "// b\n(1, \"two\", [3])"},
        {"loop.any", "(#include(\"loop.any\"))"},
        {"bad.any", "(1 2)"},
        {"n.any", "5"},
    };
    for (const auto& f : files) {
        std::ofstream(folder / f.name) << f.text;
    }
    std::filesystem::current_path(folder);
    static const std::string removed = folder.string();
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(removed, error);
    });
    return true;
}

// Parses fuzz text as an Any and hands the value and each of its direct entries to read, so
// that a type's reader sees both a lone value and the values of a container. Text with
// include pragmas is skipped: those read files and have a fuzz target of their own.
template <class Read>
void readValuesFromText(const std::uint8_t* text, std::size_t length, Read read) {
    const std::string source(reinterpret_cast<const char*>(text), length);
    if (source.find("include") != std::string::npos) {
        return;
    }
    const CVB::Any any = CVB::Any::parse(source);
    read(any);
    if (any.type() == CVB::Any::ARRAY) {
        for (int i = 0; i < any.size(); ++i) {
            read(any[i]);
        }
    } else if (any.type() == CVB::Any::TABLE) {
        for (const auto& entry : any.table()) {
            read(entry.value);
        }
    }
}

}  // namespace anyfuzz
