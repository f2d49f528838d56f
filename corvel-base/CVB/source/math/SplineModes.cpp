/*
 * Converts two spline modes between their stored integer and text, Any and binary forms. A mode's
 * value is an index into its name table, so reordering or inserting names changes the meaning of
 * numbers already written to binary data. Any and binary input pass through shared lookups that
 * check the table bounds, while construction from a string falls back to index 0.
 */
#include "CVB/SplineModes.h"

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/ParseError.h"

namespace CVB {

namespace {

const char* const kExtrapolationText[] = {"CYCLIC", "LINEAR", "CLAMP"};
const char* const kInterpolationText[] = {"LINEAR", "CUBIC"};

// The index of text in names; -1 when absent.
template <int N>
int indexOfText(const char* const (&names)[N], const std::string& text) {
    for (int i = 0; i < N; ++i) {
        if (text == names[i]) {
            return i;
        }
    }
    return -1;
}

template <int N>
const char* textOf(const char* const (&names)[N], int value) {
    // An out-of-range value gives a null pointer instead of reading past the table; anyOfText then
    // turns that null into a default Any.
    return value >= 0 && value < N ? names[value] : nullptr;
}

// The number of the value the Any names; a name outside the table is a malformed file.
template <int N>
int indexFromAny(const char* const (&names)[N], const Any& any, const char* classname) {
    any.verifyType(Any::STRING);
    const int i = indexOfText(names, any.string());
    any.verify(i >= 0, std::string("Unknown ") + classname + " \"" + any.string() + "\"");
    return i;
}

// The table parameter is unnamed because only its length is needed, to deduce N.
template <int N>
int indexFromBinary(const char* const (&)[N], BinaryInput& b, const char* classname) {
    const std::uint32_t v = b.readUInt32();
    // Compared while still unsigned: 4294967295 is refused here, whereas after the cast to int it
    // would be -1 and pass a plain upper-bound test.
    if (v >= static_cast<std::uint32_t>(N)) {
        throw ParseError(std::string(), -1, -1, std::string("Unknown ") + classname + " " + std::to_string(v));
    }
    return static_cast<int>(v);
}

Any anyOfText(const char* text) {
    return text == nullptr ? Any() : Any(text);
}

}  // namespace

SplineExtrapolationMode::SplineExtrapolationMode(const std::string& s) {
    const int i = indexOfText(kExtrapolationText, s);
    // Text that matches no name becomes index 0, CYCLIC, without an error.
    value = static_cast<int>(i < 0 ? 0 : i);
}

SplineExtrapolationMode::SplineExtrapolationMode(const Any& any) {
    *this = any;
}

SplineExtrapolationMode& SplineExtrapolationMode::operator=(const Any& any) {
    value = static_cast<int>(indexFromAny(kExtrapolationText, any, classname()));
    return *this;
}

const char* SplineExtrapolationMode::toString() const {
    return textOf(kExtrapolationText, value);
}

Any SplineExtrapolationMode::toAny() const {
    return anyOfText(toString());
}

void SplineExtrapolationMode::serialize(BinaryOutput& b) const {
    b.writeUInt32(static_cast<std::uint32_t>(value));
}

void SplineExtrapolationMode::deserialize(BinaryInput& b) {
    // The lookup throws before the assignment, so a bad number leaves the old value in place.
    value = static_cast<int>(indexFromBinary(kExtrapolationText, b, classname()));
}

SplineInterpolationMode::SplineInterpolationMode(const std::string& s) {
    const int i = indexOfText(kInterpolationText, s);
    // Unknown text becomes index 0, which in this table is LINEAR.
    value = static_cast<int>(i < 0 ? 0 : i);
}

SplineInterpolationMode::SplineInterpolationMode(const Any& any) {
    *this = any;
}

SplineInterpolationMode& SplineInterpolationMode::operator=(const Any& any) {
    value = static_cast<int>(indexFromAny(kInterpolationText, any, classname()));
    return *this;
}

const char* SplineInterpolationMode::toString() const {
    return textOf(kInterpolationText, value);
}

Any SplineInterpolationMode::toAny() const {
    return anyOfText(toString());
}

void SplineInterpolationMode::serialize(BinaryOutput& b) const {
    b.writeUInt32(static_cast<std::uint32_t>(value));
}

void SplineInterpolationMode::deserialize(BinaryInput& b) {
    value = static_cast<int>(indexFromBinary(kInterpolationText, b, classname()));
}

}  // namespace CVB
