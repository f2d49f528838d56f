/// \class CVB::FilePath
/// String operations on file names: splitting into root, directories, base and extension,
/// joining, separators, patterns, legal names and environment variables. '/' and '\\' are both
/// separators. Nothing here touches the file system except resolveFilename (working directory).
/// \ingroup files
#pragma once

#include "CVB/Array.h"

#include <cstddef>
#include <string>

namespace CVB {

class FilePath {
public:
    /// Text after the last '.' of the whole name, directories included; "" without a '.'.
    static std::string ext(const std::string& name);
    /// Text after the last separator; the whole name without one.
    static std::string baseExt(const std::string& name);
    /// baseExt without its last '.' and what follows.
    static std::string base(const std::string& name);
    /// The name cut before the last '.' of the whole name; the whole name without one.
    static std::string noExt(const std::string& name);
    /// Up to and including the last separator after dropping one trailing separator; "" without one.
    static std::string parent(const std::string& name);
    /// True exactly for "/".
    static bool isRoot(const std::string& name);
    /// Drops one trailing '/' or '\\', except from "/" itself.
    static std::string removeTrailingSlash(const std::string& name);
    /// Every '\\' turned into '/'.
    static std::string canonicalize(std::string name);
    /// a + b when a is empty or ends in '/', ':' or '\\'; else a + "/" + b.
    static std::string concat(const std::string& a, const std::string& b);
    /// True when the name holds '*' or '?'.
    static bool containsWildcards(const std::string& name);
    /// fnmatch with FNM_NOESCAPE | FNM_PATHNAME | FNM_PERIOD, plus FNM_CASEFOLD when not caseSensitive.
    static bool matches(const std::string& path, const std::string& pattern, bool caseSensitive = true);
    /// At most maxLength bytes; bytes other than letters, digits and "()+-=" become '_'.
    static std::string makeLegalFilename(const std::string& name, std::size_t maxLength);
    /// $NAME (up to the next separator) and $(NAME) replaced; throws std::string on a missing ')' or variable.
    static std::string expandEnvironmentVariables(const std::string& path);
    /// Splits into root ("/", "//", "C:", "C:\\"), directory components, base and extension.
    static void parse(const std::string& name, std::string& root, Array<std::string>& path, std::string& base,
                      std::string& ext);
};

// The older free functions. Their separator rules differ from FilePath's where noted.

/// Same as FilePath::parse.
void parseFilename(const std::string& name, std::string& root, Array<std::string>& path, std::string& base,
                   std::string& ext);
/// Same as FilePath::ext.
std::string filenameExt(const std::string& name);
/// The base parseFilename gives: no directories, no extension.
std::string filenameBase(const std::string& name);
/// Text after the last separator, but a name without any '/' has none (a lone '\\' is not one).
std::string filenameBaseExt(const std::string& name);
/// Up to and including that same separator; "" without one.
std::string filenamePath(const std::string& name);
/// Same as FilePath::containsWildcards.
bool filenameContainsWildcards(const std::string& name);
/// Same as FilePath::concat.
std::string pathConcat(const std::string& a, const std::string& b);
/// "<working directory>/<name>" for a relative name (unchanged when the directory cannot be read).
std::string resolveFilename(const std::string& name);
/// The system's fnmatch.
int cvbfnmatch(const char* pattern, const char* name, int flags);

}  // namespace CVB
