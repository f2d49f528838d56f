/// \file
/// The two small named enumerations of keyframed curves: what happens outside the keys
/// (SplineExtrapolationMode) and how neighbouring keys are blended (SplineInterpolationMode).
/// Both have a text, an Any and a binary form.
/// \ingroup math
#pragma once

#include <cstdint>
#include <string>

namespace CVB {

class Any;
class BinaryInput;
class BinaryOutput;

/// What a curve does outside its keys: repeats them (CYCLIC), continues along the end segments (LINEAR) or
/// holds the end values (CLAMP).
/// \ingroup math
class SplineExtrapolationMode {
public:
    /// The named values.
    enum Value { CYCLIC = 0, LINEAR = 1, CLAMP = 2 };

    constexpr SplineExtrapolationMode() = default;
    /// The value v.
    constexpr SplineExtrapolationMode(Value v) : value(v) {}
    /// The value with number v, unchecked.
    ///@{
    constexpr explicit SplineExtrapolationMode(int v) : value(static_cast<int>(v)) {}
    constexpr explicit SplineExtrapolationMode(char v) : value(static_cast<int>(v)) {}
    ///@}
    /// The value whose text is s exactly (case-sensitive); CYCLIC when none is.
    explicit SplineExtrapolationMode(const std::string& s);
    /// The Any must be a STRING naming a value; an unknown name raises ParseError.
    explicit SplineExtrapolationMode(const Any& any);
    /// Replaces this value with the one any names (see the constructor from Any).
    SplineExtrapolationMode& operator=(const Any& any);
    /// Stores v.
    SplineExtrapolationMode& operator=(Value v) {
        value = v;
        return *this;
    }

    /// "SplineExtrapolationMode".
    static const char* classname() { return "SplineExtrapolationMode"; }
    /// The text of the value; null for a number outside the table.
    const char* toString() const;
    /// A STRING of the text; NIL for a number outside the table.
    Any toAny() const;

    /// The number of the value.
    constexpr operator int() const { return value; }
    /// The number of the value.
    constexpr std::uint32_t hashCode() const { return static_cast<std::uint32_t>(value); }
    /// Comparison of the numbers.
    ///@{
    constexpr bool operator==(SplineExtrapolationMode o) const { return value == o.value; }
    constexpr bool operator!=(SplineExtrapolationMode o) const { return value != o.value; }
    constexpr bool operator==(Value v) const { return value == v; }
    constexpr bool operator!=(Value v) const { return value != v; }
    ///@}

    /// Arithmetic on the number, unchecked: the result may lie outside the table.
    ///@{
    SplineExtrapolationMode& operator++() { value = static_cast<int>(value + 1); return *this; }
    SplineExtrapolationMode& operator--() { value = static_cast<int>(value - 1); return *this; }
    SplineExtrapolationMode& operator+=(int x) { value = static_cast<int>(value + x); return *this; }
    SplineExtrapolationMode& operator-=(int x) { value = static_cast<int>(value - x); return *this; }
    SplineExtrapolationMode operator+(int x) const { return SplineExtrapolationMode(static_cast<int>(value) + x); }
    SplineExtrapolationMode operator-(int x) const { return SplineExtrapolationMode(static_cast<int>(value) - x); }
    ///@}

    /// The number as an unsigned 32-bit integer; reading a number outside the table raises
    /// ParseError.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    int value = CYCLIC;
};

/// How a curve runs between neighbouring keys: straight (LINEAR) or smooth (CUBIC).
/// \ingroup math
class SplineInterpolationMode {
public:
    /// The named values.
    enum Value { LINEAR = 0, CUBIC = 1 };

    constexpr SplineInterpolationMode() = default;
    /// The value v.
    constexpr SplineInterpolationMode(Value v) : value(v) {}
    /// The value with number v, unchecked.
    ///@{
    constexpr explicit SplineInterpolationMode(int v) : value(static_cast<int>(v)) {}
    constexpr explicit SplineInterpolationMode(char v) : value(static_cast<int>(v)) {}
    ///@}
    /// The value whose text is s exactly (case-sensitive); LINEAR when none is.
    explicit SplineInterpolationMode(const std::string& s);
    /// The Any must be a STRING naming a value; an unknown name raises ParseError.
    explicit SplineInterpolationMode(const Any& any);
    /// Replaces this value with the one any names (see the constructor from Any).
    SplineInterpolationMode& operator=(const Any& any);
    /// Stores v.
    SplineInterpolationMode& operator=(Value v) {
        value = v;
        return *this;
    }

    /// "SplineInterpolationMode".
    static const char* classname() { return "SplineInterpolationMode"; }
    /// The text of the value; null for a number outside the table.
    const char* toString() const;
    /// A STRING of the text; NIL for a number outside the table.
    Any toAny() const;

    /// The number of the value.
    constexpr operator int() const { return value; }
    /// The number of the value.
    constexpr std::uint32_t hashCode() const { return static_cast<std::uint32_t>(value); }
    /// Comparison of the numbers.
    ///@{
    constexpr bool operator==(SplineInterpolationMode o) const { return value == o.value; }
    constexpr bool operator!=(SplineInterpolationMode o) const { return value != o.value; }
    constexpr bool operator==(Value v) const { return value == v; }
    constexpr bool operator!=(Value v) const { return value != v; }
    ///@}

    /// Arithmetic on the number, unchecked: the result may lie outside the table.
    ///@{
    SplineInterpolationMode& operator++() { value = static_cast<int>(value + 1); return *this; }
    SplineInterpolationMode& operator--() { value = static_cast<int>(value - 1); return *this; }
    SplineInterpolationMode& operator+=(int x) { value = static_cast<int>(value + x); return *this; }
    SplineInterpolationMode& operator-=(int x) { value = static_cast<int>(value - x); return *this; }
    SplineInterpolationMode operator+(int x) const { return SplineInterpolationMode(static_cast<int>(value) + x); }
    SplineInterpolationMode operator-(int x) const { return SplineInterpolationMode(static_cast<int>(value) - x); }
    ///@}

    /// The number as an unsigned 32-bit integer; reading a number outside the table raises
    /// ParseError.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}

private:
    int value = LINEAR;
};

}  // namespace CVB
