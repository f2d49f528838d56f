/*
 * Takes path names apart, joins them and matches them as plain text; the system is asked only for
 * environment variables and, in resolveFilename, for the working directory. The separator searches
 * at the top are shared by the methods that cut names, and parseInto does the full split into
 * root, directories, base and extension for FilePath::parse. The free functions at the end are a
 * second entry to the same work, partly with separator rules of their own. No state is kept
 * between calls.
 */
#include "CVB/FilePath.h"

#include "CVB/format.h"
#include "PathSeparator.h"

#include <fnmatch.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string_view>

namespace CVB {

namespace {

// Plain loops: find_first_of / find_last_of search the set of separators once per character.
std::size_t findSeparator(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (isSeparator(text[i])) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::size_t findLastSeparator(std::string_view text) {
    for (std::size_t i = text.size(); i > 0; --i) {
        if (isSeparator(text[i - 1])) {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

// Drops one separator at most, so "a//" becomes "a/", and leaves "/" whole because an empty name
// would no longer mean the root. The result points into the caller's string and must not outlive
// it.
std::string_view withoutTrailingSlash(std::string_view name) {
    if (!name.empty() && isSeparator(name.back()) && name != "/") {
        name.remove_suffix(1);
    }
    return name;
}

// The older functions only see separators in names that contain a '/'.
std::size_t olderLastSeparator(const std::string& name) {
    if (name.find('/') == std::string::npos) {
        return std::string::npos;
    }
    return findLastSeparator(name);
}

// Stores the component-th directory. The strings already in the array are reused for their
// storage; parseInto trims the array to the components found at the end.
void storeComponent(Array<std::string>& path, std::uint64_t component, std::string_view text) {
    if (component == path.size()) {
        path.resize(component + 1, false);
    }
    path[component].assign(text.data(), text.size());
}

// Works from the outside in, shortening f after each part it takes: root, extension, base, and
// what is left is directories. "/a/b.c" gives root "/", then ext "c" leaves "a/b", base "b" leaves
// "a", and path holds "a". f must not point into any of the outputs; parse sees to that.
void parseInto(std::string_view f, std::string& root, Array<std::string>& path, std::string& base,
               std::string& ext) {
    root.clear();
    base.clear();
    ext.clear();
    if (f.empty()) {
        path.clear(true);
        return;
    }

    std::size_t rootLength = 0;
    // "c:/x" has the root "c:/" and "c:x" the root "c:". Two leading separators are tested ahead
    // of a single one, which would accept them too and leave the second in the path.
    if (f.size() >= 2 && f[1] == ':') {
        rootLength = (f.size() >= 3 && isSeparator(f[2])) ? 3 : 2;
    } else if (f.size() >= 2 && isSeparator(f[0]) && isSeparator(f[1])) {
        rootLength = 2;
    } else if (isSeparator(f[0])) {
        rootLength = 1;
    }
    root.assign(f.data(), rootLength);
    f.remove_prefix(rootLength);

    const std::size_t separator = findLastSeparator(f);
    const std::size_t dot = f.rfind('.');
    // Only a dot after the last separator starts an extension, so "a.b/c" has none. A dot in
    // front, as in ".rc", leaves an empty base with the extension "rc".
    if (dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator)) {
        ext.assign(f.substr(dot + 1));
        f = f.substr(0, dot);
    }

    // With nothing after the last separator, as in "a/b/", neither branch runs: base stays empty
    // and the loop below reads "a" and "b".
    if (separator == std::string_view::npos) {
        base.assign(f);
        f = std::string_view();
    } else if (separator + 1 < f.size()) {
        base.assign(f.substr(separator + 1));
        f = f.substr(0, separator);
    }

    // The search starts one past the component's first byte, so a doubled separator stays
    // at the front of the next component ("a//b" gives "a" and "/b").
    std::uint64_t components = 0;
    std::size_t position = 0;
    while (position < f.size()) {
        std::size_t next = findSeparator(f, position + 1);
        if (next == std::string_view::npos) {
            next = f.size();
        }
        storeComponent(path, components++, f.substr(position, next - position));
        position = next + 1;
    }
    // Same elements and capacity as clearing the array first and appending: clearing to zero
    // elements never gives storage back, even with shrinking allowed.
    path.resize(components, false);
}

}  // namespace

std::string FilePath::ext(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string FilePath::baseExt(const std::string& name) {
    const std::size_t separator = findLastSeparator(name);
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

std::string FilePath::base(const std::string& name) {
    std::string_view view(name);
    const std::size_t separator = findLastSeparator(view);
    if (separator != std::string_view::npos) {
        view.remove_prefix(separator + 1);
    }
    // The directories are already gone, so their dots don't count, and without a dot the npos
    // takes all of the rest: "a.b/c.tar.gz" gives "c.tar".
    const std::size_t dot = view.rfind('.');
    return std::string(view.substr(0, dot));
}

std::string FilePath::noExt(const std::string& name) {
    return name.substr(0, name.rfind('.'));
}

// The result keeps its final separator, so a name can be appended directly: "a/b/" gives "a/", "b"
// gives an empty string and "/" gives "/" again.
std::string FilePath::parent(const std::string& name) {
    const std::string_view view = withoutTrailingSlash(name);
    const std::size_t separator = findLastSeparator(view);
    return separator == std::string_view::npos ? std::string() : std::string(view.substr(0, separator + 1));
}

bool FilePath::isRoot(const std::string& name) {
    return name == "/";
}

std::string FilePath::removeTrailingSlash(const std::string& name) {
    return std::string(withoutTrailingSlash(name));
}

std::string FilePath::canonicalize(std::string name) {
    for (char& c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}

std::string FilePath::concat(const std::string& a, const std::string& b) {
    // An empty a adds no '/', which would turn a relative b into an absolute name, and after a ':'
    // none is added, so that "c:" and "x" give "c:x".
    if (a.empty() || a.back() == '/' || a.back() == ':' || a.back() == '\\') {
        return a + b;
    }
    std::string joined;
    joined.reserve(a.size() + 1 + b.size());
    joined.append(a).append(1, '/').append(b);
    return joined;
}

bool FilePath::containsWildcards(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool FilePath::matches(const std::string& path, const std::string& pattern, bool caseSensitive) {
    // With these flags a '*' does not match a '/', a leading period must be written out in the
    // pattern, and a backslash is an ordinary character: "*.txt" matches neither "a/b.txt" nor
    // ".txt".
    int flags = FNM_NOESCAPE | FNM_PATHNAME | FNM_PERIOD;
    if (!caseSensitive) {
        flags |= FNM_CASEFOLD;
    }
    return fnmatch(pattern.c_str(), path.c_str(), flags) == 0;
}

std::string FilePath::makeLegalFilename(const std::string& name, std::size_t maxLength) {
    std::string legal(name, 0, maxLength);
    for (char& c : legal) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' ||
                          c == ')' || c == '+' || c == '-' || c == '=';
        if (!keep) {
            c = '_';
        }
    }
    return legal;
}

// Copies path in one pass, putting in the value for "$(NAME)" or for "$NAME", which runs to the
// next separator or the end. The search goes on in path and not in the result, so a '$' inside a
// value is not expanded by this call. Failures throw a std::string, which a handler for
// std::exception does not catch.
std::string FilePath::expandEnvironmentVariables(const std::string& path) {
    std::size_t dollar = path.find('$');
    if (dollar == std::string::npos) {
        return path;
    }

    std::string result;
    result.reserve(path.size());
    std::size_t copied = 0;
    while (dollar != std::string::npos) {
        result.append(path, copied, dollar - copied);

        std::size_t nameStart = dollar + 1;
        std::size_t nameEnd;
        std::size_t resume;
        if (nameStart < path.size() && path[nameStart] == '(') {
            ++nameStart;
            nameEnd = path.find(')', nameStart);
            if (nameEnd == std::string::npos) {
                throw std::string("Missing close paren in environment variable in \"" + path + "\"");
            }
            resume = nameEnd + 1;
        } else {
            nameEnd = findSeparator(path, nameStart);
            if (nameEnd == std::string::npos) {
                nameEnd = path.size();
            }
            resume = nameEnd;
        }

        // No name follows the '$', as in "a$" or "$/b": the '$' stays as text.
        if (nameEnd == nameStart) {
            result.push_back('$');
        } else {
            const std::string variable = path.substr(nameStart, nameEnd - nameStart);
            const char* value = std::getenv(variable.c_str());
            if (value == nullptr) {
                throw std::string("LocalLightingEnvironment variable \"" + variable + "\" not defined for path \"" +
                                  path + "\"");
            }
            result.append(value);
        }

        copied = resume;
        dollar = path.find('$', copied);
    }
    result.append(path, copied, std::string::npos);
    return result;
}

void FilePath::parse(const std::string& name, std::string& root, Array<std::string>& path, std::string& base,
                     std::string& ext) {
    // The outputs are cleared before the name is read, so a name that is one of them (or an
    // element of path) is copied first.
    const std::less<const std::string*> before;
    // std::less orders pointers into unrelated objects, which the built-in comparison does not
    // promise.
    const bool aliased = &name == &root || &name == &base || &name == &ext ||
                         (path.size() > 0 && !before(&name, path.begin()) && before(&name, path.end()));
    if (aliased) {
        const std::string copy = name;
        parseInto(copy, root, path, base, ext);
        return;
    }
    parseInto(name, root, path, base, ext);
}

void parseFilename(const std::string& name, std::string& root, Array<std::string>& path, std::string& base,
                   std::string& ext) {
    FilePath::parse(name, root, path, base, ext);
}

std::string filenameExt(const std::string& name) {
    return FilePath::ext(name);
}

std::string filenameBase(const std::string& name) {
    std::string root;
    Array<std::string> path;
    std::string base;
    std::string ext;
    FilePath::parse(name, root, path, base, ext);
    return base;
}

std::string filenameBaseExt(const std::string& name) {
    const std::size_t separator = olderLastSeparator(name);
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

// A final separator is not trimmed first as in FilePath::parent: "a/b/" comes back unchanged.
std::string filenamePath(const std::string& name) {
    const std::size_t separator = olderLastSeparator(name);
    return separator == std::string::npos ? std::string() : name.substr(0, separator + 1);
}

bool filenameContainsWildcards(const std::string& name) {
    return FilePath::containsWildcards(name);
}

std::string pathConcat(const std::string& a, const std::string& b) {
    return FilePath::concat(a, b);
}

// Environment variables are not expanded here, and an empty name gives the working directory with
// a '/' behind it.
std::string resolveFilename(const std::string& name) {
    if (!name.empty() && isSeparator(name[0])) {
        return name;
    }
    char directory[1024];
    if (getcwd(directory, sizeof directory) == nullptr) {
        // No directory to join (unreadable, or longer than the buffer): a relative name is
        // still the best description of the file the caller has.
        return name;
    }
    return format("%s/%s", directory, name.c_str());
}

// 0 means a match; a nonzero result means no match or an error.
int cvbfnmatch(const char* pattern, const char* name, int flags) {
    return fnmatch(pattern, name, flags);
}

}  // namespace CVB
