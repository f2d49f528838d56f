// Where drawing text may read from, for a process that confines itself before it draws.
#pragma once

#include <string>
#include <vector>

namespace corvel::graphics {

// The folders (and single files) that font matching and loading read on first use: the font
// configuration, its caches and the font folders it names by default, for this user. Worked
// out from the environment without loading the configuration, which costs milliseconds and
// is left to the first text drawn. Some may not exist.
std::vector<std::string> fontFolders();

}  // namespace corvel::graphics
