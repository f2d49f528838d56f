// The machine checks with the machine's answers passed in, so that they can be checked with
// any. Internal to the library.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace CorvelQt::_internal {

// The GPU type for an OpenGL vendor and renderer string.
int gpuTypeFor(const std::string& vendor, const std::string& renderer);
// The hashed identifier from the first of idFiles that holds one (else from fallback).
QString hashedSaltedMachineID(const std::vector<std::string>& idFiles, const QByteArray& salt,
                              const QByteArray& fallback);

}  // namespace CorvelQt::_internal
