// The text syntax of Any: the parser over the tokenizer, the writer in the value's own syntax
// and as JSON, whole-file input and output, and the binary wrapper of the text form.
#include "CVB/Any.h"

#include "CVB/BinaryInput.h"
#include "CVB/BinaryOutput.h"
#include "CVB/FilePath.h"
#include "CVB/FileSystem.h"
#include "CVB/System.h"
#include "CVB/TextInput.h"
#include "CVB/TextOutput.h"
#include "CVB/debugAssert.h"
#include "CVB/format.h"
#include "CVB/stringutils.h"

#include "AnyRecord.h"
#include "AnyTextSettings.h"
#include "TextBytes.h"
#include "TextInputCursor.h"
#include "TextOutputCursor.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace CVB {

namespace {

// Deeper nesting would exhaust the stack of the recursive reader and writer.
constexpr int kMaxNesting = 1000;
constexpr int kMaxIncludeDepth = 64;

bool isOpening(char c) {
    return c == '(' || c == '[' || c == '{';
}

bool isSymbol(const Token& t, const char* text) {
    return t.type == Token::SYMBOL && t.text == text;
}

bool isAssignment(const Token& t) {
    return t.type == Token::SYMBOL && t.text.size() == 1 && (t.text[0] == '=' || t.text[0] == ':');
}

bool isNilWord(const std::string& text) {
    if (text == "None") {
        return true;
    }
    return text.size() == 3 && (text[0] | 0x20) == 'n' && (text[1] | 0x20) == 'i' && (text[2] | 0x20) == 'l';
}

std::string withoutIncludeNote(const std::string& name) {
    const std::size_t note = name.rfind(" [included from ");
    return note == std::string::npos ? name : name.substr(0, note);
}

// The same file reached by two spellings of its path gives the same key.
std::string canonicalPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error) {
        return std::filesystem::path(path).lexically_normal().string();
    }
    return canonical.string();
}

// The files being loaded, outermost first, so that an include of one of them is refused.
struct IncludeStack {
    std::vector<std::string> paths;
};

class IncludeScope {
public:
    IncludeScope(IncludeStack& stack, const std::string& path) : m_stack(stack) { m_stack.paths.push_back(path); }
    ~IncludeScope() { m_stack.paths.pop_back(); }
    IncludeScope(const IncludeScope&) = delete;
    IncludeScope& operator=(const IncludeScope&) = delete;

private:
    IncludeStack& m_stack;
};


// What the tokenizer and the reader make of a word: a boolean, a number ("inf" and "nan"), nil,
// or a plain symbol.
enum class Word { PLAIN, TRUE_WORD, FALSE_WORD, NUMBER, NIL };

Word classifyWord(const unsigned char* text, std::size_t n) {
    const char* w = reinterpret_cast<const char*>(text);
    if (n == 4 && asciiEqualIgnoringCase(w, "true", 4)) {
        return Word::TRUE_WORD;
    }
    if (n == 5 && asciiEqualIgnoringCase(w, "false", 5)) {
        return Word::FALSE_WORD;
    }
    if (n == 3 && (std::memcmp(w, "inf", 3) == 0 || std::memcmp(w, "nan", 3) == 0)) {
        return Word::NUMBER;
    }
    if ((n == 3 && asciiEqualIgnoringCase(w, "nil", 3)) || (n == 4 && std::memcmp(w, "None", 4) == 0)) {
        return Word::NIL;
    }
    return Word::PLAIN;
}

// Where the quick reader of AnyParser stands in the text. Columns count bytes from the start
// of the line, as the tokenizer's do.
struct QuickScan {
    const unsigned char* text = nullptr;
    std::int64_t length = 0;
    std::int64_t at = 0;
    int line = 1;
    std::int64_t lineStart = 0;

    int column() const { return static_cast<int>(at - lineStart + 1); }

    // Moves over blanks and line breaks ("\r\n" is one) to the next byte, which it returns.
    unsigned skipSpace() {
        for (;;) {
            unsigned c = text[at];
            if (c == ' ') {
                constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
                std::uint64_t word;
                while (at + 8 <= length && (std::memcpy(&word, text + at, 8), word == kSpaces)) {
                    at += 8;
                }
                c = text[at];
            }
            if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
                ++at;
            } else if (c == '\n' || c == '\r') {
                at += c == '\r' && text[at + 1] == '\n' ? 2 : 1;
                if (line != INT32_MAX) {
                    ++line;
                }
                lineStart = at;
            } else {
                return c;
            }
        }
    }

    // Whether the byte here is the symbol "=" or ":" on its own.
    bool atAssignment() const {
        const unsigned c = text[at];
        return (c == '=' && text[at + 1] != '=') || (c == ':' && text[at + 1] != ':');
    }

    // The end of the identifier that starts here.
    std::int64_t identifierEnd() const {
        std::int64_t p = at + 1;
        while (hasByteClass(text[p], kIdentifier)) {
            ++p;
        }
        return p;
    }

    // The end of the decimal number token that starts here (a digit, or "-" and a digit); false
    // for the forms left to the tokenizer: hexadecimal, the MSVC specials, an "f" suffix.
    bool numberEnd(std::int64_t& end) const {
        std::int64_t p = at;
        if (text[p] == '-' && !isDigitByte(text[++p])) {
            return false;
        }
        if (text[p] == '0' && text[p + 1] == 'x') {
            return false;
        }
        const DecimalExtent extent = decimalExtent(text, p);
        if (extent.hashAfterPoint || (extent.real && text[extent.end] == 'f')) {
            return false;
        }
        end = extent.end;
        return true;
    }

    // Moves over the quoted string that starts here; false where string() would give up
    // on a line break or the end of the text.
    bool skipString() {
        std::int64_t p = at + 1;
        for (;;) {
            const unsigned c = text[p];
            if (c == '"' && p < length) {
                at = p + 1;
                return true;
            }
            if (p >= length || c == '\n' || c == '\r' || (c == '\\' && p + 1 >= length)) {
                return false;
            }
            p += c == '\\' ? 2 : 1;
        }
    }

    // Reads the quoted string that starts here onto out, resolving the escapes the Any settings
    // resolve; false for a line break inside the quotes, an escape outside the usual ones, or
    // no closing quote.
    bool string(std::string& out) {
        std::int64_t p = at + 1;
        for (;;) {
            const std::int64_t from = p;
            while (p < length) {
                const unsigned c = text[p];
                if (c == '"' || c == '\\' || c == '\n' || c == '\r') {
                    break;
                }
                ++p;
            }
            out.append(reinterpret_cast<const char*>(text + from), static_cast<std::size_t>(p - from));
            if (p >= length || text[p] != '\\') {
                if (p >= length || text[p] != '"') {
                    return false;
                }
                at = p + 1;
                return true;
            }
            const unsigned e = text[p + 1];
            p += 2;
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case '\'': out += '\''; break;
                case '0': out += '\0'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    const std::int64_t n = appendUnicodeEscape(text, p, length, out);
                    if (n == 0) {
                        return false;
                    }
                    p += n;
                    break;
                }
                default: return false;
            }
        }
    }
};

}  // namespace

class AnyParser {
public:
    // quick: the input was made here with the Any settings, so its text may be scanned directly.
    AnyParser(TextInput& input, IncludeStack& includes, int depth, bool quick = false)
        : m_input(input), m_includes(includes), m_baseDepth(depth), m_quick(quick) {}
    ~AnyParser() {
        if (m_file != nullptr) {
            if (m_reserved > 0) {
                m_file->release(m_reserved);
            }
            m_file->release();
        }
    }
    AnyParser(const AnyParser&) = delete;
    AnyParser& operator=(const AnyParser&) = delete;

    // Reads one value into out; the token after it, and any read ahead, go back to the input.
    void readValue(Any& out) {
        advance();
        Any value;
        parseValue(value, m_baseDepth);
        while (m_aheadEnd > m_aheadHead) {
            m_input.push(m_ahead[--m_aheadEnd]);
        }
        m_input.push(m_token);
        out.swap(value);
    }

    static void loadFile(Any& out, const std::string& path, IncludeStack& includes, int depth);

private:
    TextInput& m_input;
    IncludeStack& m_includes;
    int m_baseDepth;
    Any::SourceFile* m_file = nullptr;
    // References to m_file taken in one step and not yet handed to a value: a value read from
    // this input adopts one instead of adding its own, and the rest go back at the end.
    std::int32_t m_reserved = 0;
    Token m_token;
    // Tokens read ahead are [m_aheadHead, m_aheadEnd), the first the next to be used; the slots
    // (and the text room of their tokens) are kept for the next look ahead.
    std::vector<Token> m_ahead;
    std::size_t m_aheadHead = 0;
    std::size_t m_aheadEnd = 0;
    // Elements of the arrays being read, innermost last; each array takes its own at its end.
    std::vector<Any> m_elements;
    // The quick reader (below) may take containers whose text starts after m_quickStop, the
    // furthest point at which it gave up; that keeps a document it cannot read from costing
    // more than one extra pass.
    bool m_quick;
    std::int64_t m_quickStop = -1;
    QuickScan m_scan;
    std::string m_quickKey;

    void advance() {
        if (m_aheadHead < m_aheadEnd) {
            std::swap(m_token, m_ahead[m_aheadHead]);
            if (++m_aheadHead == m_aheadEnd) {
                m_aheadHead = 0;
                m_aheadEnd = 0;
            }
            return;
        }
        m_input.read(m_token);
    }

    void advanceSignificant() {
        do {
            advance();
        } while (m_token.type == Token::COMMENT || m_token.type == Token::NEWLINE);
    }

    // The k-th token after the current one, read ahead as needed.
    const Token& ahead(std::size_t k) {
        while (m_aheadEnd - m_aheadHead <= k) {
            if (m_aheadEnd == m_ahead.size()) {
                m_ahead.emplace_back();
            }
            m_input.read(m_ahead[m_aheadEnd++]);
        }
        return m_ahead[m_aheadHead + k];
    }

    // The index (from k on) of the next token ahead that is neither a comment nor a line break.
    std::size_t significantAhead(std::size_t k) {
        while (ahead(k).type == Token::COMMENT || ahead(k).type == Token::NEWLINE) {
            ++k;
        }
        return k;
    }

    Any::SourceFile* file() {
        if (m_file == nullptr) {
            m_file = Any::SourceFile::create(m_input.filename());
        }
        return m_file;
    }

    [[noreturn]] void fail(const std::string& message) const {
        ParseError error(m_input.filename(), m_token.line, m_token.character, message);
        error.offset = m_token.bytePosition;
        throw error;
    }

    // Marks v, whose record if any is fresh and names no input yet, as read at token t.
    void stamp(Any& v, const Token& t) { stamp(v, t.line, t.character); }
    void stamp(Any& v, int line, int character) {
        static constexpr std::int32_t kBatch = 4096;
        v.m_line = line;
        v.m_character = character;
        Any::SourceFile* f = file();
        if (m_reserved == 0) {
            f->retain(kBatch);
            m_reserved = kBatch;
        }
        --m_reserved;
        const std::uintptr_t link = reinterpret_cast<std::uintptr_t>(f) | 1;
        if (Any::Data* d = v.data()) {
            d->link = link;
        } else {
            v.m_data = link;
        }
    }

    // Comments and line breaks from the current token on, joined by line feeds.
    void collectComments(std::string& comment) {
        while (m_token.type == Token::COMMENT || m_token.type == Token::NEWLINE) {
            if (m_token.type == Token::COMMENT) {
                comment += trimWhitespace(m_token.text);
                comment += '\n';
            }
            advance();
        }
        comment = trimWhitespace(comment);
    }

    void parseValue(Any& out, int depth);
    void parseInclude(Any& out, const std::string& comment, int depth);
    void parseContainer(Any& out, int depth);
    // Moves the elements from base on into the ARRAY record d.
    void takeElements(Any::Data* d, std::size_t base);

    // The quick reader takes a container in the common forms (JSON, and Any's own syntax
    // without comments, names or includes) straight from the text, with the values and
    // positions the tokenizer and the general reader give. At anything else it gives up without
    // a trace and the general reader takes the container.
    bool readQuick(Any& out, int depth);
    bool quickContainer(Any& out, int depth);
    bool quickKind(unsigned close, Any::Type& kind);
    bool quickValue(Any& out, int depth);
    bool quickKey(std::string& key);
    void requireSymbol(const char* text) {
        if (m_token.type != Token::SYMBOL) {
            throw TextInput::WrongTokenType(&m_input, m_token, Token::SYMBOL, m_token.type);
        }
        if (m_token.text != text) {
            throw TextInput::WrongSymbol(&m_input, m_token, text, m_token.text);
        }
    }
};

void AnyParser::parseValue(Any& out, int depth) {
    if (depth > kMaxNesting) {
        fail(format("Any values nested more than %d deep", kMaxNesting));
    }
    while (m_token.type == Token::NEWLINE) {
        advance();
    }
    std::string comment;
    if (m_token.type == Token::COMMENT) {
        collectComments(comment);
    }

    switch (m_token.type) {
        case Token::STRING: {
            Any::Data* d = Any::Data::create(Any::STRING);
            out.m_data = reinterpret_cast<std::uintptr_t>(d);
            out.m_type = Any::STRING;
            d->string().swap(m_token.text);
            stamp(out, m_token);
            break;
        }
        case Token::NUMBER:
            out.m_simple.n = m_token.number();
            out.m_type = Any::NUMBER;
            stamp(out, m_token);
            break;
        case Token::BOOLEAN:
            out.m_simple.b = m_token.boolValue;
            out.m_type = Any::BOOLEAN;
            stamp(out, m_token);
            break;
        case Token::SYMBOL: {
            if (m_quick && m_token.bytePosition > m_quickStop && m_token.text.size() == 1 &&
                isOpening(m_token.text[0]) && readQuick(out, depth)) {
                if (!comment.empty()) {
                    out.makePrivate()->mutableExtra().comment = comment;
                }
                return;
            }
            if (m_token.text == "#") {
                parseInclude(out, comment, depth);
                break;
            }
            if (isNilWord(m_token.text)) {
                stamp(out, m_token);
                break;
            }
            if (isValidIdentifier(m_token.text)) {
                const Token& next = ahead(0);
                const bool opens = next.type == Token::SYMBOL && !next.text.empty() && isOpening(next.text[0]);
                if (!opens && !isSymbol(next, "::")) {
                    Any::Data* d = Any::Data::create(Any::STRING);
                    out.m_data = reinterpret_cast<std::uintptr_t>(d);
                    out.m_type = Any::STRING;
                    d->string() = m_token.text;
                    stamp(out, m_token);
                    break;
                }
            }
            std::string name;
            for (;;) {
                // The tokenizer reads "inf" and "nan" as numbers, but after "::" they name a
                // value such as AABox::inf.
                const bool specialName = m_token.type == Token::NUMBER && name.ends_with("::") &&
                                         (m_token.text == "inf" || m_token.text == "nan");
                if (m_token.type != Token::SYMBOL && !specialName) {
                    fail("Expected symbol while parsing Any");
                }
                if (isOpening(m_token.text[0])) {
                    break;
                }
                name += m_token.text;
                advanceSignificant();
            }
            parseContainer(out, depth);
            if (!name.empty()) {
                out.makePrivate()->mutableExtra().name = name;
            }
            if (!comment.empty()) {
                out.makePrivate()->mutableExtra().comment = comment;
            }
            // The body has moved past its closing bracket already.
            return;
        }
        case Token::END: fail("File ended without a properly formed Any");
        default: fail("Unexpected token");
    }
    if (!comment.empty()) {
        out.makePrivate()->mutableExtra().comment = comment;
    }
    advance();
}

void AnyParser::parseInclude(Any& out, const std::string& comment, int depth) {
    advance();
    if (!isSymbol(m_token, "include")) {
        fail("Expected 'include' pragma after '#'");
    }
    const Token at = m_token;
    advance();
    requireSymbol("(");
    advance();
    if (m_token.type != Token::STRING) {
        throw TextInput::WrongTokenType(&m_input, m_token, Token::STRING, m_token.type);
    }
    const std::string name = m_token.text;
    advance();
    requireSymbol(")");

    const std::string including = withoutIncludeNote(m_input.filename());
    std::string path = FileSystem::resolve(name, FilePath::parent(including));
    if (!FileSystem::exists(path, false, false)) {
        path = System::findDataFile(name, true, true);
    }
    if (m_includes.paths.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
        fail(format("Any includes nested more than %d deep", kMaxIncludeDepth));
    }
    const std::string canonical = canonicalPath(path);
    if (std::find(m_includes.paths.begin(), m_includes.paths.end(), canonical) != m_includes.paths.end()) {
        fail("Any file includes itself: \"" + name + "\"");
    }
    Any loaded;
    {
        const IncludeScope scope(m_includes, canonical);
        TextInput input(path, anyTextSettings());
        AnyParser parser(input, m_includes, depth, true);
        parser.readValue(loaded);
    }
    Any::Data* d = loaded.makePrivate();
    Any::Extra& extra = d->mutableExtra();
    extra.includeLine = (comment.empty() ? std::string() : format("\n/* %s */\n", comment.c_str())) +
                        format("#include(\"%s\")", name.c_str());
    Any::SourceFile* noted = Any::SourceFile::create(
        format("%s [included from %s:%d(%d)]", path.c_str(), m_input.filename().c_str(), at.line, at.character));
    d->setFile(noted);
    noted->release();
    out.swap(loaded);
}

void AnyParser::parseContainer(Any& out, int depth) {
    const char open = m_token.text[0];
    const std::uint8_t bracket = open == '{' ? 3 : open == '[' ? 2 : 1;
    const char close = kAnyBrackets[bracket][1];
    const Token at = m_token;

    Any::Type kind;
    std::size_t k = significantAhead(0);
    if (isAssignment(ahead(k))) {
        kind = Any::TABLE;
    } else if (ahead(k).type == Token::SYMBOL && ahead(k).text[0] == close) {
        kind = Any::UNDECIDED_EMPTY;
    } else {
        k = significantAhead(k + 1);
        kind = isAssignment(ahead(k)) ? Any::TABLE : Any::ARRAY;
    }

    Any::Data* d = Any::Data::create(kind);
    out.m_data = reinterpret_cast<std::uintptr_t>(d);
    out.m_type = static_cast<std::uint8_t>(kind);
    d->bracket = bracket;
    stamp(out, at);
    advance();

    const std::uint64_t base = m_elements.size();
    const auto closes = [&] { return m_token.type == Token::SYMBOL && m_token.text[0] == close; };
    std::string key;
    std::string comments;
    for (;;) {
        if (closes()) {
            break;
        }
        comments.clear();
        if (m_token.type == Token::COMMENT || m_token.type == Token::NEWLINE) {
            collectComments(comments);
            if (closes()) {
                break;
            }
        }
        if (kind == Any::TABLE) {
            if (m_token.type != Token::STRING && m_token.type != Token::SYMBOL) {
                fail("Expected a name");
            }
            key.swap(m_token.text);
            advanceSignificant();
            if (!isAssignment(m_token)) {
                fail("Expected = or :");
            }
            advance();
        }
        Any value;
        parseValue(value, depth + 1);
        if (!comments.empty()) {
            const std::string own = value.comment();
            value.makePrivate()->mutableExtra().comment = trimWhitespace(comments + "\n" + own);
        }
        if (kind == Any::TABLE) {
            d->table().getCreateEntry(key).value.swap(value);
        } else {
            m_elements.emplace_back(std::move(value));
        }

        while (m_token.type == Token::COMMENT || m_token.type == Token::NEWLINE) {
            advance();
        }
        const char c = m_token.type == Token::SYMBOL ? m_token.text[0] : '\0';
        if (c == ')' || c == ']' || c == '}') {
            continue;
        }
        if (c == ',' || c == ';') {
            d->separator = c;
            advance();
            continue;
        }
        fail("Expected a comma or close paren");
    }
    advance();

    if (kind == Any::ARRAY) {
        takeElements(d, base);
    }
}

void AnyParser::takeElements(Any::Data* d, std::size_t base) {
    const std::size_t n = m_elements.size() - base;
    Array<Any>& elements = d->array();
    elements.resize(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        elements[i].swap(m_elements[base + i]);
    }
    m_elements.resize(base);
}

bool AnyParser::readQuick(Any& out, int depth) {
    QuickScan& q = m_scan;
    q.text = _internal::TextInputCursor::text(m_input);
    q.length = _internal::TextInputCursor::length(m_input);
    q.at = m_token.bytePosition;
    q.line = m_token.line;
    q.lineStart = q.at - (m_token.character - 1);
    const std::size_t base = m_elements.size();
    Any value;
    if (!quickContainer(value, depth)) {
        m_quickStop = std::max(m_quickStop, q.at);
        m_elements.resize(base);
        return false;
    }
    _internal::TextInputCursor::moveTo(m_input, q.at, q.line, q.column());
    m_aheadHead = 0;
    m_aheadEnd = 0;
    out.swap(value);
    advance();
    return true;
}

// At an opening bracket.
bool AnyParser::quickContainer(Any& out, int depth) {
    QuickScan& q = m_scan;
    if (depth > kMaxNesting) {
        return false;
    }
    const unsigned open = q.text[q.at];
    const std::uint8_t bracket = open == '{' ? 3 : open == '[' ? 2 : 1;
    const unsigned close = static_cast<unsigned char>(kAnyBrackets[bracket][1]);
    const int line = q.line;
    const int character = q.column();
    ++q.at;
    Any::Type kind;
    if (!quickKind(close, kind)) {
        return false;
    }
    Any::Data* d = Any::Data::create(kind);
    out.m_data = reinterpret_cast<std::uintptr_t>(d);
    out.m_type = static_cast<std::uint8_t>(kind);
    d->bracket = bracket;
    stamp(out, line, character);

    const std::size_t base = m_elements.size();
    for (;;) {
        unsigned c = q.skipSpace();
        if (c == close) {
            ++q.at;
            break;
        }
        Any value;
        if (kind == Any::TABLE) {
            if (!quickKey(m_quickKey)) {
                return false;
            }
            q.skipSpace();
            if (!q.atAssignment()) {
                return false;
            }
            ++q.at;
            q.skipSpace();
            // The entry stays put while the value is read: nothing else enters this table.
            Any& slot = d->table().getCreateEntry(m_quickKey).value;
            if (!quickValue(value, depth + 1)) {
                return false;
            }
            slot.swap(value);
        } else {
            if (!quickValue(value, depth + 1)) {
                return false;
            }
            m_elements.emplace_back(std::move(value));
        }
        c = q.skipSpace();
        if (c == ',' || c == ';') {
            d->separator = static_cast<char>(c);
            ++q.at;
        } else if (c != close) {
            return false;
        }
    }
    if (kind == Any::ARRAY) {
        takeElements(d, base);
    }
    return true;
}

// After an opening bracket: the kind of container, decided as parseContainer decides it from
// the first two tokens (an assignment first or second makes a table); the scan stays put.
bool AnyParser::quickKind(unsigned close, Any::Type& kind) {
    QuickScan& q = m_scan;
    const QuickScan start = q;
    const unsigned c = q.skipSpace();
    bool named = false;
    if (c == close) {
        kind = Any::UNDECIDED_EMPTY;
        q = start;
        return true;
    }
    if (c == '"') {
        if (!q.skipString()) {
            return false;
        }
        named = true;
    } else if (startsIdentifierByte(c)) {
        const std::int64_t end = q.identifierEnd();
        const Word word = classifyWord(q.text + q.at, static_cast<std::size_t>(end - q.at));
        named = word == Word::PLAIN || word == Word::NIL;
        q.at = end;
    } else if (c == '-' || isDigitByte(c)) {
        // A number is no key: were an assignment to follow, the general reader would fail on
        // it, and so does the element loop, which gives up at anything but a separator.
        kind = Any::ARRAY;
        q = start;
        return true;
    } else if (isOpening(static_cast<char>(c))) {
        ++q.at;
    } else {
        return false;
    }
    const unsigned next = q.skipSpace();
    const bool assignment = q.atAssignment();
    if (next == '/' || (assignment && !named)) {
        return false;
    }
    kind = assignment ? Any::TABLE : Any::ARRAY;
    q = start;
    return true;
}

// At the first byte of a value.
bool AnyParser::quickValue(Any& out, int depth) {
    QuickScan& q = m_scan;
    if (depth > kMaxNesting) {
        return false;
    }
    const unsigned c = q.text[q.at];
    const int line = q.line;
    const int character = q.column();
    if (c == '"') {
        Any::Data* d = Any::Data::create(Any::STRING);
        out.m_data = reinterpret_cast<std::uintptr_t>(d);
        out.m_type = Any::STRING;
        stamp(out, line, character);
        return q.string(d->string());
    }
    if (c == '-' || isDigitByte(c)) {
        std::int64_t end;
        if (!q.numberEnd(end)) {
            return false;
        }
        // As TextInput::parseNumber reads the token; what it hands to strtod is left to it.
        double n;
        const char* const first = reinterpret_cast<const char*>(q.text + q.at);
        const char* const last = reinterpret_cast<const char*>(q.text + end);
        if (std::from_chars(first, last, n).ec != std::errc()) {
            return false;
        }
        out.m_simple.n = n;
        out.m_type = Any::NUMBER;
        stamp(out, line, character);
        q.at = end;
        return true;
    }
    if (isOpening(static_cast<char>(c))) {
        return quickContainer(out, depth);
    }
    if (!startsIdentifierByte(c)) {
        return false;
    }
    const std::int64_t start = q.at;
    const std::int64_t end = q.identifierEnd();
    const Word word = classifyWord(q.text + start, static_cast<std::size_t>(end - start));
    q.at = end;
    switch (word) {
        case Word::TRUE_WORD:
        case Word::FALSE_WORD:
            out.m_simple.b = word == Word::TRUE_WORD;
            out.m_type = Any::BOOLEAN;
            break;
        case Word::NIL: break;
        case Word::NUMBER: return false;
        case Word::PLAIN: {
            // A word before a bracket or "::" names a container; one before a comment is left
            // to the general reader.
            const unsigned next = q.skipSpace();
            if (isOpening(static_cast<char>(next)) || next == '/' || (next == ':' && q.text[q.at + 1] == ':')) {
                return false;
            }
            Any::Data* d = Any::Data::create(Any::STRING);
            out.m_data = reinterpret_cast<std::uintptr_t>(d);
            out.m_type = Any::STRING;
            d->string().assign(reinterpret_cast<const char*>(q.text + start), static_cast<std::size_t>(end - start));
            break;
        }
    }
    stamp(out, line, character);
    return true;
}

// A table key: a quoted string or a word the tokenizer gives as a symbol.
bool AnyParser::quickKey(std::string& key) {
    QuickScan& q = m_scan;
    const unsigned c = q.text[q.at];
    key.clear();
    if (c == '"') {
        return q.string(key);
    }
    if (!startsIdentifierByte(c)) {
        return false;
    }
    const std::int64_t end = q.identifierEnd();
    const Word word = classifyWord(q.text + q.at, static_cast<std::size_t>(end - q.at));
    if (word != Word::PLAIN && word != Word::NIL) {
        return false;
    }
    key.assign(reinterpret_cast<const char*>(q.text + q.at), static_cast<std::size_t>(end - q.at));
    q.at = end;
    return true;
}

void AnyParser::loadFile(Any& out, const std::string& path, IncludeStack& includes, int depth) {
    const IncludeScope scope(includes, canonicalPath(path));
    TextInput input(path, anyTextSettings());
    AnyParser parser(input, includes, depth, true);
    parser.readValue(out);
}

// Writing

namespace {

const std::string kNull = "null";
const std::string kNil = "NIL";

// Keys the tokenizer would not give back as a plain symbol are written quoted. The tokenizer
// folds case the ASCII way, whatever the locale, and so does this test.
bool keyIsSymbol(const std::string& key) {
    if (!isValidIdentifier(key)) {
        return false;
    }
    // The words the tokenizer reads as values: true, false, nil, inf and nan in any case, and
    // None. Only keys of their lengths are compared.
    const auto is = [&key](const char* word) { return asciiEqualIgnoringCase(key.data(), word, key.size()); };
    switch (key.size()) {
        case 3: return !is("nil") && !is("inf") && !is("nan");
        case 4: return !is("true") && std::memcmp(key.data(), "None", 4) != 0;
        case 5: return !is("false");
        default: return true;
    }
}

// a < b as std::string orders them (bytes unsigned, a prefix first), eight bytes at a step:
// keys are short and often share a long start, where a call for each comparison shows.
bool keyBefore(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y;
        }
    }
    for (; i < n; ++i) {
        if (a[i] != b[i]) {
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
        }
    }
    return a.size() < b.size();
}

// Letters or "_" first, then letters, digits, "_", "." and the pairs "->" and "::".
bool tableNameNeedsQuotes(const std::string& name) {
    if (name.empty() || !startsIdentifierByte(static_cast<unsigned char>(name[0]))) {
        return true;
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        if (hasByteClass(static_cast<unsigned char>(c), kIdentifier) || c == '.') {
            continue;
        }
        if (i + 1 < name.size() && ((c == '-' && name[i + 1] == '>') || (c == ':' && name[i + 1] == ':'))) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

}  // namespace

class AnyWriter {
    // Symbols, numbers, separators and line breaks go down inline.
    using Cursor = _internal::TextOutputCursor;

public:
    AnyWriter(TextOutput& out, bool json, bool coerce) : m_out(out), m_json(json), m_coerce(coerce) {}

    void write(const Any& v) {
        v.checkPlaceholder();
        const Any::Data* d = v.data();
        const Any::Extra* e = d != nullptr ? d->extra() : nullptr;
        if (e != nullptr) {
            if (!e->includeLine.empty()) {
                if (!m_json) {
                    m_out.writeVerbatim(e->includeLine.c_str());
                    return;
                }
                refuse("Could not coerce to JSON");
            }
            if (!e->comment.empty()) {
                if (!m_json) {
                    // Unwrapped, so that the comment reads back as it was; like "%s", up to a NUL.
                    m_out.writeVerbatim("\n/* " + std::string(e->comment.c_str()) + " */\n");
                } else {
                    refuse("Could not coerce to JSON");
                }
            }
        }
        switch (v.m_type) {
            case Any::NIL: Cursor::writePlainSymbol(m_out, m_json ? kNull : kNil); break;
            case Any::BOOLEAN: m_out.writeBoolean(v.m_simple.b); break;
            case Any::NUMBER: writeNumber(v.m_simple.n); break;
            case Any::STRING:
                if (m_json) {
                    m_out.writeJSONString(d->string());
                } else {
                    m_out.writeString(d->string());
                }
                break;
            case Any::ARRAY: writeArray(*d, e); break;
            case Any::TABLE: writeTable(*d, e); break;
            case Any::UNDECIDED_EMPTY: writeUndecided(*d, e); break;
            default: break;
        }
    }

private:
    TextOutput& m_out;
    bool m_json;
    bool m_coerce;
    std::vector<const Any::AnyTable::Entry*> m_entries;

    void refuse(const char* message) const {
        if (!m_coerce) {
            throw std::string(message);
        }
    }

    void writeNumber(double x) {
        if (m_json && std::isinf(x)) {
            m_out.writeSymbol(x > 0 ? "1e10000" : "-1e10000");
        } else if (std::isnan(x)) {
            if (m_json) {
                if (!m_coerce) {
                    throw std::string("There is no way to represent NaN in JSON");
                }
                m_out.writeSymbol(kNull);
            } else {
                // The sign of a NaN is not written: "-nan" would not read back.
                m_out.writeSymbol("nan");
            }
        } else {
            Cursor::writeNumber(m_out, x);
        }
    }

    // The name (if any, and if it may be written) and the opening character.
    void writeOpening(const Any::Extra* e, char open, bool table) {
        const bool named = e != nullptr && !e->name.empty();
        if (named && m_json) {
            refuse("Could not coerce to JSON");
        }
        if (!named || m_json) {
            Cursor::writePlainSymbol(m_out, open);
        } else if (table) {
            // A quoted name is followed directly by the opening character.
            if (tableNameNeedsQuotes(e->name)) {
                m_out.writeString(e->name);
            } else {
                m_out.writeSymbol(e->name);
            }
            Cursor::writePlainSymbol(m_out, open);
        } else {
            m_out.printf("%s%c", e->name.c_str(), open);
        }
    }

    void writeArray(const Any::Data& d, const Any::Extra* e) {
        const char* pair = m_json ? "[]" : kAnyBrackets[d.bracket == 0 ? 1 : d.bracket];
        const char separator = m_json ? ',' : (d.separator == '\0' ? ',' : d.separator);
        writeOpening(e, pair[0], false);
        const Array<Any>& a = d.array();
        const std::uint64_t n = a.size();
        const bool oneLinePerElement = n > 0 && (a[0].m_type == Any::ARRAY || a[0].m_type == Any::TABLE);
        if (oneLinePerElement) {
            Cursor::writeNewline(m_out);
        }
        m_out.pushIndent();
        for (std::uint64_t i = 0; i < n; ++i) {
            write(a[i]);
            if (i + 1 < n) {
                Cursor::deleteSpace(m_out);
                Cursor::writePlainSymbol(m_out, separator);
                if (oneLinePerElement) {
                    Cursor::writeNewline(m_out);
                }
            }
        }
        m_out.popIndent();
        Cursor::writePlainSymbol(m_out, pair[1]);
    }

    void writeTable(const Any::Data& d, const Any::Extra* e) {
        const char* pair = m_json ? "{}" : kAnyBrackets[d.bracket == 0 ? 3 : d.bracket];
        const char separator = m_json ? ',' : (d.separator == '\0' ? ';' : d.separator);
        writeOpening(e, pair[0], true);
        Cursor::writeNewline(m_out);
        m_out.pushIndent();

        // The entries of every table being written share one stack, this table's on top.
        const std::size_t first = m_entries.size();
        for (const Any::AnyTable::Entry& entry : d.table()) {
            m_entries.push_back(&entry);
        }
        std::sort(m_entries.begin() + static_cast<std::ptrdiff_t>(first), m_entries.end(),
                  [](const Any::AnyTable::Entry* a, const Any::AnyTable::Entry* b) { return keyBefore(a->key, b->key); });
        const std::size_t count = m_entries.size() - first;
        for (std::size_t i = 0; i < count; ++i) {
            const Any::AnyTable::Entry& entry = *m_entries[first + i];
            if (m_json) {
                m_out.writeJSONString(entry.key);
                Cursor::writePlainSymbol(m_out, ':');
            } else {
                if (keyIsSymbol(entry.key)) {
                    Cursor::writePlainSymbol(m_out, entry.key);
                } else {
                    // A quoted key is followed directly by the "=".
                    m_out.writeString(entry.key);
                }
                Cursor::writePlainSymbol(m_out, '=');
            }
            const int lines = m_out.lineCount();
            write(entry.value);
            if (!m_json || i + 1 < count) {
                Cursor::deleteSpace(m_out);
                Cursor::writePlainSymbol(m_out, separator);
            }
            if (m_out.lineCount() != lines) {
                Cursor::writeNewline(m_out);
            }
            Cursor::writeNewline(m_out);
        }
        m_entries.resize(first);
        m_out.popIndent();
        Cursor::writePlainSymbol(m_out, pair[1]);
    }

    void writeUndecided(const Any::Data& d, const Any::Extra* e) {
        if (m_json) {
            // "[]" and "{}" say which JSON container they are; only "()" leaves it open.
            if (d.bracket == 3) {
                Cursor::writePlainSymbol(m_out, '{');
                Cursor::writePlainSymbol(m_out, '}');
                return;
            }
            if (d.bracket != 2) {
                refuse("Cannot strictly convert the ambiguous Any empty container to JSON");
            }
            Cursor::writePlainSymbol(m_out, '[');
            Cursor::writePlainSymbol(m_out, ']');
            return;
        }
        const char* pair = kAnyBrackets[d.bracket == 0 ? 1 : d.bracket];
        writeOpening(e, pair[0], false);
        Cursor::writePlainSymbol(m_out, pair[1]);
    }
};

// Whole values

Any::Any(TextInput& t) {
    deserialize(t);
}

Any Any::parse(const std::string& text) {
    Any value;
    value._parse(text);
    return value;
}

Any Any::fromFile(const std::string& filename) {
    Any value;
    value.load(filename);
    return value;
}

void Any::_parse(const std::string& text) {
    TextInput input(TextInput::BORROW_TEXT, text, anyTextSettings());
    IncludeStack includes;
    AnyParser parser(input, includes, 0, true);
    Any value;
    parser.readValue(value);
    swap(value);
}

void Any::deserialize(TextInput& ti) {
    IncludeStack includes;
    AnyParser parser(ti, includes, 0);
    Any value;
    parser.readValue(value);
    swap(value);
}

void Any::load(const std::string& filename) {
    const std::string path = FileSystem::resolve(filename, FileSystem::currentDirectory());
    IncludeStack includes;
    Any value;
    AnyParser::loadFile(value, path, includes, 0);
    swap(value);
}

void Any::loadIfExists(const std::string& filename) {
    if (FileSystem::exists(filename, false, false)) {
        load(filename);
    }
}

void Any::save(const std::string& filename) const {
    TextOutput::Settings settings;
    settings.wrapMode = TextOutput::Settings::NO_WRAP;
    TextOutput out(filename, settings);
    serialize(out);
    out.commit(true);
}

std::string Any::unparse(const TextOutput::Settings& settings) const {
    TextOutput out(settings);
    serialize(out);
    return out.commitString();
}

std::string Any::unparseJSON(const TextOutput::Settings& settings, bool coerce) const {
    TextOutput out(settings);
    serialize(out, true, coerce);
    return out.commitString();
}

void Any::serialize(TextOutput& to, bool json, bool coerce) const {
    AnyWriter(to, json, coerce).write(*this);
}

void Any::serialize(BinaryOutput& b) const {
    TextOutput::Settings settings;
    settings.wrapMode = TextOutput::Settings::NO_WRAP;
    b.writeUInt32(1);
    b.writeString32(unparse(settings));
}

void Any::deserialize(BinaryInput& b) {
    const std::uint32_t version = b.readUInt32();
    if (version != 1) {
        failureCheck("version == 1", "Wrong Any serialization version", "CVB/source/AnyText", __LINE__);
        throw std::string("Wrong Any serialization version");
    }
    _parse(b.readString32());
}

}  // namespace CVB
