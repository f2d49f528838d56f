// Any::parse reads the common forms of its text with a reader of its own and leaves the rest to
// the tokenizer; reading the same text from a TextInput goes through the tokenizer alone. The
// two must agree: the same types, numbers bit for bit, texts, names, comments, source positions,
// brackets and separators, or the same error at the same place. (Uses the library's internal
// headers.)
#pragma once

#include "CVB/Any.h"
#include "CVB/FileNotFound.h"
#include "CVB/ParseError.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"

#include "AnyTextSettings.h"

#include <cmath>
#include <cstring>
#include <string>

namespace testsupport {

// A value, or the error that stopped the reading, as one comparable text.
struct AnyReading {
    CVB::Any value;
    std::string error;
};

template <class Read>
AnyReading readAny(Read read) {
    AnyReading reading;
    try {
        reading.value = read();
    } catch (const CVB::ParseError& e) {
        reading.error = "ParseError " + e.file + ":" + std::to_string(e.line) + ":" +
                        std::to_string(e.character) + ": " + e.message;
    } catch (const CVB::FileNotFound& e) {
        reading.error = "FileNotFound " + e.filename + ": " + e.message;
    } catch (const std::string& e) {
        reading.error = "string " + e;
    }
    return reading;
}

inline bool sameReadValue(const CVB::Any& a, const CVB::Any& b, const std::string& path, std::string& where) {
    where = path;
    const CVB::Any::Source sa = a.source();
    const CVB::Any::Source sb = b.source();
    if (a.type() != b.type() || sa.filename != sb.filename || sa.line != sb.line || sa.character != sb.character ||
        a.comment() != b.comment()) {
        return false;
    }
    switch (a.type()) {
        case CVB::Any::NUMBER: {
            const double x = a.number();
            const double y = b.number();
            return std::memcmp(&x, &y, sizeof x) == 0 || (std::isnan(x) && std::isnan(y));
        }
        case CVB::Any::BOOLEAN: return a.boolean() == b.boolean();
        case CVB::Any::STRING: return a.string() == b.string();
        case CVB::Any::ARRAY:
            if (a.size() != b.size() || a.name() != b.name()) {
                return false;
            }
            for (int i = 0; i < a.size(); ++i) {
                if (!sameReadValue(a[i], b[i], path + "[" + std::to_string(i) + "]", where)) {
                    return false;
                }
            }
            return true;
        case CVB::Any::TABLE:
            if (a.size() != b.size() || a.name() != b.name()) {
                return false;
            }
            for (const auto& entry : a.table()) {
                if (!b.containsKey(entry.key) ||
                    !sameReadValue(entry.value, b[entry.key], path + "." + entry.key, where)) {
                    return false;
                }
            }
            return true;
        default: return a.name() == b.name();
    }
}

// Whether Any::parse(text) and reading text from a TextInput with Any's settings agree; where
// says what differs when they do not.
inline bool sameAnyReadings(const std::string& text, std::string& where) {
    const AnyReading quick = readAny([&] { return CVB::Any::parse(text); });
    const AnyReading general = readAny([&] {
        CVB::TextInput input(CVB::TextInput::FROM_TEXT, text, CVB::anyTextSettings());
        return CVB::Any(input);
    });
    if (quick.error != general.error) {
        where = "errors: \"" + quick.error + "\" and \"" + general.error + "\"";
        return false;
    }
    if (!quick.error.empty()) {
        return true;
    }
    if (!sameReadValue(quick.value, general.value, "value", where)) {
        return false;
    }
    // Brackets and separators show in the written text.
    CVB::TextOutput::Settings settings;
    settings.wrapMode = CVB::TextOutput::Settings::NO_WRAP;
    if (quick.value.unparse(settings) != general.value.unparse(settings)) {
        where = "written forms";
        return false;
    }
    return true;
}

}  // namespace testsupport
