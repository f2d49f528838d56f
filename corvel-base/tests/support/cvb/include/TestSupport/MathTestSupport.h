// Shared helpers of the math tests: byte dumps of the binary forms, a reader over a writer's
// bytes, the round trip through Any text, values hidden from the optimiser, and comparisons with a stated tolerance that print
// both values on failure.
#pragma once

#include "CVB/Any.h"
#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/Matrix3.h"
#include "CVB/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace mathtest {

inline const CVB::CVBEndian kBothOrders[] = {CVB::ENDIAN_LITTLE, CVB::ENDIAN_BIG};

// value -> toAny -> text -> parse -> the type's constructor from an Any.
template <class T>
T throughAnyText(const T& value) {
    return T(CVB::Any::parse(value.toAny().unparse()));
}

// value passed through volatile memory: a copy the optimiser cannot know, so the code under
// test runs on it instead of being folded into constants.
template <class T>
T opaque(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    volatile unsigned char bytes[sizeof(T)];
    const auto* from = reinterpret_cast<const unsigned char*>(&value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = from[i];
    }
    T out = value;
    auto* to = reinterpret_cast<unsigned char*>(&out);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        to[i] = bytes[i];
    }
    return out;
}

// What serialize(out) writes, in the given byte order.
template <class T>
std::vector<std::uint8_t> bytesOf(const T& value, CVB::CVBEndian endian) {
    CVB::BinaryOutput out;
    out.setEndian(endian);
    value.serialize(out);
    return std::vector<std::uint8_t>(out.getCArray(), out.getCArray() + out.bufferLength());
}

inline ::testing::AssertionResult near(const CVB::Vector3& a, const CVB::Vector3& b, float tolerance) {
    if ((a - b).length() <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
}

inline ::testing::AssertionResult near(const CVB::Matrix3& a, const CVB::Matrix3& b, float tolerance) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!(std::fabs(a[r][c] - b[r][c]) <= tolerance)) {
                return ::testing::AssertionFailure() << a.toString() << " vs " << b.toString();
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace mathtest
