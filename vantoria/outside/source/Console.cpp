/*
 * Holds the single definition of the stream pointer the libraries share.
 */
#include <CorvelCore/Console.h>

std::ostream* out = nullptr;
