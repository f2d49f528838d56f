// The tokenizer settings of Any's own text: comments come back as tokens, strings take double
// quotes only, words match in any case, and JSON documents are read with their own escapes
// too. Internal to the library.
#pragma once

#include "CVB/TextInput.h"

namespace CVB {

inline const TextInput::Settings& anyTextSettings() {
    static const TextInput::Settings settings = [] {
        TextInput::Settings s;
        s.commentTokens = true;
        s.singleQuoteStrings = false;
        s.caseSensitiveSymbols = false;
        s.extraLineComments = false;
        s.jsonEscapes = true;
        return s;
    }();
    return settings;
}

}  // namespace CVB
