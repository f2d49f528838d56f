#include "MacUtils.h"

#include "MacUtilsInternal.h"

#include "MacPaths.h"

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace MacUtils {

using _internal::absoluteNormal;
using _internal::homeDirectory;
using _internal::pathExists;
using _internal::withoutTrailingSlashes;

namespace {

void trace(const std::string& line) {
    if (CVB::err != nullptr) {
        *CVB::err << line << '\n';
        CVB::err->flush();
    }
}

std::string unquoteUserDir(const std::string& text, std::size_t start) {
    std::string value;
    for (std::size_t i = start; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        }
        value += text[i];
    }
    return value;
}

// The documents entry of user-dirs.dirs: a quoted "$HOME/..." or absolute path, the only
// two forms the file allows; the last valid line wins, as when a shell sources it.
std::string xdgDocumentsDir(const std::string& home, const std::string& configDir) {
    std::ifstream file(configDir + "/user-dirs.dirs");
    static const std::string key = "XDG_DOCUMENTS_DIR=\"";
    std::string found;
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        const std::string value = unquoteUserDir(line, start + key.size());
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0) {
            found = home + value.substr(5);
        } else if (!value.empty() && value[0] == '/') {
            found = value;
        }
    }
    return withoutTrailingSlashes(found);
}

}  // namespace

void getLocalizedFolderName(const std::string& path, std::string& out) {
    // Folders here have no separate display name: the standard user folders are created
    // under names already in the user's language, so the last component is what is shown.
    if (!path.empty() && pathExists(path)) {
        const std::string normal = absoluteNormal(path);
        const std::size_t slash = normal.find_last_of('/');
        out = normal == "/" || slash == std::string::npos ? normal : normal.substr(slash + 1);
    }
    trace("MacUtils::getLocalizedFolderName " + out);
}

void getDocumentsPath(std::string& out) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    _internal::getDocumentsPathFor(homeDirectory(), configHome != nullptr ? configHome : "", out);
}

namespace _internal {

void getDocumentsPathFor(const std::string& home, const std::string& configHome, std::string& out) {
    if (!home.empty()) {
        // A relative configuration folder is invalid and ignored, as the convention asks.
        const std::string configDir = !configHome.empty() && configHome[0] == '/' ? configHome : home + "/.config";
        const std::string documents = xdgDocumentsDir(home, configDir);
        out = documents.empty() ? withoutTrailingSlashes(home) + "/Documents" : documents;
    }
    trace("MacUtils::getDocumentsPath " + out);
}

}  // namespace _internal

}  // namespace MacUtils
