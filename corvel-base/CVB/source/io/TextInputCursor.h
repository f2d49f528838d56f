// The text a TextInput scans, for a reader inside the library that scans the common forms of a
// syntax itself and hands everything else back to the tokenizer. Internal to the library.
#pragma once

#include "CVB/TextInput.h"

#include <cstdint>

namespace CVB::_internal {

class TextInputCursor {
public:
    // The whole input; at least one zero byte follows its last byte.
    static const unsigned char* text(const TextInput& input) { return input.m_data; }
    static std::int64_t length(const TextInput& input) { return input.m_length; }

    // Continues the input at offset, which is at the given line and column; tokens pushed back
    // are dropped. The offset must be one the tokenizer could stand at: not inside a token, and
    // not between the two bytes of a "\r\n".
    static void moveTo(TextInput& input, std::int64_t offset, int line, int column) {
        input.m_pending.clear();
        input.m_offset = offset;
        input.m_line = line;
        input.m_column = column;
    }
};

}  // namespace CVB::_internal
