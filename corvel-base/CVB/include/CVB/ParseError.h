/// \class CVB::ParseError
/// The base of every error about malformed text data: where it happened (input name, line and
/// column) and what went wrong, in a message ready to show to users. The tokenizer raises it
/// and the readers built on the tokenizer derive their own errors from it.
/// \ingroup text
#pragma once

#include <cstdint>
#include <string>

namespace CVB {

class ParseError {
public:
    /// The input name: a file name, or a quoted head of a text.
    std::string file;
    /// Byte offset of the error; -1 when only line and column are known.
    std::int64_t offset = -1;
    /// 1-based line and column; -1 when unknown.
    ///@{
    int line;
    int character;
    ///@}
    /// The full text shown to users.
    std::string message;

    /// Stores the fields as given; the offset stays -1.
    ParseError(const std::string& file, int line, int character, const std::string& message);
    virtual ~ParseError();
};

}  // namespace CVB
