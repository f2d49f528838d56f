/*
 * Exercises FileSystem on real folders and on zip archives, which paths can enter as if they were
 * folders. The tests build their files under a scratch root, put questions through the static
 * functions, and reach the instance methods through withInstance, which holds the shared mutex.
 * Much of the behaviour turns on cached directory listings: they answer until they expire, until a
 * query refuses to trust them, or until FileSystem itself changes something there. Changing files
 * directly, without FileSystem, is how the tests tell a cached answer from a fresh one.
 * FileSystem::cleanup drops the cached state and closes archives kept open.
 */
#include "CVB/FileSystem.h"

#include "ArchiveCache.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using CVB::FileSystem;

namespace {

using cvbtest::file;
using cvbtest::Member;
using cvbtest::folder;
using cvbtest::makeZip;
using cvbtest::openDescriptors;
using cvbtest::sorted;
using testsupport::writeFile;

// Runs the callable on the shared instance while holding its mutex. The plain auto return type
// copies the result, so a reference to a cached Dir cannot leave the lock this way; callers
// inspect such references inside the lambda.
template <class F>
auto withInstance(F f) {
    std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
    return f(FileSystem::instance());
}

using FileSystemTest = cvbtest::ScratchTest;

TEST_F(FileSystemTest, ArchiveMembersExistWithOrWithoutFolderMembers) {
    struct Case {
        const char* label;
        std::vector<Member> members;
        bool folderExists;
    };
    // The same three files with and without entries for their folders, since a zip archive may
    // leave folder entries out.
    const std::vector<Case> cases = {
        {"with folders",
         {folder("docs"), folder("docs/sub"), file("docs/a.txt", "alpha"), file("docs/sub/deep.txt", "deep"),
          file("top.txt", "t")},
         true},
        {"files only", {file("docs/a.txt", "alpha"), file("docs/sub/deep.txt", "deep"), file("top.txt", "t")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::create_directories(at("base"));
        const std::string archive = at("base/data.dkb");
        makeZip(archive, c.members);
        // Both cases write to the same archive path, so listings and open archives from the case
        // before must go first.
        FileSystem::cleanup();

        EXPECT_TRUE(FileSystem::exists("/"));
        EXPECT_TRUE(FileSystem::exists(archive + "/docs/a.txt"));
        EXPECT_TRUE(FileSystem::exists(archive + "/top.txt"));
        EXPECT_TRUE(FileSystem::exists(archive + "/docs/sub/deep.txt"));
        // The second argument says whether a cached listing may be trusted, the third whether case
        // matters.
        EXPECT_TRUE(FileSystem::exists(archive + "/docs/A.TXT", true, false));
        EXPECT_FALSE(FileSystem::exists(archive + "/docs/A.TXT", true, true));
        EXPECT_FALSE(FileSystem::exists(archive + "/docs/missing.txt"));
        EXPECT_FALSE(FileSystem::exists(archive + "/nowhere/a.txt"));
        // A folder exists by itself only if it has its own member, although the files below it are
        // found either way.
        EXPECT_EQ(FileSystem::exists(archive + "/docs"), c.folderExists);

        // The archive itself lies on disk, not inside an archive; only paths that go on past it
        // count.
        EXPECT_FALSE(FileSystem::inZipfile(archive));
        std::string found;
        EXPECT_TRUE(FileSystem::inZipfile(archive + "/docs/a.txt", found));
        EXPECT_EQ(found, archive);
        // Backslashes work as separators too, and the archive's path comes back in the same form
        // as before.
        EXPECT_TRUE(FileSystem::inZipfile(archive + "\\docs\\a.txt", found));
        EXPECT_EQ(found, archive);

        // Directly below the archive there is no folder in between, so the size is right in both
        // cases.
        EXPECT_EQ(FileSystem::size(archive + "/top.txt"), 1);
        // Sizes go through zipfileExists, which stops at the first candidate that exists:
        // with a folder member that is "data.dkb/docs", which is no archive.
        EXPECT_EQ(FileSystem::size(archive + "/docs/a.txt"), c.folderExists ? -1 : 5);
        EXPECT_EQ(FileSystem::size(archive + "/docs/sub/deep.txt"), c.folderExists ? -1 : 4);
        EXPECT_EQ(FileSystem::size(archive + "/docs/missing.txt"), -1);
        // Asked about the archive itself, size gives its length on disk, and -1 stands for a size
        // that could not be found.
        EXPECT_EQ(FileSystem::size(archive), static_cast<std::int64_t>(fs::file_size(archive)));
        // False even where exists() finds the folder: a folder inside an archive is not reported
        // as a directory.
        EXPECT_FALSE(FileSystem::isDirectory(archive + "/docs"));
    }
}

TEST_F(FileSystemTest, ArchiveListingsNameTheirChildren) {
    const std::string plain = at("plain.dkb");
    makeZip(plain, {file("docs/a.txt", "a"), file("docs/sub/deep.txt", "d"), file("top.txt", "t")});
    const std::string folders = at("folders.dkb");
    makeZip(folders, {folder("docs"), file("docs/a.txt", "a"), folder("docs/sub"), file("docs/sub/deep.txt", "d"),
                      folder("empty")});

    withInstance([&](FileSystem& fsys) {
        // Without folder members the root lists nested files with their inner paths.
        const FileSystem::Dir& root = fsys.getContents(plain, false);
        EXPECT_TRUE(root.exists);
        EXPECT_TRUE(root.isArchive);
        EXPECT_FALSE(root.insideArchive);
        std::vector<std::pair<std::string, int>> entries;
        // Copied into pairs so that they can be sorted, because the test does not rely on the
        // order of entries.
        for (const FileSystem::Entry& e : root.entries) {
            entries.emplace_back(e.name, e.type);
        }
        std::sort(entries.begin(), entries.end());
        const std::vector<std::pair<std::string, int>> expected = {{"docs/a.txt", FileSystem::ENTRY_FILE},
                                                                   {"docs/sub/deep.txt", FileSystem::ENTRY_FILE},
                                                                   {"top.txt", FileSystem::ENTRY_FILE}};
        EXPECT_EQ(entries, expected);

        // The trailing slash must not change which folder is looked up.
        const FileSystem::Dir& docs = fsys.getContents(folders + "/docs/", false);
        EXPECT_TRUE(docs.exists);
        EXPECT_TRUE(docs.insideArchive);
        EXPECT_FALSE(docs.isArchive);
        EXPECT_TRUE(docs.contains("sub", true));
        EXPECT_TRUE(docs.contains("a.txt", true));
        // The folder's own member "docs/" has nothing left after the folder's path and must not
        // turn into an entry without a name.
        EXPECT_FALSE(docs.contains("", true));

        // An empty folder member makes the folder exist with nothing in it.
        const FileSystem::Dir& empty = fsys.getContents(folders + "/empty", false);
        EXPECT_TRUE(empty.exists);
        EXPECT_EQ(empty.entries.size(), 0u);
        return 0;
    });

    // The folder's own member must not surface as an empty name ("*" matches "").
    CVB::Array<std::string> names;
    FileSystem::list(folders + "/docs/*", names);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"a.txt", "sub"}));
}

TEST_F(FileSystemTest, AnInnerPathIsNotAPrefixOfALongerName) {
    const std::string archive = at("data.dkb");
    // "doc" begins all three names but is no folder. Comparing mere prefixes would split
    // "docs/a.txt" into "doc" and "s/a.txt", and "doc.txt" into "doc" and ".txt", which the first
    // two checks below ask for.
    makeZip(archive, {file("docs/a.txt", "a"), file("doc.txt", "x"), folder("documents")});

    EXPECT_FALSE(FileSystem::exists(archive + "/doc/.txt"));
    EXPECT_FALSE(FileSystem::exists(archive + "/doc/s/a.txt"));
    EXPECT_FALSE(FileSystem::exists(archive + "/doc/*"));
    EXPECT_TRUE(FileSystem::exists(archive + "/docs/a.txt"));
    withInstance([&](FileSystem& fsys) {
        const FileSystem::Dir& doc = fsys.getContents(archive + "/doc", false);
        EXPECT_FALSE(doc.exists);
        EXPECT_EQ(doc.entries.size(), 0u);
        // The same rule for a folder member: part of its name does not exist, the whole name does.
        EXPECT_FALSE(fsys.getContents(archive + "/docum", false).exists);
        EXPECT_TRUE(fsys.getContents(archive + "/documents", false).exists);
        return 0;
    });
    CVB::Array<std::string> names;
    FileSystem::list(archive + "/doc/*", names);
    EXPECT_EQ(names.size(), 0u);
}

TEST_F(FileSystemTest, MemberNamesDifferingOnlyInCase) {
    const std::string archive = at("case.dkb");
    // Both members must survive in the listing, so entries cannot be merged by ignoring case.
    makeZip(archive, {file("Readme.txt", "one"), file("README.TXT", "three")});

    EXPECT_TRUE(FileSystem::exists(archive + "/Readme.txt", true, true));
    EXPECT_TRUE(FileSystem::exists(archive + "/README.TXT", true, true));
    // Spelled like neither member, so it is found only when case is ignored.
    EXPECT_FALSE(FileSystem::exists(archive + "/readme.txt", true, true));
    EXPECT_TRUE(FileSystem::exists(archive + "/readme.txt", true, false));

    CVB::Array<std::string> names;
    FileSystem::list(archive + "/*", names);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"README.TXT", "Readme.txt"}));
}

TEST_F(FileSystemTest, CachedListingIsTrustedUntilItExpires) {
    const std::string archive = at("data.dkb");
    makeZip(archive, {file("a.txt", "a"), file("b.txt", "b")});
    // Fills the cache with a listing that holds both files.
    ASSERT_TRUE(FileSystem::exists(archive + "/b.txt"));

    // Rewritten behind the file system's back: only a rebuilt listing sees the change.
    makeZip(archive, {file("a.txt", "a")});
    EXPECT_TRUE(FileSystem::exists(archive + "/b.txt", true));
    // Refusing the cache rebuilds the listing, and that newer one, with a.txt alone, is what later
    // queries start from.
    EXPECT_FALSE(FileSystem::exists(archive + "/b.txt", false));

    withInstance([](FileSystem& fsys) {
        // Short enough to wait out below. The listing already cached must follow the new lifetime
        // as well.
        fsys._setCacheLifetime(0.2f);
        return 0;
    });
    EXPECT_FLOAT_EQ(FileSystem::cacheLifetime(), 0.2f);
    makeZip(archive, {file("a.txt", "a"), file("c.txt", "c")});
    // Still answered from the listing made before c.txt was added, provided less than 0.2 seconds
    // have passed since then.
    EXPECT_FALSE(FileSystem::exists(archive + "/c.txt", true));
    // 350 ms against a lifetime of 200 ms leaves a margin, so the next query has to rebuild.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_TRUE(FileSystem::exists(archive + "/c.txt", true));

    FileSystem::cleanup();
    // Cleanup also resets the lifetime, so the short one does not reach later tests.
    EXPECT_FLOAT_EQ(FileSystem::cacheLifetime(), 10.0f);
}

TEST_F(FileSystemTest, WritingDropsListingsAtAndBelowTheDirectory) {
    fs::create_directories(at("dir/sub"));
    fs::create_directories(at("other"));
    CVB::Array<std::string> names;
    // These three calls cache empty listings for the folder, its subfolder and a sibling.
    FileSystem::getFiles(at("dir/*"), names);
    FileSystem::getFiles(at("dir/sub/*"), names);
    FileSystem::getFiles(at("other/*"), names);
    ASSERT_EQ(names.size(), 0u);

    // Written without FileSystem, so each hidden.bin stays out of sight until the listing of its
    // own folder is dropped. That shows afterwards which listings a call has dropped.
    for (const char* rel : {"dir/hidden.bin", "dir/sub/hidden.bin", "other/hidden.bin"}) {
        writeFile(at(rel), "x");
    }
    FILE* reading = FileSystem::fopen(at("dir/hidden.bin"), "rb");
    ASSERT_NE(reading, nullptr);
    {
        std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
        fclose(reading);
    }
    // getFiles appends to the array, so it is emptied before each new question.
    names.clear();
    FileSystem::getFiles(at("dir/*"), names);
    EXPECT_EQ(names.size(), 0u) << "reading must leave the listing alone";

    // Opening for writing drops the listings of dir and of dir/sub below it, which brings both
    // hidden files into view.
    FILE* writing = FileSystem::fopen(at("dir/x.bin"), "wb");
    ASSERT_NE(writing, nullptr);
    {
        std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
        fclose(writing);
    }
    names.clear();
    FileSystem::getFiles(at("dir/*"), names);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"hidden.bin", "x.bin"}));
    names.clear();
    FileSystem::getFiles(at("dir/sub/*"), names);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"hidden.bin"}));
    names.clear();
    FileSystem::getFiles(at("other/*"), names);
    EXPECT_EQ(names.size(), 0u) << "a sibling's listing stays cached";

    // Files opened for reading and for writing are both recorded.
    const CVB::Set<std::string> used = FileSystem::usedFiles();
    EXPECT_TRUE(used.contains(at("dir/x.bin")));
    EXPECT_TRUE(used.contains(at("dir/hidden.bin")));
}

TEST_F(FileSystemTest, ZipfileExistsFindsTheArchiveAndMember) {
    fs::create_directories(at("base"));
    makeZip(at("base/data.dkb"), {file("docs/a.txt", "alpha")});
    makeZip(at("base/folders.dkb"), {folder("docs"), file("docs/a.txt", "alpha")});
    writeFile(at("base/plain.txt"), "plain");

    struct Case {
        std::string name;
        bool found;
        std::string member;
    };
    const std::string archive = at("base/data.dkb");
    // "." and ".." are worked out before the archive is searched, even when ".." comes ahead of
    // the archive's name. Case is ignored, and the member comes back as the caller spelled it:
    // "docs/A.TXT", although the archive stores "docs/a.txt".
    const std::vector<Case> cases = {
        {archive + "/docs/a.txt", true, "docs/a.txt"},
        {archive + "/docs/../docs/a.txt", true, "docs/a.txt"},
        {archive + "/./docs/./a.txt", true, "docs/a.txt"},
        {at("base/sub/../data.dkb/docs/a.txt"), true, "docs/a.txt"},
        {archive + "/docs/A.TXT", true, "docs/A.TXT"},
        {archive + "/docs/missing.txt", false, ""},
        {at("base/plain.txt"), false, ""},
        {at("base/nothing/here.txt"), false, ""},
        // The folder member makes "folders.dkb/docs" exist, and it is no archive.
        {at("base/folders.dkb/docs/a.txt"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outArchive;
        std::string outMember;
        EXPECT_EQ(CVB::zipfileExists(c.name, outArchive, outMember), c.found);
        EXPECT_EQ(CVB::zipfileExists(c.name), c.found);
        // The outputs are checked only after a hit; what they hold after a failure is left open.
        if (c.found) {
            EXPECT_EQ(outArchive, archive);
            EXPECT_EQ(outMember, c.member);
        }
    }
}

TEST_F(FileSystemTest, ArchiveQueriesCloseWhatTheyOpen) {
    const std::string archive = at("data.dkb");
    makeZip(archive, {file("docs/a.txt", "alpha")});
    // Begins with the four bytes that mark an archive, so it passes that test and fails later,
    // when it is opened. That path must give its descriptor back too.
    writeFile(at("broken.dkb"), std::string("PK\x03\x04", 4) + "not a real archive");

    // Archives stay open for reuse, never more than the cache holds, and cleanup closes them.
    const int before = openDescriptors();
    // One descriptor lost per round would add up over 300 rounds, while archives kept for reuse
    // stay within the cache's capacity.
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(CVB::zipfileExists(archive + "/docs/a.txt"));
        ASSERT_EQ(FileSystem::size(archive + "/docs/a.txt"), 5);
        ASSERT_FALSE(CVB::zipfileExists(at("broken.dkb/a.txt")));
        ASSERT_EQ(FileSystem::size(at("broken.dkb/a.txt")), -1);
        // Does not trust the cache, so the broken archive is looked at again in each round.
        ASSERT_FALSE(FileSystem::exists(at("broken.dkb/a.txt"), false));
        ASSERT_LE(openDescriptors(), before + CVB::ArchiveCache::CAPACITY);
    }
    FileSystem::cleanup();
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileSystemTest, ArchivesAreRecognisedByTheirFirstFourBytes) {
    makeZip(at("real.dkb"), {file("a.txt", "a")});
    fs::create_directories(at("folder.dkb"));
    writeFile(at("folder.dkb/a.txt"), "a");
    writeFile(at("short.zip"), std::string("PK\x03", 3));
    // Four bytes are enough and the extension plays no part: this counts as an archive, while
    // text.zip does not, and short.zip ends one byte too soon.
    writeFile(at("header.bin"), std::string("PK\x03\x04", 4));
    writeFile(at("text.zip"), "plain text");
    writeFile(at("empty.zip"), "");

    struct Case {
        const char* name;
        bool zip;
    };
    for (const Case& c : {Case{"real.dkb", true}, Case{"header.bin", true}, Case{"folder.dkb", false},
                          Case{"folder.dkb/", false}, Case{"short.zip", false}, Case{"text.zip", false},
                          Case{"empty.zip", false}, Case{"missing.zip", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileSystem::isZipfile(at(c.name)), c.zip);
    }
    // A folder with an archive-like name is passed over on the way in.
    EXPECT_FALSE(FileSystem::inZipfile(at("folder.dkb/a.txt")));
    EXPECT_TRUE(FileSystem::exists(at("folder.dkb/a.txt")));
    EXPECT_TRUE(FileSystem::isDirectory(at("folder.dkb/")));
}

TEST_F(FileSystemTest, CreateDirectoryMakesTheWholeChain) {
    fs::create_directories(at("a"));
    // Leaves out files and asks for directories, which are the first and second settings.
    FileSystem::ListSettings directoriesOnly(false, true);
    CVB::Array<std::string> names;
    // Caches the listing of "a" while it is still empty; creating the chain below must drop it.
    FileSystem::list(at("a/*"), names, directoriesOnly);
    ASSERT_EQ(names.size(), 0u);

    FileSystem::createDirectory(at("a/b/c"));
    EXPECT_TRUE(FileSystem::isDirectory(at("a/b")));
    EXPECT_TRUE(FileSystem::isDirectory(at("a/b/c")));
    // Listings above the deepest new folder must not keep hiding the folders just made.
    FileSystem::list(at("a/*"), names, directoriesOnly);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"b"}));

    // Relative names resolve against the working directory.
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    EXPECT_EQ(FileSystem::currentDirectory(), m_root);
    FileSystem::createDirectory("rel/x/");
    // An empty name must be accepted without an error.
    FileSystem::createDirectory("");
    // Looked up while still in the scratch root, but checked after the process has gone back.
    const bool made = fs::is_directory(at("rel/x"));
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(made);

    // Creating a chain that already exists is no error and leaves it in place.
    FileSystem::createDirectory(at("a/b/c"));
    EXPECT_TRUE(FileSystem::isDirectory(at("a/b/c/")));
}

TEST_F(FileSystemTest, ListingAndWildcardsOnDiskAndInArchives) {
    fs::create_directories(at("dir/sub"));
    // The name starting with '.' appears in no expected result below, because a leading '.' is not
    // matched by '*'.
    for (const char* rel : {"dir/a.txt", "dir/b.TXT", "dir/c.bin", "dir/sub/d.txt", "dir/.hidden.txt"}) {
        writeFile(at(rel), "x");
    }
    // Lies inside the folder being listed, so the recursive case below also shows that a search
    // started on disk does not descend into archives.
    makeZip(at("dir/pack.dkb"), {folder("docs"), file("docs/e.txt", "e"), file("docs/f.bin", "f"),
                                 folder("docs/inner"), file("docs/inner/g.txt", "g")});

    CVB::Array<std::string> names;
    // The last argument asks for names with their parent path. Case is ignored, so "*.txt" finds
    // b.TXT as well.
    FileSystem::getFiles(at("dir/*.txt"), names, true);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{at("dir/a.txt"), at("dir/b.TXT")}));
    names.clear();
    FileSystem::getFiles(at("dir/*.txt"), names, false);
    EXPECT_EQ(sorted(names), (std::vector<std::string>{"a.txt", "b.TXT"}));

    struct Case {
        const char* label;
        std::string pattern;
        FileSystem::ListSettings settings;
        std::vector<std::string> expected;
    };
    // The settings stand for files, directories and case, in that order; the last two turn on
    // recursion and parent paths. With "?.*" one character must come before the dot, so neither
    // "sub" nor "pack.dkb" matches. Recursion that starts inside the archive does reach its inner
    // folders.
    const std::vector<Case> cases = {
        {"directories only", at("dir/*"), FileSystem::ListSettings(false, true), {"sub"}},
        {"files and directories", at("dir/?.*"), FileSystem::ListSettings(true, true), {"a.txt", "b.TXT", "c.bin"}},
        {"case matters", at("dir/*.txt"), FileSystem::ListSettings(true, false, true), {"a.txt"}},
        {"recursive with parents",
         at("dir/*.txt"),
         FileSystem::ListSettings(true, false, false, true, true),
         {at("dir/a.txt"), at("dir/b.TXT"), at("dir/sub/d.txt")}},
        {"inside an archive", at("dir/pack.dkb/docs/*.txt"), FileSystem::ListSettings(true, false), {"e.txt"}},
        {"archive folders", at("dir/pack.dkb/docs/*"), FileSystem::ListSettings(false, true), {"inner"}},
        {"recursive into an archive",
         at("dir/pack.dkb/*.txt"),
         FileSystem::ListSettings(true, false, true, true, true),
         {at("dir/pack.dkb/docs/e.txt"), at("dir/pack.dkb/docs/inner/g.txt")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CVB::Array<std::string> out;
        // A marker that list must leave in front, which shows that it appends rather than
        // replaces.
        out.append("kept");
        FileSystem::list(c.pattern, out, c.settings);
        // Needed before out[0] is read, which would be out of range in an empty array.
        ASSERT_GE(out.size(), 1u);
        EXPECT_EQ(out[0], "kept");
        out.remove(out.begin());
        EXPECT_EQ(sorted(out), c.expected);
    }

    struct Probe {
        std::string name;
        bool caseSensitive;
        bool expected;
    };
    // With a wildcard, exists is true if at least one entry matches. "B.*" finds b.TXT only when
    // case is ignored, and a folder that does not exist gives false instead of an error.
    for (const Probe& p : {Probe{at("dir/*.bin"), true, true}, Probe{at("dir/*.zzz"), true, false},
                           Probe{at("dir/B.*"), true, false}, Probe{at("dir/B.*"), false, true},
                           Probe{at("dir/pack.dkb/docs/*.TXT"), true, false},
                           Probe{at("dir/pack.dkb/docs/*.TXT"), false, true},
                           Probe{at("dir/pack.dkb/docs/inner/g?txt"), true, true},
                           Probe{at("missing/*"), false, false}}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(FileSystem::exists(p.name, true, p.caseSensitive), p.expected);
    }
}

TEST_F(FileSystemTest, RemovingAnArchiveMemberIsRefused) {
    const std::string archive = at("data.dkb");
    makeZip(archive, {file("a.txt", "a")});
    writeFile(at("loose.txt"), "x");
    CVB::Array<std::string> names;
    // Caches the parent's listing with loose.txt in it, for the check after the removal.
    FileSystem::getFiles(at("*.txt"), names);
    ASSERT_EQ(sorted(names), (std::vector<std::string>{"loose.txt"}));

    {
        // Records the failure reports, so the two refused calls below go on and return false
        // instead of ending the process.
        const testsupport::FailureRecorder recorder;
        EXPECT_FALSE(withInstance([&](FileSystem& fsys) { return fsys._removeFile(archive + "/a.txt"); }));
        // A trailing slash alone already counts as being inside the archive, so the archive cannot
        // be removed by this spelling.
        EXPECT_FALSE(withInstance([&](FileSystem& fsys) { return fsys._removeFile(archive + "/"); }));
        // The line number belongs to the place in the library that reports the failure, so moving
        // that check means changing it here.
        const testsupport::FailureReport expected{"! inZipfile(path)",
                                                  "Cannot invoke removeFile() on files inside zipfiles.",
                                                  "CVB/source/FileSystem", 618, true};
        EXPECT_EQ(recorder.reports(), (std::vector<testsupport::FailureReport>{expected, expected}));
    }
    EXPECT_TRUE(fs::exists(archive));

    EXPECT_TRUE(withInstance([&](FileSystem& fsys) { return fsys._removeFile(at("loose.txt")); }));
    EXPECT_FALSE(fs::exists(at("loose.txt")));
    names.clear();
    FileSystem::getFiles(at("*.txt"), names);
    EXPECT_EQ(names.size(), 0u) << "the parent's listing is dropped";
}

TEST_F(FileSystemTest, NamesResolveWithEnvironmentVariables) {
    ASSERT_EQ(setenv("CVB_FSTEST_ROOT", m_root.c_str(), 1), 0);
    writeFile(at("a.txt"), "abc");
    EXPECT_EQ(FileSystem::resolve("x/y", "/base"), "/base/x/y");
    // An absolute name, with either kind of leading separator, ignores the base directory.
    EXPECT_EQ(FileSystem::resolve("/abs/y", "/base"), "/abs/y");
    EXPECT_EQ(FileSystem::resolve("\\abs", "/base"), "\\abs");
    // Variables in the base directory are expanded too, not just those in the name.
    EXPECT_EQ(FileSystem::resolve("a.txt", "$(CVB_FSTEST_ROOT)"), at("a.txt"));
    EXPECT_TRUE(FileSystem::exists("$(CVB_FSTEST_ROOT)/a.txt"));
    EXPECT_EQ(FileSystem::size("$CVB_FSTEST_ROOT/a.txt"), 3);
    EXPECT_EQ(FileSystem::size("$CVB_FSTEST_ROOT/none.txt"), -1);
    // The error is thrown as a std::string, so a handler for std::exception would not catch it.
    EXPECT_THROW(FileSystem::exists("$(CVB_FSTEST_UNDEFINED_VARIABLE)/a.txt"), std::string);
    unsetenv("CVB_FSTEST_ROOT");
}

TEST_F(FileSystemTest, NewerCopyAndMove) {
    writeFile(at("old.txt"), "old");
    writeFile(at("new.txt"), "new");
    // Fixed access and modification times, 1000 and 2000 seconds, make the order independent of
    // how fast the files were written and of the clock's resolution.
    const timeval oldTimes[2] = {{1000, 0}, {1000, 0}};
    const timeval newTimes[2] = {{2000, 0}, {2000, 0}};
    ASSERT_EQ(utimes(at("old.txt").c_str(), oldTimes), 0);
    ASSERT_EQ(utimes(at("new.txt").c_str(), newTimes), 0);

    withInstance([&](FileSystem& fsys) {
        EXPECT_TRUE(fsys._isNewer(at("new.txt"), at("old.txt")));
        EXPECT_FALSE(fsys._isNewer(at("old.txt"), at("new.txt")));
        // Equal times do not count as newer.
        EXPECT_FALSE(fsys._isNewer(at("new.txt"), at("new.txt")));
        // An existing file is newer than one that does not exist, and in the opposite order the
        // answer is false.
        EXPECT_TRUE(fsys._isNewer(at("old.txt"), at("missing.txt")));
        EXPECT_FALSE(fsys._isNewer(at("missing.txt"), at("old.txt")));

        EXPECT_TRUE(fsys._copyFile(at("old.txt"), at("copy.txt")));
        EXPECT_TRUE(fsys._moveFile(at("new.txt"), at("moved.txt")));
        return 0;
    });
    // The copy has the three bytes of "old", and the source stays; after the move the source is
    // gone.
    EXPECT_EQ(FileSystem::size(at("copy.txt")), 3);
    EXPECT_TRUE(fs::exists(at("old.txt")));
    EXPECT_TRUE(fs::exists(at("moved.txt")));
    EXPECT_FALSE(fs::exists(at("new.txt")));
}

TEST_F(FileSystemTest, ConcurrentQueriesAndWrites) {
    const std::string archive = at("data.dkb");
    makeZip(archive, {folder("docs"), file("docs/a.txt", "alpha"), file("b.txt", "b")});
    fs::create_directories(at("out"));
    writeFile(at("out/fixed.txt"), "f");
    withInstance([](FileSystem& fsys) {
        // Expiring constantly forces rebuilds to race with readers.
        fsys._setCacheLifetime(0.0f);
        return 0;
    });

    constexpr int THREADS = 4;
    constexpr int ROUNDS = 60;
    // The workers only count mismatches here, and the main thread makes the one check after they
    // have finished.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < ROUNDS; ++i) {
                // Even rounds accept a cached listing and odd rounds refuse it, so both ways of
                // looking up run side by side.
                if (!FileSystem::exists(archive + "/docs/a.txt", i % 2 == 0) ||
                    FileSystem::exists(archive + "/docs/none.txt")) {
                    ++wrong;
                }
                // The thread's number in the name keeps threads from writing the same file. Five
                // names per thread are used again and again, 12 times each over 60 rounds.
                const std::string name = at("out/t" + std::to_string(t) + "_" + std::to_string(i % 5) + ".bin");
                FILE* f = FileSystem::fopen(name, "wb");
                if (f == nullptr) {
                    ++wrong;
                } else {
                    fputs("data", f);
                    // Taken after the text is written, so the threads hold the mutex just for
                    // closing, until the end of this block.
                    std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
                    fclose(f);
                }
                CVB::Array<std::string> names;
                FileSystem::list(at("out/*.txt"), names);
                // Appends to the result of the line above: fixed.txt from disk and a.txt from the
                // archive. The .bin files that other threads are creating do not match "*.txt", so
                // the expected pair holds at any moment.
                FileSystem::list(archive + "/docs/*", names);
                if (sorted(names) != std::vector<std::string>{"a.txt", "fixed.txt"}) {
                    ++wrong;
                }
                if (!FileSystem::usedFiles().contains(name)) {
                    ++wrong;
                }
            }
        });
    }
    // Joining comes before the counter and the folder are read, so no worker is still writing by
    // then.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    CVB::Array<std::string> written;
    FileSystem::getFiles(at("out/*.bin"), written);
    // Four threads with five names each leave 20 files, however often each one was rewritten.
    EXPECT_EQ(written.size(), static_cast<std::uint64_t>(THREADS * 5));
}

}  // namespace
