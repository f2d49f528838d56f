// The window through which BinaryInput reads large plain files. The tests and the fuzz target
// make it a few bytes long so that every read moves it. Internal to the library.
#pragma once

#include <cstdint>

namespace CVB::_internal {

// Plain files larger than this are read through a window of this many bytes.
constexpr std::int64_t DEFAULT_MAX_WINDOW = 5000000000LL;

// The window limit for readers constructed from now on; at least 1.
void setMaxWindowLength(std::int64_t bytes);
std::int64_t maxWindowLength();

}  // namespace CVB::_internal
