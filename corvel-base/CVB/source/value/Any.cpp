/*
 * Implements a value that is nil, a boolean, a number, a string, an array or a table, with
 * copy-on-write sharing. Numbers and booleans sit in the value itself; the other contents live in
 * a counted record that copies share until makePrivate() splits it before a change. The word
 * m_data is 0, a record pointer, or an input-name pointer marked by its lowest bit, and code here
 * must test that bit before following it. Looking up a missing table key for writing leaves a
 * placeholder, which throws when it is read or copied and vanishes when it is assigned. A
 * container may also be undecided, turning into an array or a table at its first addition.
 */
#include "CVB/Any.h"

#include "CVB/AllocatorConfig.h"

#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/System.h"
#include "CVB/debugAssert.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include "AnyRecord.h"
#include "TextBytes.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace CVB {

const char* const Any::PAREN = "()";
const char* const Any::BRACKET = "[]";
const char* const Any::BRACE = "{}";
// Indexed by the bracket number of a record: 1 for parentheses, 2 for square brackets, 3 for
// braces. The constructor and Data::create use the same numbers, so the order must not change.
const char* const kAnyBrackets[4] = {"", "()", "[]", "{}"};

namespace {

const char* const kSource = "CVB/source/Any";

// Records, table entries and element storage: blocks of the exact size from the library's
// allocator. The memory primitives round every block up to 64 bytes, which would make a table
// entry (80 bytes) take 128 and the values of a parsed document twice the room they need.
class RecordMemoryManager final : public MemoryManager {
public:
    RecordMemoryManager() = default;

    // Sizes of zero and of 2 GB or more are refused with null, which allocateRecord turns into an
    // exception.
    void* alloc(std::size_t bytes) override {
        if (bytes == 0 || bytes >= std::size_t{1} << 31) {
            return nullptr;
        }
#if CVB_ALLOCATOR_MIMALLOC
        return mi_malloc(bytes);
#else
        return std::malloc(bytes);
#endif
    }
    // releaseBlock has to match whichever allocator alloc was built with.
    void free(void* pointer) override { _internal::releaseBlock(pointer); }
    bool isThreadsafe() const override { return true; }
};

// The shared pointer form is what the containers take, while recordManager() below gives direct
// access for single blocks. Both lead to the same manager.
const MemoryManager::Ref& recordManagerRef() {
    static const MemoryManager::Ref manager = std::make_shared<RecordMemoryManager>();
    return manager;
}

MemoryManager& recordManager() {
    static MemoryManager& manager = *recordManagerRef();
    return manager;
}

// Callers need no null test: a failed allocation is reported and then thrown as bad_alloc.
void* allocateRecord(std::size_t bytes) {
    void* block = recordManager().alloc(bytes);
    if (block == nullptr) {
        failureCheck("block != nullptr", "Out of memory while creating an Any record.", kSource, __LINE__);
        throw std::bad_alloc();
    }
    return block;
}

// If the constructor throws, the block goes back to the manager before the exception travels on.
// Objects made here must be released with destroyObject, not with delete.
template <class T, class... Args>
T* makeObject(Args&&... args) {
    void* block = allocateRecord(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        recordManager().free(block);
        throw;
    }
}

template <class T>
void destroyObject(T* object) {
    object->~T();
    recordManager().free(object);
}

// A programming error: reported through the failure check, and never carried on from.
[[noreturn]] void programmingError(const char* expression, const std::string& message, int line) {
    failureCheck(expression, message, kSource, line);
    // Should failureCheck return, this throw still keeps the promise not to return. What is thrown
    // is the std::string itself.
    throw message;
}

// The number of bytes needed behind the record header. Nil, booleans and numbers need none, since
// their value is not kept in the record.
std::size_t payloadSize(Any::Type type) {
    switch (type) {
        case Any::STRING: return sizeof(std::string);
        case Any::ARRAY: return sizeof(Array<Any>);
        case Any::TABLE: return sizeof(Any::AnyTable);
        // The room either container needs, so that the first addition can decide in place.
        case Any::UNDECIDED_EMPTY: return std::max(sizeof(Array<Any>), sizeof(Any::AnyTable));
        default: return 0;
    }
}

// table() returns this for an undecided value, so reading one does not force it to become a table.
// emptyArray() does the same for array().
const Any::AnyTable& emptyTable() {
    static const Any::AnyTable table;
    return table;
}

const Array<Any>& emptyArray() {
    static const Array<Any> array;
    return array;
}

const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

// The names joined as the name checks list them: "a", "a or b", "a, b, or c", "a, b, c, or d",
// and every further one added with ", or ".
std::string listNames(const std::string* names, int count) {
    if (count == 1) {
        return names[0];
    }
    if (count == 2) {
        return names[0] + " or " + names[1];
    }
    std::string text = names[0];
    for (int i = 1; i < count; ++i) {
        // With three names the separators are ", " and ", or ". With five, i = 1 and 2 give ", "
        // while i = 3 and 4 give ", or ", hence "a, b, c, or d, or e".
        text += i + 1 < count && i < 3 ? ", " : ", or ";
        text += names[i];
    }
    return text;
}

}  // namespace

// Records

Any::SourceFile* Any::SourceFile::create(const std::string& name) {
    SourceFile* file = makeObject<SourceFile>();
    try {
        file->name = name;
    } catch (...) {
        destroyObject(file);
        throw;
    }
    return file;
}

// The object frees its own memory, so nothing may touch it after this call.
void Any::SourceFile::destroy() {
    destroyObject(this);
}

// Creates the side record for name, comment and placeholder key on first need. The input reference
// held in link moves into it, so its count stays as it was. The pointer is stored without the low
// bit, which is how link tells a side record from a plain input name.
Any::Extra& Any::Data::mutableExtra() {
    if (Extra* e = extra()) {
        return *e;
    }
    SourceFile* shared = file();
    Extra* e = makeObject<Extra>();
    e->file = shared;
    link = reinterpret_cast<std::uintptr_t>(e);
    return *e;
}

void Any::Data::setFile(SourceFile* f) {
    // The new input is retained before the old one is released; if both are the same object, the
    // opposite order could destroy it in between.
    if (f != nullptr) {
        f->retain();
    }
    if (Extra* e = extra()) {
        if (e->file != nullptr) {
            e->file->release();
        }
        e->file = f;
        return;
    }
    if (SourceFile* old = file()) {
        old->release();
    }
    // The objects are aligned to more than one byte, so the lowest bit of their address is free to
    // serve as the mark.
    link = f != nullptr ? reinterpret_cast<std::uintptr_t>(f) | 1 : 0;
}

// Header and payload share one block, with the payload built directly behind the header at d + 1.
// An undecided record gets the room but no object there, so its payload must not be touched before
// retype() has run.
Any::Data* Any::Data::create(Type type) {
    void* block = allocateRecord(sizeof(Data) + payloadSize(type));
    Data* d = new (block) Data;
    d->type = static_cast<std::uint8_t>(type);
    switch (type) {
        case STRING: new (d + 1) std::string(); break;
        case ARRAY:
            new (d + 1) Array<Any>(recordManagerRef());
            d->bracket = 1;
            d->separator = ',';
            break;
        case TABLE:
            new (d + 1) AnyTable(recordManagerRef());
            d->bracket = 3;
            d->separator = ';';
            break;
        case UNDECIDED_EMPTY:
            d->bracket = 1;
            d->separator = ',';
            break;
        default: break;
    }
    return d;
}

// Copies one level: nested values are shared through their own counts and split later if they are
// changed.
Any::Data* Any::Data::clone(const Data* other) {
    Data* d = create(static_cast<Type>(other->type));
    try {
        d->bracket = other->bracket;
        d->separator = other->separator;
        const Data* source = other;
        switch (other->type) {
            case STRING: d->string() = source->string(); break;
            case ARRAY: d->array() = Array<Any>(source->array()); break;
            case TABLE:
                // Entries are shared without the placeholder check: a placeholder stays one.
                for (const AnyTable::Entry& entry : source->table()) {
                    Any& value = d->table().getCreateEntry(entry.key).value;
                    // An ordinary copy would throw on a placeholder, and then a table holding one
                    // could not be split from its other holders.
                    value.copyRaw(entry.value);
                }
                break;
            default: break;
        }
        if (const Extra* e = other->extra()) {
            Extra* copy = makeObject<Extra>(*e);
            // Copying the side record duplicates the bare file pointer, so the copy needs a
            // reference of its own.
            if (copy->file != nullptr) {
                copy->file->retain();
            }
            d->link = reinterpret_cast<std::uintptr_t>(copy);
        } else if (SourceFile* f = other->file()) {
            f->retain();
            d->link = other->link;
        }
    } catch (...) {
        // Frees the partly filled record along with the references it has taken so far.
        destroy(d);
        throw;
    }
    return d;
}

// Does the work of release(), but collects input references in releases instead of giving them
// back one by one.
void Any::releaseInto(SourceReleases& releases) noexcept {
    if ((m_data & 1) != 0) {
        releases.take(reinterpret_cast<SourceFile*>(m_data & ~std::uintptr_t{1}));
    } else if (m_data != 0) {
        // The only holder of a record needs no atomic step to let it go: nobody else can
        // reach it to take a new reference.
        Data* d = reinterpret_cast<Data*>(m_data);
        if (d->refs.value() == 1 || d->refs.decrement() == 0) {
            Data::destroy(d, releases);
        }
    }
    m_data = 0;
}

void Any::Data::destroy(Data* d) {
    // The collected references are given back when this local goes out of scope, after the record
    // is gone.
    SourceReleases releases;
    destroy(d, releases);
}

void Any::Data::destroy(Data* d, SourceReleases& releases) {
    // The contents go first, handing their input references to releases, so that a whole
    // document read from one input gives them back in one step.
    switch (d->type) {
        case STRING: d->string().~basic_string(); break;
        case ARRAY:
            for (Any& element : d->array()) {
                // This leaves the element's m_data at 0, so the array's destructor, which runs
                // next, finds nothing left to release.
                element.releaseInto(releases);
            }
            d->array().~Array<Any>();
            break;
        case TABLE:
            for (AnyTable::Entry& entry : d->table()) {
                entry.value.releaseInto(releases);
            }
            d->table().~AnyTable();
            break;
        // An undecided record ends up here too: its payload was never built, so there is nothing
        // to destroy.
        default: break;
    }
    if (Extra* e = d->extra()) {
        if (e->file != nullptr) {
            releases.take(e->file);
        }
        destroyObject(e);
    } else if (SourceFile* f = d->file()) {
        releases.take(f);
    }
    // The record was built in raw memory, so its destructor is called by hand before the block is
    // returned.
    d->~Data();
    recordManager().free(d);
}

// A kind other than ARRAY builds a table. The brackets and separator chosen when the record was
// created stay as they are.
void Any::Data::retype(Type newType) {
    // Only an undecided record changes kind, and it has no payload yet.
    type = static_cast<std::uint8_t>(newType);
    if (newType == ARRAY) {
        new (this + 1) Array<Any>(recordManagerRef());
    } else {
        new (this + 1) AnyTable(recordManagerRef());
    }
}

// Exceptions

namespace {

// Without a file name a line number means nothing, so -1 is reported; characterOf follows the same
// rule.
int lineOf(const Any::Source& s) {
    return s.filename.empty() ? -1 : s.line;
}

int characterOf(const Any::Source& s) {
    return s.filename.empty() ? -1 : s.character;
}

}  // namespace

Any::KeyNotFound::KeyNotFound(const std::string& key, const Source& source, const std::string& message)
    : ParseError(source.filename, lineOf(source), characterOf(source), message), key(key) {}

Any::KeyNotFound::~KeyNotFound() = default;

Any::IndexOutOfBounds::IndexOutOfBounds(int index, int size, const Source& source)
    : ParseError(source.filename, lineOf(source), characterOf(source),
                 format("Index out of bounds: index = %d, array size = %d", index, size)),
      index(index),
      size(size) {}

Any::IndexOutOfBounds::~IndexOutOfBounds() = default;

// Construction, copies and release

Any::Any(const std::string& s) : m_type(STRING) {
    Data* d = Data::create(STRING);
    m_data = reinterpret_cast<std::uintptr_t>(d);
    d->string() = s;
}

// A null pointer creates no string record at all.
Any::Any(const char* s) {
    if (s != nullptr) {
        *this = Any(std::string(s));
    }
}

// Accepts container kinds alone. Empty brackets or a zero separator select the defaults, "()" and
// ',' for an array, "{}" and ';' otherwise. Any(TABLE, "", "[]", '\0') thus gets bracket 2 with
// ';'.
Any::Any(Type t, const std::string& name, const std::string& brackets, char separator) {
    if (t != ARRAY && t != TABLE && t != UNDECIDED_EMPTY) {
        programmingError("t == ARRAY || t == TABLE || t == UNDECIDED_EMPTY",
                         "Can only create ARRAY or TABLE from Type enum.", __LINE__);
    }
    std::uint8_t bracket = t == ARRAY ? 1 : 3;
    if (!brackets.empty()) {
        if (brackets == PAREN) {
            bracket = 1;
        } else if (brackets == BRACKET) {
            bracket = 2;
        } else if (brackets == BRACE) {
            bracket = 3;
        } else {
            programmingError("brackets == \"()\" || brackets == \"{}\" || brackets == \"[]\"",
                             "illegal brackets: " + brackets, __LINE__);
        }
    }
    if (separator == '\0') {
        separator = t == ARRAY ? ',' : ';';
    } else if (separator != ',' && separator != ';') {
        programmingError("separator == ',' || separator == ';'", std::string("illegal separator: ") + separator,
                         __LINE__);
    }
    // The arguments have been checked by now, so a rejected call leaves no record behind.
    Data* d = Data::create(t);
    m_data = reinterpret_cast<std::uintptr_t>(d);
    m_type = static_cast<std::uint8_t>(t);
    d->bracket = bracket;
    d->separator = separator;
    // An unnamed container does without the side record and saves that allocation.
    if (!name.empty()) {
        d->mutableExtra().name = name;
    }
}

// Copying counts as a read, so a placeholder throws KeyNotFound here and a misspelt key comes to
// light where it is used.
Any::Any(const Any& other) {
    other.checkPlaceholder();
    copyRaw(other);
}

Any::Any(Any&& other) noexcept {
    swap(other);
}

// Shares the contents without the placeholder check. The old contents are released first, so other
// must be neither this value nor something held inside it.
void Any::copyRaw(const Any& other) noexcept {
    release();
    m_data = other.m_data;
    m_simple = other.m_simple;
    m_line = other.m_line;
    m_character = other.m_character;
    m_type = other.m_type;
    m_placeholder = other.m_placeholder;
    if ((m_data & 1) != 0) {
        reinterpret_cast<SourceFile*>(m_data & ~std::uintptr_t{1})->retain();
    } else if (m_data != 0) {
        reinterpret_cast<Data*>(m_data)->refs.increment();
    }
}

// m_data must not be 0 here, since a word without the mark is followed as a record pointer.
void Any::releaseSlow() noexcept {
    if ((m_data & 1) != 0) {
        reinterpret_cast<SourceFile*>(m_data & ~std::uintptr_t{1})->release();
    } else {
        Data* d = reinterpret_cast<Data*>(m_data);
        if (d->refs.decrement() == 0) {
            Data::destroy(d);
        }
    }
    m_data = 0;
}

Any& Any::operator=(const Any& other) {
    if (this != &other) {
        // The copy is taken before the old contents go, so t = t["child"] works: the child has a
        // second holder by the time the table is released. If copying throws, this value is
        // unchanged.
        Any copy(other);
        swap(copy);
    }
    return *this;
}

Any& Any::operator=(Any&& other) noexcept {
    if (this != &other) {
        // Moving into a local first allows other to live inside this value, as in t =
        // std::move(t["child"]). The old contents leave with the local at the end of the block.
        Any taken(std::move(other));
        swap(taken);
    }
    return *this;
}

Any& Any::operator=(Type t) {
    if (t == NIL) {
        return *this = Any();
    }
    if (t == ARRAY || t == TABLE || t == UNDECIDED_EMPTY) {
        return *this = Any(t);
    }
    programmingError("t == NIL || t == ARRAY || t == TABLE || t == UNDECIDED_EMPTY",
                     "Can only assign NIL, TABLE, or ARRAY Type enum.", __LINE__);
}

// A placeholder must have a record with a side record holding the key that was asked for. The
// position reported is that of the table, copied in by operator[].
[[noreturn]] void Any::throwPlaceholder() const {
    const Data* d = data();
    if (d == nullptr || d->extra() == nullptr) {
        programmingError("m_data != nullptr", "Corrupt placeholder", __LINE__);
    }
    const std::string& key = d->extra()->placeholderKey;
    Source where = d->file() != nullptr ? Source(d->file()->name, m_line, m_character) : Source();
    throw KeyNotFound(key, where, "Key \"" + key + "\" not found in operator[] lookup.");
}

// Sharing

Any::Data* Any::makePrivate() {
    Data* d = data();
    if (d == nullptr) {
        d = Data::create(static_cast<Type>(m_type));
        if ((m_data & 1) != 0) {
            // The value's reference to its input name moves into its new record.
            d->link = m_data;
        }
        m_data = reinterpret_cast<std::uintptr_t>(d);
        return d;
    }
    if (d->refs.value() > 1) {
        // Cloning comes before letting go, so a failed clone leaves this value intact. The other
        // holders may release the record meanwhile on their own threads, which is why the count
        // can reach 0 here and the record must then be destroyed.
        Data* copy = Data::clone(d);
        if (d->refs.decrement() == 0) {
            Data::destroy(d);
        }
        m_data = reinterpret_cast<std::uintptr_t>(copy);
        d = copy;
    }
    return d;
}

// The caller has checked the type already. The record is made private before it is retyped, so
// other values sharing the same undecided record stay undecided. The kind is held both in the
// value and in the record, and the two must change together.
Array<Any>& Any::mutableArray() {
    Data* d = makePrivate();
    if (m_type == UNDECIDED_EMPTY) {
        d->retype(ARRAY);
        m_type = ARRAY;
    }
    return d->array();
}

Any::AnyTable& Any::mutableTable() {
    Data* d = makePrivate();
    if (m_type == UNDECIDED_EMPTY) {
        d->retype(TABLE);
        m_type = TABLE;
    }
    return d->table();
}

// Type checks

const std::string& Any::fileName() const {
    if ((m_data & 1) != 0) {
        return reinterpret_cast<const SourceFile*>(m_data & ~std::uintptr_t{1})->name;
    }
    const Data* d = data();
    const SourceFile* f = d != nullptr ? d->file() : nullptr;
    return f != nullptr ? f->name : emptyString();
}

std::string Any::verifyPrefix() const {
    const std::string& n = name();
    return n.empty() ? std::string("Parse error") : "Parse error while reading the contents of " + n;
}

void Any::throwTypeError(const std::string& text) const {
    // verify(false, ...) throws the error with its position, so the throw after it is there to
    // show that control does not come back.
    verify(false, text);
    throw ParseError(fileName(), -1, -1, text);
}

// An undecided container passes for both ARRAY and TABLE. Placeholders are tested first, so a
// missing key is reported by its name and not as a wrong type.
void Any::requireType(Type t) const {
    checkPlaceholder();
    if (m_type != t && !(m_type == UNDECIDED_EMPTY && (t == ARRAY || t == TABLE))) {
        throwTypeError("Must have type " + toString(t));
    }
}

void Any::requireContainer() const {
    checkPlaceholder();
    if (m_type != ARRAY && m_type != TABLE && m_type != UNDECIDED_EMPTY) {
        throwTypeError("Must have type " + toString(ARRAY) + " or " + toString(TABLE));
    }
}

std::string Any::toString(Type t) {
    switch (t) {
        case NIL: return "NIL";
        case BOOLEAN: return "BOOLEAN";
        case NUMBER: return "NUMBER";
        case STRING: return "STRING";
        case ARRAY: return "ARRAY";
        case TABLE: return "TABLE";
        default:
            failureCheck("false", "Illegal Any::Type", kSource, __LINE__);
            return std::string();
    }
}

// Accessors

double Any::number() const {
    requireType(NUMBER);
    return m_simple.n;
}

bool Any::boolean() const {
    requireType(BOOLEAN);
    return m_simple.b;
}

const std::string& Any::string() const {
    requireType(STRING);
    return data()->string();
}

Any::operator int() const {
    const double x = number();
    if (std::isnan(x)) {
        return 0;
    }
    const double r = std::nearbyint(x);
    if (r >= 2147483648.0) {
        return std::numeric_limits<int>::max();
    }
    if (r < -2147483648.0) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(r);
}

Any::operator unsigned int() const {
    const double x = number() + 0.5;
    if (std::isnan(x) || x < 0) {
        return 0;
    }
    if (x >= 4294967296.0) {
        return std::numeric_limits<unsigned int>::max();
    }
    return static_cast<unsigned int>(x);
}

int Any::size() const {
    requireContainer();
    // An undecided record has no container that could be asked for its size.
    if (m_type == UNDECIDED_EMPTY) {
        return 0;
    }
    Data* d = data();
    return static_cast<int>(m_type == ARRAY ? d->array().size() : d->table().size());
}

const Array<Any>& Any::array() const {
    requireType(ARRAY);
    return m_type == UNDECIDED_EMPTY ? emptyArray() : data()->array();
}

const Any::AnyTable& Any::table() const {
    requireType(TABLE);
    return m_type == UNDECIDED_EMPTY ? emptyTable() : data()->table();
}

const Any& Any::operator[](int i) const {
    const Array<Any>& a = array();
    if (i < 0 || static_cast<std::uint64_t>(i) >= a.size()) {
        throw IndexOutOfBounds(i, static_cast<int>(a.size()), source());
    }
    return a[static_cast<std::uint64_t>(i)];
}

Any& Any::operator[](int i) {
    // The bound is checked through the read-only path, so a bad index throws before a shared
    // record is cloned or an undecided one becomes an array.
    const int n = static_cast<const Any&>(*this).array().size();
    if (i < 0 || i >= n) {
        throw IndexOutOfBounds(i, n, source());
    }
    return mutableArray()[static_cast<std::uint64_t>(i)];
}

// Does not add missing keys. An entry that is still a placeholder is returned as it is and throws
// when its value is read.
const Any& Any::operator[](const std::string& key) const {
    const Any* value = table().getPointer(key);
    if (value == nullptr) {
        throw KeyNotFound(key, source(), "Key not found in operator[] lookup.");
    }
    return *value;
}

// Creates a missing entry as a placeholder, so t["a"] = 5 can fill it by assignment, while reading
// t["a"] as a number throws KeyNotFound naming "a". An undecided value becomes a table here, even
// if nothing is assigned afterwards.
Any& Any::operator[](const std::string& key) {
    requireType(TABLE);
    AnyTable& t = mutableTable();
    bool created = false;
    AnyTable::Entry& entry = t.getCreateEntry(key, created);
    if (created) {
        Any& value = entry.value;
        Data* d = Data::create(NIL);
        value.m_data = reinterpret_cast<std::uintptr_t>(d);
        value.m_placeholder = true;
        // The placeholder has no position of its own, so it borrows the table's for the error
        // message.
        value.m_line = m_line;
        value.m_character = m_character;
        try {
            Extra& e = d->mutableExtra();
            e.placeholderKey = key;
            if (const Data* own = data(); own->file() != nullptr) {
                e.file = own->file();
                e.file->retain();
            }
        } catch (...) {
            // A placeholder without its key could not report what was missing, so the new entry is
            // taken out again.
            t.remove(key);
            throw;
        }
    }
    return entry.value;
}

// A placeholder counts as missing, so an earlier t["a"] that was never assigned still yields the
// default. containsKey follows the same rule.
Any Any::_get(const std::string& key, const Any& defaultValue) const {
    const Any* value = table().getPointer(key);
    if (value == nullptr || value->m_placeholder) {
        return defaultValue;
    }
    return *value;
}

bool Any::containsKey(const std::string& key) const {
    const Any* value = table().getPointer(key);
    return value != nullptr && !value->m_placeholder;
}

void Any::_set(const std::string& key, const Any& value) {
    requireType(TABLE);
    // Copied before the table is touched: value may be an entry of this same table, and a
    // placeholder then throws without an empty entry being left behind.
    Any copy(value);
    mutableTable().getCreateEntry(key).value.swap(copy);
}

void Any::_append(const Any& v0) {
    requireType(ARRAY);
    // The copy keeps the new element valid even if v0 refers into this array, whose storage may
    // move as it grows.
    Any copy(v0);
    mutableArray().append(copy);
}

// The longer forms are built from the shorter ones, so elements go in one at a time from left to
// right.
void Any::_append(const Any& v0, const Any& v1) {
    _append(v0);
    _append(v1);
}

void Any::_append(const Any& v0, const Any& v1, const Any& v2) {
    _append(v0, v1);
    _append(v2);
}

void Any::_append(const Any& v0, const Any& v1, const Any& v2, const Any& v3) {
    _append(v0, v1, v2);
    _append(v3);
}

// Adds a nil element and returns it to be filled in. Growing the array again may move its storage,
// so use the reference before the next addition.
Any& Any::next() {
    requireType(ARRAY);
    Array<Any>& a = mutableArray();
    a.append(Any());
    return a[a.size() - 1];
}

void Any::resize(int n) {
    requireType(ARRAY);
    // A negative count would turn into a huge unsigned size in the cast below.
    if (n < 0) {
        programmingError("n >= 0", "Cannot resize less than 0.", __LINE__);
    }
    // New slots are default-constructed, which for Any is NIL.
    mutableArray().resize(static_cast<std::uint64_t>(n), true);
}

// The kind survives: an emptied array is still an array, and an undecided value has nothing to
// clear and stays undecided.
void Any::clear() {
    requireContainer();
    if (m_type == ARRAY) {
        mutableArray().clear();
    } else if (m_type == TABLE) {
        mutableTable().clear();
    }
}

void Any::remove(const std::string& key) {
    requireType(TABLE);
    // An undecided value has no entries, and calling mutableTable() on it would turn it into a
    // table for no reason.
    if (m_type == TABLE) {
        mutableTable().remove(key);
    }
}

void Any::remove(int index) {
    requireType(ARRAY);
    const int n = size();
    if (index < 0 || index >= n) {
        throw IndexOutOfBounds(index, n, source());
    }
    // The iterator must come from the private array, so begin() is taken after mutableArray(),
    // which may have cloned the storage.
    Array<Any>& a = mutableArray();
    a.remove(a.begin() + index);
}

// Name, comment and source

const std::string& Any::name() const {
    checkPlaceholder();
    const Data* d = data();
    const Extra* e = d != nullptr ? d->extra() : nullptr;
    return e != nullptr ? e->name : emptyString();
}

// Works for values without a record too, since makePrivate() gives them one. Copies made earlier
// keep their old name.
void Any::setName(const std::string& name) {
    checkPlaceholder();
    makePrivate()->mutableExtra().name = name;
}

// Ignores the case of ASCII letters, unlike verifyName, which wants an exact match. Sizes are
// compared first, because the comparison reads n.size() bytes from both strings.
bool Any::nameEquals(const std::string& s) const {
    requireContainer();
    const std::string& n = name();
    return n.size() == s.size() && asciiEqualIgnoringCase(n.data(), s.data(), n.size());
}

bool Any::nameBeginsWith(const std::string& s) const {
    requireContainer();
    const std::string& n = name();
    return n.size() >= s.size() && asciiEqualIgnoringCase(n.data(), s.data(), s.size());
}

const std::string& Any::comment() const {
    checkPlaceholder();
    const Data* d = data();
    const Extra* e = d != nullptr ? d->extra() : nullptr;
    return e != nullptr ? e->comment : emptyString();
}

void Any::setComment(const std::string& comment) {
    checkPlaceholder();
    makePrivate()->mutableExtra().comment = comment;
}

Any::Source Any::source() const {
    checkPlaceholder();
    // Neither a record nor an input name means that no position was recorded for this value.
    if (m_data == 0) {
        return Source();
    }
    return Source(fileName(), m_line, m_character);
}

namespace {

// The name of the file a value came from, without the note an include adds to it.
std::string withoutIncludeNote(const std::string& name) {
    // "lib.any [included from main.any]" is cut at position 7 and gives "lib.any".
    const std::size_t note = name.rfind(" [included from ");
    return note == std::string::npos ? name : name.substr(0, note);
}

}  // namespace

std::string Any::sourceDirectory() const {
    checkPlaceholder();
    if (m_data == 0) {
        return std::string();
    }
    return FilePath::parent(withoutIncludeNote(fileName()));
}

// Looks beside the file the value was read from first, then through the data-file search. Text in
// angle brackets is returned untouched. If nothing is found, the original string comes back, or
// findDataFile throws when errorIfNotFound is set.
std::string Any::resolveStringAsFilename(bool errorIfNotFound) const {
    const std::string& s = string();
    if (!s.empty() && s.front() == '<' && s.back() == '>') {
        return s;
    }
    const std::string resolved = FileSystem::resolve(s, sourceDirectory());
    if (FileSystem::exists(resolved, false, false)) {
        return resolved;
    }
    const std::string found = System::findDataFile(s, errorIfNotFound, true);
    return found.empty() ? s : found;
}

// Equality

bool Any::operator==(const Any& other) const {
    checkPlaceholder();
    other.checkPlaceholder();
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
        case NIL:
        case UNDECIDED_EMPTY: return true;
        case BOOLEAN: return m_simple.b == other.m_simple.b;
        case NUMBER: return m_simple.n == other.m_simple.n;
        case STRING: return data()->string() == other.data()->string();
        case ARRAY: {
            const Array<Any>& a = data()->array();
            const Array<Any>& b = other.data()->array();
            if (a.size() != b.size() || name() != other.name()) {
                return false;
            }
            for (std::uint64_t i = 0; i < a.size(); ++i) {
                if (!(a[i] == b[i])) {
                    return false;
                }
            }
            return true;
        }
        case TABLE: {
            const AnyTable& a = data()->table();
            const AnyTable& b = other.data()->table();
            if (a.size() != b.size() || name() != other.name()) {
                return false;
            }
            // The sizes are equal and keys are unique, so finding each key of a in b is enough; b
            // need not be walked as well.
            for (const AnyTable::Entry& entry : a) {
                const Any* match = b.getPointer(entry.key);
                // The marks are compared directly because operator== would throw on a placeholder.
                // Two placeholders under the same key count as equal.
                if (match == nullptr || entry.value.m_placeholder != match->m_placeholder) {
                    return false;
                }
                if (!entry.value.m_placeholder && !(entry.value == *match)) {
                    return false;
                }
            }
            return true;
        }
        default:
            failureCheck("false", "Unknown type.", kSource, __LINE__);
            return false;
    }
}

// Checks

void Any::verify(bool ok, const std::string& text) const {
    if (ok) {
        return;
    }
    std::string message = verifyPrefix();
    if (!text.empty()) {
        message += ": " + text;
    }
    const Source where = source();
    ParseError error(where.filename, lineOf(where), characterOf(where), message);
    error.offset = -1;
    throw error;
}

void Any::verifyType(Type t) const {
    checkPlaceholder();
    verify(m_type == t || (m_type == UNDECIDED_EMPTY && (t == ARRAY || t == TABLE)), "Must have type " + toString(t));
}

void Any::verifyType(Type t1, Type t2) const {
    checkPlaceholder();
    // The same rule as in requireType: an undecided container satisfies a demand for an array or a
    // table.
    const auto passes = [&](Type t) {
        return m_type == t || (m_type == UNDECIDED_EMPTY && (t == ARRAY || t == TABLE));
    };
    verify(passes(t1) || passes(t2), "Must have type " + toString(t1) + " or " + toString(t2));
}

void Any::verifyName(const std::string& n) const {
    verify(name() == n, "Name must be " + n);
}

void Any::verifyName(const std::string& n1, const std::string& n2) const {
    const std::string names[] = {n1, n2};
    verify(name() == n1 || name() == n2, "Name must be " + listNames(names, 2));
}

void Any::verifyName(const std::string& n1, const std::string& n2, const std::string& n3) const {
    const std::string names[] = {n1, n2, n3};
    const std::string& n = name();
    verify(n == n1 || n == n2 || n == n3, "Name must be " + listNames(names, 3));
}

void Any::verifyName(const std::string& n1, const std::string& n2, const std::string& n3,
                     const std::string& n4) const {
    const std::string names[] = {n1, n2, n3, n4};
    const std::string& n = name();
    verify(n == n1 || n == n2 || n == n3 || n == n4, "Name must be " + listNames(names, 4));
}

namespace {

// count must not exceed the length of prefixes, as nothing marks its end. The callers pass the
// length of the array they have just filled.
bool beginsWithAny(const std::string& n, const std::string* prefixes, int count) {
    for (int i = 0; i < count; ++i) {
        if (beginsWith(n, prefixes[i])) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Any::verifyNameBeginsWith(const std::string& p) const {
    verify(beginsWith(name(), p), "Name must begin with " + p);
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2) const {
    const std::string p[] = {p1, p2};
    verify(beginsWithAny(name(), p, 2), "Name must be " + listNames(p, 2));
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3) const {
    const std::string p[] = {p1, p2, p3};
    verify(beginsWithAny(name(), p, 3), "Name must be " + listNames(p, 3));
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                               const std::string& p4) const {
    const std::string p[] = {p1, p2, p3, p4};
    verify(beginsWithAny(name(), p, 4), "Name must be " + listNames(p, 4));
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                               const std::string& p4, const std::string& p5) const {
    const std::string p[] = {p1, p2, p3, p4, p5};
    verify(beginsWithAny(name(), p, 5), "Name must be " + listNames(p, 5));
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                               const std::string& p4, const std::string& p5, const std::string& p6) const {
    const std::string p[] = {p1, p2, p3, p4, p5, p6};
    verify(beginsWithAny(name(), p, 6), "Name must be " + listNames(p, 6));
}

void Any::verifyNameBeginsWith(const std::string& p1, const std::string& p2, const std::string& p3,
                               const std::string& p4, const std::string& p5, const std::string& p6,
                               const std::string& p7) const {
    // The number 7 is repeated in the two calls below and has to change together with this list.
    const std::string p[] = {p1, p2, p3, p4, p5, p6, p7};
    verify(beginsWithAny(name(), p, 7), "Name must be " + listNames(p, 7));
}

// size() throws a type error of its own when the value is not a container, before the count is
// looked at.
void Any::verifySize(int n) const {
    verify(size() == n, format("Size must be %d", n));
}

// Both limits are allowed values: with 2 and 4, the sizes 2, 3 and 4 pass.
void Any::verifySize(int low, int high) const {
    const int n = size();
    verify(n >= low && n <= high, format("Size must be between %d and %d", low, high));
}

}  // namespace CVB
