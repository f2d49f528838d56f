// The shared record behind an Any, and the shared input name that parsed values point at.
//
// A record is one block from the library's memory manager: a 16-byte header followed by the
// payload (a std::string, an Array<Any> or an Any::AnyTable), so that a string or an array
// record fits one 64-byte block. Comment, name, include line and placeholder key are rare and
// live out of line in an Extra block; the input name is shared by every value read from one
// input. The header's link is 0, a SourceFile* with the low bit set, or an Extra*.
#pragma once

#include "CVB/Any.h"
#include "CVB/AtomicInt32.h"

#include <cstdint>
#include <string>

namespace CVB {

struct Any::SourceFile {
    AtomicInt32 refs{1};
    std::string name;

    // A new name with one reference.
    static SourceFile* create(const std::string& name);
    void retain() { refs.increment(); }
    void release() {
        if (refs.decrement() == 0) {
            destroy();
        }
    }
    // n references at once (n > 0): one atomic step for a whole batch of values.
    void retain(std::int32_t n) { refs.add(n); }
    void release(std::int32_t n) {
        if (refs.sub(n) == n) {
            destroy();
        }
    }
    void destroy();
};

// References to input names given back in runs: the values of a document read from one input
// name the same one, so that destroying the document takes one atomic step instead of one per
// value.
class Any::SourceReleases {
public:
    SourceReleases() = default;
    SourceReleases(const SourceReleases&) = delete;
    SourceReleases& operator=(const SourceReleases&) = delete;
    ~SourceReleases() { flush(); }

    void take(SourceFile* file) {
        if (file != m_file) {
            flush();
            m_file = file;
        }
        ++m_count;
    }

private:
    SourceFile* m_file = nullptr;
    std::int32_t m_count = 0;

    void flush() {
        if (m_count > 0) {
            m_file->release(m_count);
        }
        m_count = 0;
    }
};

struct Any::Extra {
    SourceFile* file = nullptr;
    std::string comment;
    std::string name;
    std::string includeLine;
    std::string placeholderKey;
};

struct Any::Data {
    AtomicInt32 refs{1};
    std::uint8_t type = NIL;
    // Index into the bracket pairs: 0 none, 1 PAREN, 2 BRACKET, 3 BRACE.
    std::uint8_t bracket = 0;
    char separator = '\0';
    std::uint8_t unused = 0;
    std::uintptr_t link = 0;

    bool hasPayload() const { return type == STRING || type == ARRAY || type == TABLE; }
    std::string& string() { return *reinterpret_cast<std::string*>(this + 1); }
    Array<Any>& array() { return *reinterpret_cast<Array<Any>*>(this + 1); }
    AnyTable& table() { return *reinterpret_cast<AnyTable*>(this + 1); }
    const std::string& string() const { return *reinterpret_cast<const std::string*>(this + 1); }
    const Array<Any>& array() const { return *reinterpret_cast<const Array<Any>*>(this + 1); }
    const AnyTable& table() const { return *reinterpret_cast<const AnyTable*>(this + 1); }

    Extra* extra() const { return (link & 1) == 0 ? reinterpret_cast<Extra*>(link) : nullptr; }
    SourceFile* file() const {
        if ((link & 1) != 0) {
            return reinterpret_cast<SourceFile*>(link & ~std::uintptr_t{1});
        }
        const Extra* e = extra();
        return e != nullptr ? e->file : nullptr;
    }
    // The Extra block, made on first use (taking over the shared name).
    Extra& mutableExtra();
    // Replaces the shared input name (takes a reference of its own).
    void setFile(SourceFile* f);

    // A record for type with an empty payload of its kind and that kind's bracket and separator.
    static Data* create(Type type);
    // A copy with count 1 of everything but the count.
    static Data* clone(const Data* other);
    // Destroys the payload and the extra block and gives the block back.
    static void destroy(Data* d);
    // The same, the input references of the record and its contents going to releases.
    static void destroy(Data* d, SourceReleases& releases);
    // Replaces the payload with an empty one of the kind of newType.
    void retype(Type newType);
};

// The pairs PAREN, BRACKET, BRACE by index; index 0 is no bracket.
extern const char* const kAnyBrackets[4];

}  // namespace CVB
