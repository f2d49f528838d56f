/// \file
/// The byte order of serialised data and of the machine.
/// \ingroup files
#pragma once

namespace CVB {

/// Byte order: the most significant byte first (big) or last (little); this machine is little-endian.
enum CVBEndian { ENDIAN_BIG = 0, ENDIAN_LITTLE = 1 };

}  // namespace CVB
