/// \file
/// The byte order of serialised data and of the machine.
/// \ingroup files
#pragma once

namespace CVB {

enum CVBEndian { ENDIAN_BIG = 0, ENDIAN_LITTLE = 1 };

}  // namespace CVB
