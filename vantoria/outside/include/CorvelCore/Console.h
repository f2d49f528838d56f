// The console stream of the application libraries. The host points it at a stream it owns
// for the life of the process (standard error, or one that discards everything); while it
// is null the libraries write nothing.
#pragma once

#include <iosfwd>

extern std::ostream* out;
