/// \class CVB::Any
/// The engine's dynamic value: nil, boolean, number, string, array or table. Arrays and tables
/// may carry a name ("Vector3", "CFrame::fromXYZYPRDegrees"), any value a comment and the place
/// in a text file it was read from. It is the in-memory form of the engine's data files and the
/// common currency through which types load and store themselves (a constructor from Any and a
/// toAny() method).
///
/// Strings, arrays and tables keep their contents in a reference-counted record that copies
/// share: a copy costs one atomic increment, and a shared container is copied only when one of
/// its holders changes it (copy-on-write). Numbers, booleans and nil need no record unless they
/// carry a name or comment; a parsed one carries its position inline and shares its input's name.
///
/// Reading a missing key through the writable lookup leaves a placeholder entry that raises
/// KeyNotFound when read, so `t["k"] = 3` adds a key while `float(t["k"])` reports it missing.
/// \ingroup text
#pragma once

#include "CVB/Array.h"
#include "CVB/ParseError.h"
#include "CVB/Table.h"
#include "CVB/TextOutput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace CVB {

class BinaryInput;
class BinaryOutput;
class TextInput;

class Any {
public:
    /// The kind of value; UNDECIDED_EMPTY is an empty container not yet known to be an ARRAY or a TABLE.
    enum Type { NIL = 0, BOOLEAN = 1, NUMBER = 2, STRING = 3, ARRAY = 4, TABLE = 5, UNDECIDED_EMPTY = 6 };

    /// The bracket pairs a container is written with.
    static const char* const PAREN;    ///< "()"
    static const char* const BRACKET;  ///< "[]"
    static const char* const BRACE;    ///< "{}"

    /// The entries of a TABLE.
    using AnyTable = Table<std::string, Any>;

    /// Where a value was read: empty file name and zero positions for values made in code.
    class Source {
    public:
        /// The input's name.
        std::string filename;
        /// 1-based line of the value's first token.
        int line = 0;
        /// 1-based column of the value's first token.
        int character = 0;

        Source() = default;
        /// A position in the named input.
        Source(const std::string& filename, int line, int character)
            : filename(filename), line(line), character(character) {}
    };

    /// A read-only lookup of an absent key, or the read of a placeholder entry.
    class KeyNotFound : public ParseError {
    public:
        /// The key that was looked up.
        std::string key;

        /// Positioned at source; a source without a file gets -1 positions.
        KeyNotFound(const std::string& key, const Source& source, const std::string& message);
        ~KeyNotFound() override;
    };

    /// An array index outside 0 ... size - 1.
    class IndexOutOfBounds : public ParseError {
    public:
        /// The index asked for.
        int index;
        /// The array's size.
        int size;

        /// Positioned at source.
        IndexOutOfBounds(int index, int size, const Source& source);
        ~IndexOutOfBounds() override;
    };

    /// NIL.
    Any() = default;
    /// NUMBER; a char gives its character code.
    ///@{
    Any(double x) : m_simple{x}, m_type(NUMBER) {}
    Any(float x) : Any(static_cast<double>(x)) {}
    Any(int x) : Any(static_cast<double>(x)) {}
    Any(unsigned int x) : Any(static_cast<double>(x)) {}
    Any(long x) : Any(static_cast<double>(x)) {}
    Any(unsigned long x) : Any(static_cast<double>(x)) {}
    Any(long long x) : Any(static_cast<double>(x)) {}
    Any(short x) : Any(static_cast<double>(x)) {}
    Any(char x) : Any(static_cast<double>(x)) {}
    ///@}
    /// BOOLEAN.
    Any(bool b) : m_type(BOOLEAN) { m_simple.b = b; }
    /// STRING.
    Any(const std::string& s);
    /// STRING, or NIL for a null pointer.
    Any(const char* s);
    /// An empty ARRAY, TABLE or UNDECIDED_EMPTY. Empty brackets mean "()" for ARRAY and "{}"
    /// otherwise, else they must be "()", "{}" or "[]"; a NUL separator means "," for ARRAY and
    /// ";" otherwise, else it must be ',' or ';'. Anything else is a failure check.
    Any(Type t, const std::string& name = std::string(), const std::string& brackets = std::string(),
        char separator = '\0');
    /// v.toAny() for any type that can express itself as an Any.
    template <class T, class = decltype(std::declval<const T&>().toAny())>
    Any(const T& v) : Any(v.toAny()) {}
    /// An ARRAY named name whose elements are Any(e) of the elements of a, in order.
    template <class T, std::size_t N>
    Any(const Array<T, N>& a, const std::string& name = std::string()) : Any(ARRAY, name) {
        resize(static_cast<int>(a.size()));
        for (std::uint64_t i = 0; i < a.size(); ++i) {
            (*this)[static_cast<int>(i)] = Any(a[i]);
        }
    }
    /// One value read from the caller's tokenizer; the token after it is pushed back.
    explicit Any(TextInput& t);

    /// Copies share the source's record. Reading a placeholder raises KeyNotFound.
    Any(const Any& other);
    /// Takes other's contents; other is left NIL.
    Any(Any&& other) noexcept;
    ~Any() { release(); }
    /// Copy-and-swap, so a value may be assigned from one it contains (a = a[0]).
    ///@{
    Any& operator=(const Any& other);
    ///@}
    /// Takes other's contents; other is left NIL.
    Any& operator=(Any&& other) noexcept;
    /// NIL gives Any(); ARRAY, TABLE and UNDECIDED_EMPTY give Any(t); any other type is a failure check.
    Any& operator=(Type t);
    /// *this = Any(v), for any value an Any can be made from.
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Any> && !std::is_same_v<std::remove_cvref_t<T>, Type>)
    Any& operator=(const T& v) {
        return *this = Any(v);
    }

    /// The value parsed from text / loaded from a file.
    ///@{
    static Any parse(const std::string& text);
    static Any fromFile(const std::string& filename);
    ///@}

    /// The kind of value; reading a placeholder raises KeyNotFound.
    Type type() const {
        checkPlaceholder();
        return static_cast<Type>(m_type);
    }
    /// type() == NIL.
    bool isNil() const { return type() == NIL; }
    /// Require NUMBER, BOOLEAN and STRING, else the "Must have type" ParseError.
    ///@{
    double number() const;
    float floatValue() const { return static_cast<float>(number()); }
    bool boolean() const;
    const std::string& string() const;
    ///@}

    /// Numbers to integers: NaN gives 0 and values outside the range saturate. int rounds to
    /// nearest, ties to even; unsigned int adds 0.5 and truncates toward zero.
    ///@{
    operator int() const;
    operator unsigned int() const;
    ///@}
    /// The conversions floatValue(), number(), boolean() and string().
    ///@{
    operator float() const { return floatValue(); }
    operator double() const { return number(); }
    operator bool() const { return boolean(); }
    operator std::string() const { return string(); }
    ///@}

    /// Elements of an ARRAY or entries of a TABLE; 0 for UNDECIDED_EMPTY.
    int size() const;
    /// size().
    int length() const { return size(); }
    /// The elements (empty for UNDECIDED_EMPTY); requires ARRAY.
    const Array<Any>& array() const;
    /// The entries (a shared empty table for UNDECIDED_EMPTY); requires TABLE.
    const AnyTable& table() const;

    /// Element i, or IndexOutOfBounds; the writable form makes the contents private first.
    ///@{
    const Any& operator[](int i) const;
    Any& operator[](int i);
    ///@}
    /// Entry key, or KeyNotFound ("Key not found in operator[] lookup.").
    ///@{
    const Any& operator[](const std::string& key) const;
    const Any& operator[](const char* key) const { return (*this)[std::string(key)]; }
    ///@}
    /// Entry key, made private first; an absent key gets a placeholder entry.
    ///@{
    Any& operator[](const std::string& key);
    Any& operator[](const char* key) { return (*this)[std::string(key)]; }
    ///@}

    /// A copy of entry key, or of defaultValue when it is absent or an unassigned placeholder.
    Any _get(const std::string& key, const Any& defaultValue) const;
    /// Whether key has an entry that is not an unassigned placeholder; requires TABLE.
    bool containsKey(const std::string& key) const;

    /// Stores a copy under key; requires TABLE (UNDECIDED_EMPTY becomes TABLE).
    template <class V>
    void set(const std::string& key, const V& value) {
        _set(key, Any(value));
    }
    /// Stores a copy of value under key: what set() calls.
    void _set(const std::string& key, const Any& value);

    /// Appends copies in order; requires ARRAY (UNDECIDED_EMPTY becomes ARRAY).
    ///@{
    template <class V0>
    void append(const V0& v0) {
        _append(Any(v0));
    }
    template <class V0, class V1>
    void append(const V0& v0, const V1& v1) {
        _append(Any(v0), Any(v1));
    }
    template <class V0, class V1, class V2>
    void append(const V0& v0, const V1& v1, const V2& v2) {
        _append(Any(v0), Any(v1), Any(v2));
    }
    template <class V0, class V1, class V2, class V3>
    void append(const V0& v0, const V1& v1, const V2& v2, const V3& v3) {
        _append(Any(v0), Any(v1), Any(v2), Any(v3));
    }
    ///@}
    /// The forms of append() for values that are already Any.
    ///@{
    void _append(const Any& v0);
    void _append(const Any& v0, const Any& v1);
    void _append(const Any& v0, const Any& v1, const Any& v2);
    void _append(const Any& v0, const Any& v1, const Any& v2, const Any& v3);
    ///@}

    /// Grows an ARRAY by one NIL element and returns it for writing.
    Any& next();
    /// New elements are NIL; requires ARRAY (UNDECIDED_EMPTY becomes ARRAY); n < 0 is a failure check.
    void resize(int n);
    /// Removes every element or entry; requires ARRAY or TABLE.
    void clear();
    /// Removes an entry (requires TABLE) / an element, later ones moving down (requires ARRAY).
    ///@{
    void remove(const std::string& key);
    void remove(int index);
    ///@}

    /// The record's name; empty without one. Setting creates a record if needed.
    ///@{
    const std::string& name() const;
    void setName(const std::string& name);
    ///@}
    /// Require ARRAY or TABLE; compare ignoring ASCII case.
    ///@{
    bool nameEquals(const std::string& s) const;
    bool nameBeginsWith(const std::string& s) const;
    ///@}
    /// The comment stored with the value; empty without one.
    const std::string& comment() const;
    /// Stores the comment written before the value in its text form; creates a record if needed.
    void setComment(const std::string& comment);

    /// Where the value was read (see Source).
    Source source() const;
    /// The folder of source().filename; empty without a record.
    std::string sourceDirectory() const;
    /// A string naming a file, resolved against sourceDirectory(), then through the data-file
    /// search; "<...>" is returned untouched. Requires STRING.
    std::string resolveStringAsFilename(bool errorIfNotFound = true) const;

    /// Same type and value; containers also compare names and contents. Comments, brackets,
    /// separators and sources do not take part.
    bool operator==(const Any& other) const;
    /// !(*this == other).
    bool operator!=(const Any& other) const { return !(*this == other); }

    /// "NIL", "BOOLEAN", "NUMBER", "STRING", "ARRAY", "TABLE"; a failure check (and "") otherwise.
    static std::string toString(Type t);

    /// Each raises a ParseError at the value's source: "Parse error while reading the contents
    /// of <name>" (or "Parse error" when unnamed), then ": " and the text.
    ///@{
    void verify(bool ok, const std::string& text = std::string()) const;
    void verifyType(Type t) const;
    void verifyType(Type t1, Type t2) const;
    ///@}
    /// Exact, case-sensitive name checks.
    ///@{
    void verifyName(const std::string& n) const;
    void verifyName(const std::string& n1, const std::string& n2) const;
    void verifyName(const std::string& n1, const std::string& n2, const std::string& n3) const;
    void verifyName(const std::string& n1, const std::string& n2, const std::string& n3,
                    const std::string& n4) const;
    ///@}
    /// The name begins with one of the prefixes (case-sensitive), else the "Name must be ..." ParseError.
    ///@{
    void verifyNameBeginsWith(const std::string& p) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                              const std::string& p4) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                              const std::string& p4, const std::string& p5) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                              const std::string& p4, const std::string& p5, const std::string& p6) const;
    void verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                              const std::string& p4, const std::string& p5, const std::string& p6,
                              const std::string& p7) const;
    ///@}
    /// Require ARRAY or TABLE.
    ///@{
    void verifySize(int n) const;
    void verifySize(int low, int high) const;
    ///@}

    /// Replaces this value with the one in the file (resolved against the current directory).
    void load(const std::string& filename);
    /// load, only when the file exists.
    void loadIfExists(const std::string& filename);
    /// Writes the text form (no wrapping) and commits the file.
    void save(const std::string& filename) const;
    /// The text form / the JSON form as a string. In JSON, coerce drops what JSON cannot
    /// express (names, comments, include lines) instead of throwing a std::string.
    ///@{
    std::string unparse(const TextOutput::Settings& settings = TextOutput::Settings()) const;
    std::string unparseJSON(const TextOutput::Settings& settings = TextOutput::Settings(), bool coerce = false) const;
    ///@}
    /// Writes the text (or, with json, the JSON) form to to; coerce as for unparseJSON.
    void serialize(TextOutput& to, bool json = false, bool coerce = false) const;
    /// Reads one value from the caller's tokenizer; the token after it is pushed back.
    void deserialize(TextInput& ti);
    /// The binary form: version 1, then the text form as a length-prefixed, NUL-ended string.
    ///@{
    void serialize(BinaryOutput& b) const;
    void deserialize(BinaryInput& b);
    ///@}
    /// Replaces this value with the one parsed from text.
    void _parse(const std::string& text);

    /// Exchanges the contents of this and other.
    void swap(Any& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_simple, other.m_simple);
        std::swap(m_line, other.m_line);
        std::swap(m_character, other.m_character);
        std::swap(m_type, other.m_type);
        std::swap(m_placeholder, other.m_placeholder);
    }

private:
    struct Data;
    struct Extra;
    struct SourceFile;
    class SourceReleases;
    friend class AnyParser;
    friend class AnyWriter;

    // The record: null; a Data*; or, with the low bit set, a SourceFile* for a value that has
    // no record of its own but remembers the input it was read from.
    std::uintptr_t m_data = 0;
    union Simple {
        double n;
        bool b;
    } m_simple{0.0};
    // The position the value was read at.
    int m_line = 0;
    int m_character = 0;
    std::uint8_t m_type = NIL;
    // An entry made by the writable lookup and not yet assigned; its key lives in the record.
    bool m_placeholder = false;

    bool hasRecord() const { return m_data != 0 && (m_data & 1) == 0; }
    Data* data() const { return hasRecord() ? reinterpret_cast<Data*>(m_data) : nullptr; }
    void checkPlaceholder() const {
        if (m_placeholder) [[unlikely]] {
            throwPlaceholder();
        }
    }
    [[noreturn]] void throwPlaceholder() const;
    // Drops this value's reference to its record or input name.
    void release() noexcept {
        if (m_data != 0) {
            releaseSlow();
        }
    }
    void releaseSlow() noexcept;
    // Drops this value's reference like release(), handing every reference to an input name
    // it and its contents hold to releases, which gives back a run of them at once.
    void releaseInto(SourceReleases& releases) noexcept;
    // Shares other's record without the placeholder check (copies inside a container).
    void copyRaw(const Any& other) noexcept;
    // A record of its own (count 1) for this value, made or copied as needed.
    Data* makePrivate();
    // ARRAY / TABLE payloads; UNDECIDED_EMPTY turns into the kind asked for.
    Array<Any>& mutableArray();
    AnyTable& mutableTable();
    void requireType(Type t) const;
    void requireContainer() const;
    [[noreturn]] void throwTypeError(const std::string& text) const;
    std::string verifyPrefix() const;
    const std::string& fileName() const;
};

}  // namespace CVB
