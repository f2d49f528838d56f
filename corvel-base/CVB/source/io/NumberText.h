// Numbers as text, the way the text writer puts them down. Internal to the library.
#pragma once

#include <cstddef>

namespace CVB {

// The text of "%.6g" in the "C" locale (what std::to_chars gives with the general format and a
// precision of 6) at out, which has room for 32 characters; returns its length.
std::size_t formatGeneral6(double x, char* out);

}  // namespace CVB
