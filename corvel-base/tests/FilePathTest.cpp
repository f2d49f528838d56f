/*
 * Runs tables of path names through FilePath and the free functions beside it, and compares the
 * results as exact strings. The name-splitting, joining, matching and renaming tests work on text
 * alone, with '/' and '\\' both counted as separators unless a test says otherwise. Where a free
 * function repeats a FilePath method, the same row checks both, so the two cannot drift apart
 * unnoticed. The last two groups depend on process state, namely environment variables and the
 * working directory, and use fixtures that set it up before the body runs.
 */
#include "CVB/FilePath.h"

#include "TestSupport/Environment.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using CVB::Array;
using CVB::FilePath;

namespace {

// Copies into a standard vector, which googletest can compare and print element by element.
std::vector<std::string> toVector(const Array<std::string>& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

}  // namespace

TEST(FilePath, ExtAndBaseOfNames) {
    struct Case {
        std::string name, ext, base, baseExt, noExt;
    };
    // A name without '.' has an empty ext and comes back whole from noExt, as "dir/" does. In
    // "abc." the ext is empty as well, yet noExt still drops the dot, and ".abc" is all extension
    // with an empty base.
    const std::vector<Case> cases = {
        {"abc", "", "abc", "abc", "abc"},
        {"abc.de", "de", "abc", "abc.de", "abc"},
        {"a.b.c.d", "d", "a.b.c", "a.b.c.d", "a.b.c"},
        {"abc.", "", "abc", "abc.", "abc"},
        {".abc", "abc", "", ".abc", ""},
        // The last '.' of the whole name counts for ext and noExt, but only baseExt for base.
        {"dir.d/file", "d/file", "file", "file", "dir"},
        {"dir/file.txt", "txt", "file", "file.txt", "dir/file"},
        {"c:\\dir\\f.txt", "txt", "f", "f.txt", "c:\\dir\\f"},
        {"dir/", "", "", "", "dir/"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::ext(c.name), c.ext) << c.name;
        EXPECT_EQ(CVB::filenameExt(c.name), c.ext) << c.name;
        EXPECT_EQ(FilePath::base(c.name), c.base) << c.name;
        EXPECT_EQ(FilePath::baseExt(c.name), c.baseExt) << c.name;
        EXPECT_EQ(FilePath::noExt(c.name), c.noExt) << c.name;
    }
}

TEST(FilePath, ParentAndTrailingSlash) {
    struct Case {
        std::string name, parent, withoutTrailingSlash;
    };
    // One trailing separator is dropped first, then parent keeps the text up to and including the
    // last one left: "/a/b/" becomes "/a/b" and then "/a/", while "a//" becomes "a/" and stays
    // there. "/" is kept as the root, but a lone backslash is not and gives an empty string.
    const std::vector<Case> cases = {
        {"/a/b/", "/a/", "/a/b"},
        {"/a/b", "/a/", "/a/b"},
        {"file", "", "file"},
        {"/", "/", "/"},
        {"a//", "a/", "a/"},
        {"a\\b\\", "a\\", "a\\b"},
        {"a\\b", "a\\", "a\\b"},
        {"\\", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::parent(c.name), c.parent) << c.name;
        EXPECT_EQ(FilePath::removeTrailingSlash(c.name), c.withoutTrailingSlash) << c.name;
    }
}

TEST(FilePath, SmallPredicatesAndRewrites) {
    EXPECT_TRUE(FilePath::isRoot("/"));
    for (const char* name : {"", "//", "\\", "/a", "C:\\"}) {
        EXPECT_FALSE(FilePath::isRoot(name)) << name;
    }
    // Backslashes turn into slashes one for one; the doubled separator in front and the trailing
    // one are kept.
    EXPECT_EQ(FilePath::canonicalize("\\\\server\\a/b\\"), "//server/a/b/");
    for (const char* name : {"*.txt", "a?c", "dir/*"}) {
        EXPECT_TRUE(FilePath::containsWildcards(name)) << name;
        EXPECT_TRUE(CVB::filenameContainsWildcards(name)) << name;
    }
    // Brackets do not count as wildcards here, so "[ab]" is taken as a plain name.
    for (const char* name : {"", "a.txt", "[ab]", "\\"}) {
        EXPECT_FALSE(FilePath::containsWildcards(name)) << name;
        EXPECT_FALSE(CVB::filenameContainsWildcards(name)) << name;
    }
}

TEST(FilePath, Concat) {
    struct Case {
        std::string a, b, joined;
    };
    // A '/' goes in between unless the first part is empty or ends in '/', '\\' or ':'. An empty
    // second part still gets it, so "a" gives "a/", and a separator at the start of the second
    // part is not merged, so "/" and "/x" give "//x".
    const std::vector<Case> cases = {
        {"C:", "x", "C:x"},   {"", "x", "x"},     {"a", "x", "a/x"}, {"a/", "x", "a/x"},
        {"a\\", "x", "a\\x"}, {"a", "", "a/"},    {"", "", ""},      {"/", "/x", "//x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::concat(c.a, c.b), c.joined) << c.a << " + " << c.b;
        EXPECT_EQ(CVB::pathConcat(c.a, c.b), c.joined) << c.a << " + " << c.b;
    }
}

TEST(FilePath, Parse) {
    struct Case {
        std::string name, root;
        std::vector<std::string> path;
        std::string base, ext;
    };
    // The root is taken off first, then the directories, and only the last component is split at
    // its last '.'. So "a.b/c" has an empty ext, unlike FilePath::ext, which looks at the whole
    // name. Doubled separators are not collapsed: in "a//b/c" the second slash stays with the next
    // directory as "/b". In "///x" the root takes two slashes and the third adds no directory.
    const std::vector<Case> cases = {
        {"", "", {}, "", ""},
        {"/usr/lib/x.so", "/", {"usr", "lib"}, "x", "so"},
        {"C:\\dir\\f.txt", "C:\\", {"dir"}, "f", "txt"},
        {"C:f", "C:", {}, "f", ""},
        {"C:", "C:", {}, "", ""},
        {"//server/share/f", "//", {"server", "share"}, "f", ""},
        {"\\\\server\\f.x", "\\\\", {"server"}, "f", "x"},
        {"/", "/", {}, "", ""},
        {"a/b", "", {"a"}, "b", ""},
        {"dir/", "", {"dir"}, "", ""},
        {"a//b/c", "", {"a", "/b"}, "c", ""},
        {"a.b/c", "", {"a.b"}, "c", ""},
        {"a/b.tar.gz", "", {"a"}, "b.tar", "gz"},
        {".abc", "", {}, "", "abc"},
        {"/a\\b/c.d", "/", {"a", "b"}, "c", "d"},
        {"///x", "//", {}, "x", ""},
        {"x", "", {}, "x", ""},
    };
    // Outputs carry over from case to case, so each parse starts with the leftovers of the
    // one before (more or fewer directories than it finds).
    std::string root = "old", base = "old", ext = "old";
    Array<std::string> path;
    path.append("old");
    for (const Case& c : cases) {
        FilePath::parse(c.name, root, path, base, ext);
        EXPECT_EQ(root, c.root) << c.name;
        EXPECT_EQ(toVector(path), c.path) << c.name;
        EXPECT_EQ(base, c.base) << c.name;
        EXPECT_EQ(ext, c.ext) << c.name;

        // Fresh outputs for the free function: its result must equal the one written over
        // leftovers above.
        std::string root2, base2, ext2;
        Array<std::string> path2;
        CVB::parseFilename(c.name, root2, path2, base2, ext2);
        // Joined with '|' so that one comparison covers three strings and a shift of text between
        // them still shows.
        EXPECT_EQ(root2 + "|" + base2 + "|" + ext2, root + "|" + base + "|" + ext) << c.name;
        EXPECT_EQ(toVector(path2), c.path) << c.name;
        EXPECT_EQ(CVB::filenameBase(c.name), c.base) << c.name;
    }
}

TEST(FilePath, ParseReadsTheNameBeforeClearingOutputsItAliases) {
    std::string root, ext;
    Array<std::string> path;
    std::string name = "/usr/lib/x.so";
    // The name is the input and also receives the base. Clearing the outputs first would leave
    // nothing to parse.
    FilePath::parse(name, root, path, name, ext);
    EXPECT_EQ(name, "x");
    EXPECT_EQ(root, "/");
    EXPECT_EQ(ext, "so");

    // Empties the array of "usr" and "lib", so that the appended name becomes path[0], an input
    // held in the very array that parse refills.
    path.fastClear();
    path.append("a/b/c.d");
    std::string base;
    FilePath::parse(path[0], root, path, base, ext);
    EXPECT_EQ(toVector(path), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(base, "c");
}

// The older functions see no separator in a name without '/', and so differ from FilePath.
TEST(FilePath, OlderSeparatorRuleDiffersFromFilePath) {
    struct Case {
        std::string name, olderBaseExt, olderPath, baseExt, parent;
    };
    // Once a '/' is present, the older functions count backslashes too: "a/b\\c" splits into
    // "a/b\\" and "c", while "a\\b" stays whole. For "dir/" filenamePath keeps "dir/", but parent
    // drops the trailing slash first and finds no separator left.
    const std::vector<Case> cases = {
        {"a\\b", "a\\b", "", "b", "a\\"},
        {"\\x", "\\x", "", "x", "\\"},
        {"a/b\\c", "c", "a/b\\", "c", "a/b\\"},
        {"a\\b/c", "c", "a\\b/", "c", "a\\b/"},
        {"/x", "x", "/", "x", "/"},
        {"dir/", "", "dir/", "", ""},
        {"x", "x", "", "x", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVB::filenameBaseExt(c.name), c.olderBaseExt) << c.name;
        EXPECT_EQ(CVB::filenamePath(c.name), c.olderPath) << c.name;
        EXPECT_EQ(FilePath::baseExt(c.name), c.baseExt) << c.name;
        EXPECT_EQ(FilePath::parent(c.name), c.parent) << c.name;
    }
    // filenameBase follows the parse, which does see backslashes.
    EXPECT_EQ(CVB::filenameBase("a\\b.c"), "b");
}

TEST(FilePath, Matches) {
    struct Case {
        std::string path, pattern;
        bool caseSensitive, matches;
    };
    // These are the results fnmatch gives with FNM_PATHNAME, FNM_PERIOD and FNM_NOESCAPE, plus
    // FNM_CASEFOLD where caseSensitive is false.
    const std::vector<Case> cases = {
        {"x.txt", "*.txt", true, true},
        {"dir/x.txt", "*.txt", true, false},  // '*' does not cross '/'
        {"dir/x.txt", "*/*.txt", true, true},
        {".hidden", "*", true, false},  // nor match a leading '.'
        {"dir/.hidden", "dir/*", true, false},
        {".hidden", ".*", true, true},
        {"X.TXT", "*.txt", true, false},
        {"X.TXT", "*.txt", false, true},
        {"a\\b", "a\\b", true, true},  // a backslash is an ordinary character
        {"ab", "a\\b", true, false},
        {"abc", "a?c", true, true},
        {"a/c", "a?c", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::matches(c.path, c.pattern, c.caseSensitive), c.matches)
            << c.path << " ~ " << c.pattern << " caseSensitive=" << c.caseSensitive;
    }
}

TEST(FilePath, CvbfnmatchPassesTheFlagsThrough) {
    struct Case {
        const char* pattern;
        const char* name;
        int flags;
        bool matches;
    };
    // Without FNM_NOESCAPE the pattern a\\* means a literal star, so it matches "a*" but not "ab".
    // With the flag the backslash stands for itself and the star is a wildcard again.
    const std::vector<Case> cases = {
        {"*", "a/b", 0, true},
        {"*", "a/b", FNM_PATHNAME, false},
        {"*", ".x", 0, true},
        {"*", ".x", FNM_PERIOD, false},
        {"A*", "abc", 0, false},
        {"A*", "abc", FNM_CASEFOLD, true},
        {"a\\*", "a*", 0, true},
        {"a\\*", "ab", 0, false},
        {"a\\*", "a\\b", FNM_NOESCAPE, true},
    };
    for (const Case& c : cases) {
        // As with fnmatch, 0 means a match, and the pattern comes before the name, the reverse of
        // FilePath::matches.
        EXPECT_EQ(CVB::cvbfnmatch(c.pattern, c.name, c.flags) == 0, c.matches)
            << c.pattern << " ~ " << c.name << " flags=" << c.flags;
    }
}

TEST(FilePath, MakeLegalFilename) {
    struct Case {
        std::string name;
        std::size_t maxLength;
        std::string legal;
    };
    // Replacement works byte by byte, so the two-byte character at the end of the fourth name
    // gives two underscores, and the backslash before it a third. A '.' is replaced as well, which
    // means an extension does not survive. The length limit cuts the result: "a_b_c_" at 4 is
    // "a_b_".
    const std::vector<Case> cases = {
        {"a b/c?", 4, "a_b_"},
        {"a b/c?", 100, "a_b_c_"},
        {"Az09()+-=", 100, "Az09()+-="},
        {"x.y:z\\\xC3\xA9", 100, "x_y_z___"},
        {"abc", 0, ""},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::makeLegalFilename(c.name, c.maxLength), c.legal) << c.name;
    }
}

class ExpandEnvironment : public ::testing::Test {
protected:
    // Returns the text of what the expansion throws, so that a test can compare the full message.
    static std::string thrownBy(const std::string& path) {
        return testsupport::thrownText([&] { FilePath::expandEnvironmentVariables(path); });
    }

private:
    const testsupport::ScopedEnv m_home{"CVB_TEST_HOME", "/home/u"};
    const testsupport::ScopedEnv m_tmp{"CVB_TEST_TMP", "/tmp"};
    const testsupport::ScopedEnv m_empty{"CVB_TEST_EMPTY", ""};
    // Holds a reference to another variable, to show whether a value is scanned again after it was
    // inserted.
    const testsupport::ScopedEnv m_dollar{"CVB_TEST_DOLLAR", "$CVB_TEST_HOME"};
    // Kept undefined, whatever the surrounding environment holds, for the cases that must throw.
    const testsupport::ScopedEnv m_unset{"CVB_TEST_UNSET", std::nullopt};
};

TEST_F(ExpandEnvironment, ReplacesDefinedVariables) {
    struct Case {
        std::string path, expanded;
    };
    // Without parentheses a name runs to the next '/' or '\\' or to the end. A '$' with no name
    // after it stays as it is, while "$()" loses its parentheses and leaves "$". Values go in
    // unchanged, so "a/" followed by "/home/u" keeps both slashes.
    const std::vector<Case> cases = {
        {"no/variables", "no/variables"},
        {"$CVB_TEST_HOME/x", "/home/u/x"},
        {"$(CVB_TEST_TMP)file", "/tmpfile"},
        {"a/$CVB_TEST_HOME\\b", "a//home/u\\b"},
        {"$CVB_TEST_HOME", "/home/u"},
        {"$(CVB_TEST_HOME)$(CVB_TEST_TMP)", "/home/u/tmp"},
        {"x$CVB_TEST_EMPTY/y", "x/y"},
        {"$CVB_TEST_DOLLAR/z", "$CVB_TEST_HOME/z"},  // values are not expanded again
        {"a$", "a$"},
        {"$/x", "$/x"},
        {"$\\x", "$\\x"},
        {"$()x", "$x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilePath::expandEnvironmentVariables(c.path), c.expanded) << c.path;
    }
}

TEST_F(ExpandEnvironment, ThrowsTheTwoMessages) {
    EXPECT_EQ(thrownBy("a/$(CVB_TEST_HOME/b"),
              "Missing close paren in environment variable in \"a/$(CVB_TEST_HOME/b\"");
    EXPECT_EQ(thrownBy("$("), "Missing close paren in environment variable in \"$(\"");
    EXPECT_EQ(thrownBy("$CVB_TEST_UNSET/x"),
              "LocalLightingEnvironment variable \"CVB_TEST_UNSET\" not defined for path \"$CVB_TEST_UNSET/x\"");
    // The first variable is defined and the second is not; the message still quotes the path as
    // passed in, not a half-expanded one.
    EXPECT_EQ(thrownBy("$CVB_TEST_HOME/$(CVB_TEST_UNSET)"),
              "LocalLightingEnvironment variable \"CVB_TEST_UNSET\" not defined for path "
              "\"$CVB_TEST_HOME/$(CVB_TEST_UNSET)\"");
    // The name runs to the next separator only, so a '.' belongs to it.
    EXPECT_EQ(thrownBy("$CVB_TEST_HOME.x"),
              "LocalLightingEnvironment variable \"CVB_TEST_HOME.x\" not defined for path \"$CVB_TEST_HOME.x\"");
}

// Restores the working directory the test changes.
class ResolveFilename : public ::testing::Test {
protected:
    const testsupport::ScratchFolder scratch{"cvb-resolve"};

private:
    // Declared after the scratch folder and therefore destroyed before it, so the process has left
    // the folder by the time that is removed.
    const testsupport::ScopedWorkingDirectory m_original;
};

TEST_F(ResolveFilename, JoinsRelativeNamesToTheWorkingDirectory) {
    const std::filesystem::path& directory = scratch.path();
    std::filesystem::current_path(directory);
    EXPECT_EQ(CVB::resolveFilename("a/b.txt"), directory.string() + "/a/b.txt");
    // An empty name is still joined, which leaves the directory with a trailing slash.
    EXPECT_EQ(CVB::resolveFilename(""), directory.string() + "/");
    EXPECT_EQ(CVB::resolveFilename("/abs/x"), "/abs/x");
    // A leading backslash marks a name as absolute too, and it is returned without rewriting.
    EXPECT_EQ(CVB::resolveFilename("\\abs\\x"), "\\abs\\x");
}

TEST_F(ResolveFilename, KeepsTheNameWhenTheWorkingDirectoryCannotBeRead) {
    // A removed working directory cannot be read at all.
    const std::filesystem::path gone = scratch.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    // The process may stay in a directory that has been removed, but its path can then no longer
    // be looked up. The steps below still work because they use absolute paths.
    std::filesystem::remove(gone);
    EXPECT_EQ(CVB::resolveFilename("a/b.txt"), "a/b.txt");

    // One longer than 1024 bytes does not fit the buffer.
    std::filesystem::path deep = scratch.path();
    // Each pass adds 101 characters, a separator and 100 letters. The loop therefore stops above
    // 1100, clear of the 1024-byte buffer, while each single component stays short enough for a
    // file system to accept.
    while (deep.string().size() <= 1100) {
        deep /= std::string(100, 'd');
    }
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    EXPECT_EQ(CVB::resolveFilename("a/b.txt"), "a/b.txt");
}
