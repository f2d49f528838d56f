// Path helpers shared by the bundle, folder and file-operation parts of MacUtils. Internal
// to the library.
#pragma once

#include <string>

namespace MacUtils::_internal {

// $HOME first, as the shell and every desktop library do; the password database only
// when it is unset.
std::string homeDirectory();
// Whether something exists at path; a symbolic link counts itself, not what it points at.
bool pathExists(const std::string& path);
// Without trailing slashes, except for a lone "/".
std::string withoutTrailingSlashes(std::string path);
// The path made absolute against the working folder and normalised lexically, without
// trailing slashes; unchanged but normalised when the working folder is unknown.
std::string absoluteNormal(const std::string& path);

}  // namespace MacUtils::_internal
