// The locale in which the library writes and reads numbers: "C" for numbers, so that no host
// locale can put decimal commas into data files or read them out of one, and UTF-8 for wide
// characters because every text of the library is UTF-8. Made once. Internal to the library.
#pragma once

#include <locale.h>

namespace CVB::_internal {

locale_t dataLocale();

}  // namespace CVB::_internal
