// Whole-file reads and writes, directory creation, listings on disk and in archives, file
// tests and fresh numbered names.
#include "CVB/fileutils.h"

#include "CVB/FileNotFound.h"
#include "CVB/FileSystem.h"
#include "CVB/System.h"
#include "TestSupport/FileTestSupport.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using cvbtest::file;
using cvbtest::folder;
using cvbtest::makeZip;
using cvbtest::sorted;
using testsupport::readFile;
using testsupport::thrownText;
using testsupport::writeFile;

namespace {

using FileUtilsTest = cvbtest::ScratchTest;
using Names = std::vector<std::string>;

TEST_F(FileUtilsTest, ReadWholeFileFromDiskAndArchives) {
    // The explicit length of 4 puts the zero byte and the c into the file. The text read back
    // still ends before the first zero byte, so four bytes on disk come back as two characters.
    writeFile(at("text.txt"), std::string("ab\0c", 4));
    EXPECT_EQ(CVB::readWholeFile(at("text.txt")), "ab");

    std::filesystem::create_directories(at("base"));
    makeZip(at("base/data.dkb"), {file("docs/a.txt", "inside the archive"), file("empty.txt", "")});
    // The member's name is compared without regard to case.
    EXPECT_EQ(CVB::readWholeFile(at("base/data.dkb/docs/A.TXT")), "inside the archive");
    // An empty member is a successful read with nothing in it, unlike the missing and unreadable
    // paths below, which throw.
    EXPECT_EQ(CVB::readWholeFile(at("base/data.dkb/empty.txt")), "");
    const auto used = CVB::FileSystem::usedFiles();
    // The record of used files keeps the name as the caller spelled it, A.TXT, although the member
    // is stored as a.txt. Reading a member also records the archive that holds it.
    EXPECT_TRUE(used.contains(at("base/data.dkb/docs/A.TXT")));
    EXPECT_TRUE(used.contains(at("base/data.dkb")));

    EXPECT_EQ(thrownText([&] { CVB::readWholeFile(at("none.txt")); }), at("none.txt") + " not found");
    EXPECT_EQ(thrownText([&] { CVB::readWholeFile(at("base/data.dkb/docs/none.txt")); }),
              at("base/data.dkb/docs/none.txt") + " not found");
    // A folder exists and opens, but reading it fails: an error, never an empty text.
    std::filesystem::create_directory(at("folder"));
    EXPECT_EQ(thrownText([&] { CVB::readWholeFile(at("folder")); }), at("folder") + " could not be read");
}

TEST_F(FileUtilsTest, WriteWholeFileCreatesTheChainAndWritesEveryByte) {
    // The count is needed: without it the string would end at the first zero byte, as "zero". The
    // pieces add up to 4 + 1 + 5 + 1 + 4 = 15 bytes.
    const std::string contents("zero\0bytes\0kept", 15);
    CVB::writeWholeFile(at("out/sub/x.txt"), contents);
    // Read back with the test helper, because CVB::readWholeFile ends its text at the first zero
    // byte and could not show the rest.
    EXPECT_EQ(readFile(at("out/sub/x.txt")), contents);
    // Writing again replaces the old contents: five bytes over fifteen must leave no tail behind.
    CVB::writeWholeFile(at("out/sub/x.txt"), "short", false);
    EXPECT_EQ(readFile(at("out/sub/x.txt")), "short");

    // A full disk is an error, never a silent success.
    EXPECT_EQ(thrownText([] { CVB::writeWholeFile("/dev/full", std::string(1 << 16, 'x')); }),
              "/dev/full could not be written");
    // The first write above made "out" as a folder, so here the opening fails, not the writing,
    // and the message says so.
    EXPECT_EQ(thrownText([&] { CVB::writeWholeFile(at("out"), "x"); }), at("out") + " could not be opened for writing");
}

TEST_F(FileUtilsTest, FileLengthOnDiskAndInArchives) {
    writeFile(at("five.bin"), "12345");
    makeZip(at("pack.zip"), {file("Dir/Seven.bin", "1234567")});
    EXPECT_EQ(CVB::fileLength(at("five.bin")), 5);
    // The member is stored as Dir/Seven.bin, so lengths too are looked up without regard to case.
    EXPECT_EQ(CVB::fileLength(at("pack.zip/dir/seven.bin")), 7);
    // A missing member and a missing disk file both give -1, which cannot be mistaken for the
    // length of an empty file.
    EXPECT_EQ(CVB::fileLength(at("pack.zip/dir/none.bin")), -1);
    EXPECT_EQ(CVB::fileLength(at("none.bin")), -1);
}

TEST_F(FileUtilsTest, CreateDirectoryMakesEachMissingFolder) {
    CVB::createDirectory(at("a/b/c"));
    EXPECT_TRUE(CVB::isDirectory(at("a/b/c")));
    // The whole chain exists by now and the name ends in a slash; neither may raise an error. The
    // empty name on the next line must pass quietly as well.
    CVB::createDirectory(at("a/b/c/"));
    CVB::createDirectory("");

    // Relative names are created relative to the working folder.
    const std::string previous = std::filesystem::current_path().string();
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked. The check itself uses an absolute path and does not depend on it.
    ASSERT_EQ(chdir(m_root.c_str()), 0);
    CVB::createDirectory("rel/one");
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_TRUE(CVB::isDirectory(at("rel/one")));
}

TEST_F(FileUtilsTest, ListingsOnDiskAndInArchives) {
    std::filesystem::create_directories(at("dir/sub"));
    std::filesystem::create_directories(at("dir/other"));
    writeFile(at("dir/a.txt"), "a");
    writeFile(at("dir/b.txt"), "b");
    writeFile(at("dir/c.bin"), "c");
    // "Folder" appears both as an entry of its own and as a prefix of two files, yet must be
    // listed once. "Second" and "deep" have no entry and are known only from the names of the
    // files below them.
    makeZip(at("pack.zip"), {file("top.txt", "t"), file("Folder/deep/x.txt", "x"), file("Folder/y.txt", "y"),
                             folder("Folder/"), file("Second/z.txt", "z")});

    // One listing call: files chooses between getFiles and getDirs. The expected names must be in
    // sorted order, because the result is sorted before the comparison.
    struct Case {
        const char* label;
        std::string pattern;
        bool files;
        bool includePath;
        Names expected;
    };
    // An existing folder without a match yields its own path, while a missing folder yields
    // nothing, so a non-empty result does not by itself mean that something matched.
    const Case cases[] = {
        {"files by pattern", at("dir/*.txt"), true, false, {"a.txt", "b.txt"}},
        {"files with their path", at("dir/*.txt"), true, true, {at("dir/a.txt"), at("dir/b.txt")}},
        {"folders", at("dir/*"), false, false, {"other", "sub"}},
        {"no match leaves the directory part", at("dir/*.png"), true, false, {at("dir")}},
        {"missing folder adds nothing", at("nowhere/*.txt"), true, false, {}},
        {"archive root files", at("pack.zip/*"), true, false, {"top.txt"}},
        {"archive root folders, each once", at("pack.zip/*"), false, false, {"Folder", "Second"}},
        {"archive folder files", at("pack.zip/Folder/*"), true, false, {"y.txt"}},
        {"archive folder with path", at("pack.zip/Folder/*"), false, true, {at("pack.zip") + "/Folder/deep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CVB::Array<std::string> names;
        if (c.files) {
            CVB::getFiles(c.pattern, names, c.includePath);
        } else {
            CVB::getDirs(c.pattern, names, c.includePath);
        }
        EXPECT_EQ(sorted(names), c.expected);
    }

    // Disk listings append to what the caller holds.
    CVB::Array<std::string> names;
    names.append("kept");
    CVB::getFiles(at("dir/*.bin"), names);
    EXPECT_EQ(sorted(names), (Names{"c.bin", "kept"}));
}

TEST_F(FileUtilsTest, FileTests) {
    // ZIP files commonly begin with the four bytes P, K, 3, 4. This one stops after three, so
    // neither the two letters nor a short file may be enough to pass.
    writeFile(at("plain.txt"), "PK\x03");
    makeZip(at("pack.zip"), {file("a.txt", "a")});
    EXPECT_TRUE(CVB::isZipfile(at("pack.zip")));
    EXPECT_FALSE(CVB::isZipfile(at("plain.txt")));
    EXPECT_FALSE(CVB::isZipfile(at("none.zip")));
    EXPECT_TRUE(CVB::isDirectory(m_root));
    EXPECT_FALSE(CVB::isDirectory(at("plain.txt")));
    EXPECT_FALSE(CVB::isDirectory(at("none")));

    writeFile(at("old.txt"), "o");
    writeFile(at("new.txt"), "n");
    const struct timeval older[2] = {{1000000, 0}, {1000000, 0}};
    // Both files fall in second 1000000, this one 0.9 seconds later. The comparison goes by whole
    // seconds, so new.txt does not count as newer.
    const struct timeval sameSecond[2] = {{1000000, 900000}, {1000000, 900000}};
    ASSERT_EQ(utimes(at("old.txt").c_str(), older), 0);
    ASSERT_EQ(utimes(at("new.txt").c_str(), sameSecond), 0);
    EXPECT_FALSE(CVB::fileIsNewer(at("new.txt"), at("old.txt")));
    // plain.txt keeps the time at which it was just written, far later than second 1000000, which
    // lies in January 1970.
    EXPECT_TRUE(CVB::fileIsNewer(at("plain.txt"), at("old.txt")));
    EXPECT_FALSE(CVB::fileIsNewer(at("old.txt"), at("plain.txt")));
    // An existing file is newer than a missing one, and a missing one is never newer than an
    // existing one.
    EXPECT_TRUE(CVB::fileIsNewer(at("old.txt"), at("none.txt")));
    EXPECT_FALSE(CVB::fileIsNewer(at("none.txt"), at("old.txt")));
}

TEST_F(FileUtilsTest, GenerateFilenameBaseSkipsUsedNumbers) {
    std::filesystem::create_directories(at("shots"));
    const std::string stem = at("shots/img") + CVB::System::currentDateString() + "_";
    EXPECT_EQ(CVB::generateFilenameBase(at("shots/img")), stem + "000");
    writeFile(stem + "000.png", "");
    // The file was written without the file system's knowledge. Dropping its instance drops the
    // listings it holds, so the next call sees the new name.
    CVB::FileSystem::cleanup();
    EXPECT_EQ(CVB::generateFilenameBase(at("shots/img")), stem + "001");
    writeFile(stem + "001-thumb.jpg", "");
    // The number 000 was taken by a .png and 001 is taken by a .jpg: the extension plays no part
    // in deciding whether a number is used.
    writeFile(stem + "001.jpg", "");
    CVB::FileSystem::cleanup();
    EXPECT_EQ(CVB::generateFilenameBase(at("shots/img")), stem + "002");
    // With a suffix, only names carrying that suffix count. 001-thumb exists but 000-thumb does
    // not, so the search stops at 000 even though 000.png is there.
    EXPECT_EQ(CVB::generateFilenameBase(at("shots/img"), "-thumb"), stem + "000-thumb");
}

}  // namespace
