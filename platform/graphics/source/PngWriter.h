// Writing a bitmap context's surface as a PNG file.
#pragma once

#include <cairo.h>

namespace corvel::graphics {

// Writes the premultiplied ARGB surface as straight RGBA; false (and no file left behind)
// when it cannot be written in full.
bool writePng(cairo_surface_t* surface, const char* path);
// The same into a file open for writing, from its start, leaving it exactly the PNG's length;
// false when it cannot be written in full (what was written then stays: the caller owns the file).
bool writePng(cairo_surface_t* surface, int fd);

}  // namespace corvel::graphics
