/*
 * Exercises System::findDataFile against real folders and zip archives in a scratch tree. A name
 * is first expanded for environment variables and tried as given, then looked up in a cache of
 * earlier finds, then tried in an ordered list of directories built from the working directory,
 * the application data directory and CORVDATA. The tests see that list only through the report of
 * a failed search, which searchList takes apart. List and cache are process-wide and outlive a
 * search, so a test that changes folders or settings afterwards must call System::cleanup or
 * setAppDataDir before the change can count.
 */
#include "CVB/FileNotFound.h"
#include "CVB/System.h"
#include "TestSupport/Environment.h"
#include "TestSupport/ScratchFolder.h"
#include "TestSupport/Thrown.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using CVB::FileNotFound;
using CVB::System;

namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders first, so a test can name a deep path in one call.
void writeFile(const fs::path& path, const std::string& content = "x") {
    fs::create_directories(path.parent_path());
    testsupport::writeFile(path, content);
}

// A zip archive with folder members for every folder on the way to each file, as archive
// tools write them; the file layer lists an archive folder only through such a member.
void writeZip(const fs::path& path, const std::vector<std::string>& files) {
    fs::create_directories(path.parent_path());
    int error = 0;
    // An archive already at this path is replaced, not added to.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    std::vector<std::string> folders;
    for (const std::string& file : files) {
        // Cuts the name at each slash in turn: "Data/Fonts/x.fnt" yields "Data" and then
        // "Data/Fonts", so a parent is added before its child.
        for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
            const std::string folder = file.substr(0, slash);
            // Files may share folders, and libzip refuses a second member of the same name, which
            // would fail the assertion below.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(folder);
                ASSERT_GE(zip_dir_add(archive, folder.c_str(), ZIP_FL_ENC_UTF_8), 0);
            }
        }
        // The content of a member is simply its own path. The final 0 tells libzip not to free the
        // buffer, which belongs to the string.
        zip_source_t* source = zip_source_buffer(archive, file.data(), file.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, file.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // The buffers are the strings of files, alive until the archive is written here.
    ASSERT_EQ(zip_close(archive), 0);
}

// The lines of a report after "Filenames tested:".
std::vector<std::string> testedNames(const std::string& report) {
    const std::string marker = "\nFilenames tested:\n";
    const std::size_t at = report.find(marker);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the missing marker is handled by the early return below.
    EXPECT_NE(at, std::string::npos) << report;
    std::vector<std::string> lines;
    if (at == std::string::npos) {
        return lines;
    }
    std::size_t start = at + marker.size();
    // Only lines closed by a line feed are collected. Text after the last one leaves start short
    // of the end of the report, which the check after the loop catches.
    for (std::size_t end = report.find('\n', start); end != std::string::npos; end = report.find('\n', start)) {
        lines.push_back(report.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, report.size()) << "report does not end with a line feed";
    return lines;
}

// Each test works in a fresh scratch tree: the working directory is <root>/cwd and the
// application data directory <root>/app, "CORVDATA" is unset. The process-wide working
// directory, data directory and variable are put back afterwards.
class DataFileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value has to be read before the last line of SetUp replaces it.
        savedAppDataDir_ = System::appDataDir();
        fs::create_directories(cwd_);
        fs::create_directories(app_);
        fs::current_path(cwd_);
        // Setting the directory also drops the list and cache that an earlier test in the process
        // left behind, so it comes after the folders exist and the working directory has changed.
        System::setAppDataDir(app_.string());
    }

    // Runs while the members are still alive, so the saved string is valid; the working directory
    // and CORVDATA are put back later, as the members are destroyed.
    void TearDown() override { System::setAppDataDir(savedAppDataDir_); }

    // The report of a search that must fail.
    static std::string reportFor(const std::string& name) {
        // The second argument makes a failed search throw instead of return, and the third asks
        // for case-sensitive matching.
        const std::optional<FileNotFound> error =
            testsupport::thrown<FileNotFound>([&] { System::findDataFile(name, true, true); });
        if (!error) {
            ADD_FAILURE() << "no FileNotFound for " << name;
            return "";
        }
        EXPECT_EQ(error->filename, name);
        return error->message;
    }

    // The directories searched, in order, read from the report of a failed search.
    static std::vector<std::string> searchList() {
        // The probe must not exist in any folder a test makes, or no report would be produced. The
        // search also builds the list and leaves it in place, so folders made later do not show up
        // in a second call.
        std::vector<std::string> dirs;
        const std::string probe = "no-such-data-file.bin";
        for (const std::string& line : testedNames(reportFor(probe))) {
            const std::string tail = "/" + probe + "'";
            EXPECT_TRUE(line.size() > tail.size() && line.front() == '\'' &&
                        line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                << line;
            // Drops the opening quote and the tail. For the line 'data/no-such-data-file.bin' of
            // 28 characters and a tail of 23, the 4 characters "data" remain.
            dirs.push_back(line.substr(1, line.size() - tail.size() - 1));
        }
        return dirs;
    }

    std::string at(const fs::path& relative) const { return (root_ / relative).string(); }

private:
    // Declared ahead of the paths below, which are made from it; put back in reverse order.
    testsupport::ScratchFolder scratch_{"cvb-dfs"};
    // Members are constructed before SetUp runs, so the directory is noted before SetUp changes
    // it.
    testsupport::ScopedWorkingDirectory savedCwd_;
    // Tests call setenv on CORVDATA directly and rely on this member to restore it.
    testsupport::ScopedEnv corvData_{"CORVDATA", std::nullopt};
    std::string savedAppDataDir_;

protected:
    const fs::path root_ = scratch_.path();
    const fs::path cwd_ = root_ / "cwd";
    const fs::path app_ = root_ / "app";
};

TEST_F(DataFileSearch, ListHoldsExistingBaseDirectoriesEachFollowedByItsExistingSubFolders) {
    // The folders are made in a different order from the expected one: Fonts comes first here, yet
    // Cubemaps leads the list, so the order does not follow creation.
    fs::create_directories(cwd_ / "Fonts");
    fs::create_directories(cwd_ / "scene");
    fs::create_directories(cwd_ / "Cubemaps");
    fs::create_directories(app_ / "sound");
    fs::create_directories(app_ / "CVB-Models");
    fs::create_directories(app_ / "data" / "md2");
    writeZip(app_ / "data.zip", {"Icons/i.png"});
    // The Data folder inside an archive is treated as a further base: it comes after the archive's
    // own sub-folders and is followed by its own.
    writeZip(app_ / "Resources" / "data.dkb", {"Data/Fonts/x.fnt", "Shaders/s.glsl"});
    fs::create_directories(root_ / "corv" / "music");
    // Only sub-folders with known names are listed, so this one must be absent from the expected
    // list.
    fs::create_directories(root_ / "corv" / "nonconventional");
    setenv("CORVDATA", at("corv").c_str(), 1);

    const std::vector<std::string> expected = {
        at("cwd"),
        at("cwd/Cubemaps"),
        at("cwd/Fonts"),
        at("cwd/scene"),
        at("app"),
        at("app/CVB-Models"),
        at("app/sound"),
        at("app/data"),
        at("app/data/md2"),
        at("app/data.zip"),
        at("app/data.zip/Icons"),
        at("app/Resources/data.dkb"),
        at("app/Resources/data.dkb/Shaders"),
        at("app/Resources/data.dkb/Data"),
        at("app/Resources/data.dkb/Data/Fonts"),
        at("corv"),
        at("corv/music"),
    };
    EXPECT_EQ(searchList(), expected);
}

TEST_F(DataFileSearch, CorvDataEqualToTheAppDataDirectoryIsNotSearchedTwice) {
    // The same directory reached by both settings has to appear once, at the place of the
    // application data directory.
    setenv("CORVDATA", app_.c_str(), 1);
    EXPECT_EQ(searchList(), (std::vector<std::string>{at("cwd"), at("app")}));

    // Only the whole string counts as equal.
    System::cleanup();
    const std::string withSlash = app_.string() + "/";
    setenv("CORVDATA", withSlash.c_str(), 1);
    // The raw names are compared because searchList would strip the slash and hide the difference.
    // They also show that a base already ending in a slash does not get a second one.
    EXPECT_EQ(testedNames(reportFor("q.bin")),
              (std::vector<std::string>{"'" + at("cwd/q.bin") + "'", "'" + at("app/q.bin") + "'",
                                        "'" + withSlash + "q.bin'"}));
}

TEST_F(DataFileSearch, EmptyAppDataDirectorySearchesTheDataFormsRelativeToTheWorkingDirectory) {
    fs::create_directories(cwd_ / "data");
    fs::create_directories(cwd_ / "Resources" / "data" / "Models");
    writeZip(cwd_ / "data.dkb", {"Data/gui/g.txt"});
    System::setAppDataDir("");
    // The working directory is listed by its absolute path, but the data folders and archives by
    // relative ones. A result such as data.dkb/Data/gui/g.txt therefore holds only while the
    // working directory stays the same.
    EXPECT_EQ(searchList(), (std::vector<std::string>{at("cwd"), "data", "data.dkb", "data.dkb/Data",
                                                      "data.dkb/Data/gui", "Resources/data",
                                                      "Resources/data/Models"}));
    EXPECT_EQ(System::findDataFile("g.txt", true, true), "data.dkb/Data/gui/g.txt");
}

TEST_F(DataFileSearch, FindsTheFirstLocationInSearchOrder) {
    // The same name in every kind of location; each round removes the winner.
    writeFile(app_ / "Models" / "m.obj");
    writeFile(app_ / "data" / "m.obj");
    writeZip(app_ / "data.dkb", {"Data/Fonts/m.obj"});
    writeFile(root_ / "corv" / "model" / "m.obj");
    setenv("CORVDATA", at("corv").c_str(), 1);
    writeFile(cwd_ / "Models" / "m.obj");

    // For the archive, the thing to remove is the whole file, while the name found is a member
    // inside it, so order and found differ in the fourth entry.
    const std::vector<fs::path> order = {cwd_ / "Models" / "m.obj", app_ / "Models" / "m.obj",
                                         app_ / "data" / "m.obj", app_ / "data.dkb",
                                         root_ / "corv" / "model" / "m.obj"};
    const std::vector<std::string> found = {at("cwd/Models/m.obj"), at("app/Models/m.obj"), at("app/data/m.obj"),
                                            at("app/data.dkb/Data/Fonts/m.obj"), at("corv/model/m.obj")};
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(System::findDataFile("m.obj", true, true), found[i]);
        // The path just found is also the cached one. Removing it makes the next round discard
        // that entry and go on to the next location in the list.
        fs::remove(order[i]);
    }
    EXPECT_EQ(System::findDataFile("m.obj", false, true), "");
}

TEST_F(DataFileSearch, NameThatExistsAsGivenIsReturnedUnchangedWithoutBuildingTheList) {
    writeFile(cwd_ / "here.txt");
    writeFile(app_ / "here.txt");
    // The copy in the working directory wins, and the relative name comes back as it was passed,
    // not as an absolute path.
    EXPECT_EQ(System::findDataFile("here.txt", true, true), "here.txt");
    const std::string absolute = at("app/here.txt");
    EXPECT_EQ(System::findDataFile(absolute, true, true), absolute);

    // Had the list been built above, it would lack this sub-folder made afterwards.
    writeFile(app_ / "Shaders" / "s.glsl");
    EXPECT_EQ(System::findDataFile("s.glsl", true, true), at("app/Shaders/s.glsl"));
}

TEST_F(DataFileSearch, ListIsKeptUntilCleanupOrNewAppDataDirectory) {
    // This failed search builds the list, at a time when app/Shaders does not exist.
    EXPECT_EQ(System::findDataFile("s.glsl", false, true), "");
    writeFile(app_ / "Shaders" / "s.glsl");
    // The file is there now, but its folder is not in the list that was kept.
    EXPECT_EQ(System::findDataFile("s.glsl", false, true), "");
    System::cleanup();
    EXPECT_EQ(System::findDataFile("s.glsl", false, true), at("app/Shaders/s.glsl"));

    writeFile(root_ / "other" / "Icons" / "i.png");
    EXPECT_EQ(System::findDataFile("i.png", false, true), "");
    System::setAppDataDir(at("other"));
    EXPECT_EQ(System::appDataDir(), at("other"));
    EXPECT_EQ(System::findDataFile("i.png", false, true), at("other/Icons/i.png"));
    // The file still exists under the old directory and had been found there, so this fails only
    // if both the cached path and the old list are gone.
    EXPECT_EQ(System::findDataFile("s.glsl", false, true), "");
}

TEST_F(DataFileSearch, FoundNamesAreCachedUntilTheyVanishOrAreForgotten) {
    writeFile(app_ / "data" / "c.txt");
    EXPECT_EQ(System::findDataFile("c.txt", true, true), at("app/data/c.txt"));

    // A copy earlier in the list is not seen while the cached path still exists.
    writeFile(app_ / "c.txt");
    // The list is not consulted here: app comes before app/data, so a fresh search would return
    // the new copy.
    EXPECT_EQ(System::findDataFile("c.txt", true, true), at("app/data/c.txt"));

    struct Forget {
        const char* how;
        void (*forget)(const std::string& app);
    };
    // Lambdas without captures convert to the plain function pointers of Forget; cleanup has no
    // use for the path and leaves its parameter unnamed.
    const Forget ways[] = {{"cleanup", [](const std::string&) { System::cleanup(); }},
                           {"setAppDataDir", [](const std::string& app) { System::setAppDataDir(app); }}};
    for (const Forget& way : ways) {
        SCOPED_TRACE(way.how);
        way.forget(app_.string());
        // With the cache empty the search starts over and now meets the earlier copy.
        EXPECT_EQ(System::findDataFile("c.txt", true, true), at("app/c.txt"));
        // The vanished cached path is dropped and the list searched again.
        fs::remove(app_ / "c.txt");
        EXPECT_EQ(System::findDataFile("c.txt", true, true), at("app/data/c.txt"));
        // Restores the state the loop began with, both copies present and the later one cached, so
        // the second way of forgetting starts from the same point.
        writeFile(app_ / "c.txt");
        EXPECT_EQ(System::findDataFile("c.txt", true, true), at("app/data/c.txt"));
    }

    fs::remove(app_ / "c.txt");
    fs::remove(app_ / "data" / "c.txt");
    // A miss is not remembered. The file made next is found without any cleanup, because its
    // folder is already in the list.
    EXPECT_EQ(System::findDataFile("c.txt", false, true), "");
    writeFile(app_ / "data" / "c.txt");
    EXPECT_EQ(System::findDataFile("c.txt", false, true), at("app/data/c.txt"));
}

TEST_F(DataFileSearch, EnvironmentVariablesAreExpandedBeforeEverything) {
    const testsupport::ScopedEnv saved("CVB_DFS_SUB", std::nullopt);
    // "one" and "two" are not folder names the list knows, so the files can only be found by
    // joining the whole relative name to the application data directory.
    writeFile(app_ / "one" / "f.txt");
    writeFile(app_ / "two" / "f.txt");

    setenv("CVB_DFS_SUB", "one", 1);
    EXPECT_EQ(System::findDataFile("$(CVB_DFS_SUB)/f.txt", true, true), at("app/one/f.txt"));
    // The cache is keyed by the expanded name, so a new value is a new name.
    setenv("CVB_DFS_SUB", "two", 1);
    EXPECT_EQ(System::findDataFile("$(CVB_DFS_SUB)/f.txt", true, true), at("app/two/f.txt"));
    // The form without parentheses ends at the slash and must give the same name.
    EXPECT_EQ(System::findDataFile("$CVB_DFS_SUB/f.txt", true, true), at("app/two/f.txt"));

    const std::optional<FileNotFound> error =
        testsupport::thrown<FileNotFound>([] { System::findDataFile("$(CVB_DFS_SUB)/g.txt", true, true); });
    ASSERT_TRUE(error) << "no FileNotFound";
    EXPECT_EQ(error->filename, "two/g.txt");
    // rfind with position 0 can match only at the start, so this tests for a prefix, and the name
    // in the message is the expanded one.
    EXPECT_EQ(error->message.rfind("Could not find 'two/g.txt'.\n\n", 0), 0u) << error->message;

    unsetenv("CVB_DFS_SUB");
    // An undefined variable throws a std::string even though the second argument asks for no
    // exception on a missing file.
    EXPECT_THROW(System::findDataFile("$(CVB_DFS_SUB)/f.txt", false, true), std::string);
}

TEST_F(DataFileSearch, CaseSensitivityReachesArchiveMembers) {
    writeZip(app_ / "data.dkb", {"Data/Fonts/x.fnt"});
    EXPECT_EQ(System::findDataFile("x.fnt", true, true), at("app/data.dkb/Data/Fonts/x.fnt"));
    EXPECT_EQ(System::findDataFile("X.FNT", false, true), "");
    // The result ends in the name as asked for, X.FNT, and not in the spelling stored in the
    // archive, so it may differ from the member's real name.
    EXPECT_EQ(System::findDataFile("X.FNT", false, false), at("app/data.dkb/Data/Fonts/X.FNT"));
}

TEST_F(DataFileSearch, NotFoundReportListsTheSettingsAndEveryNameTested) {
    fs::create_directories(app_ / "Fonts");
    fs::create_directories(root_ / "corv");
    struct Case {
        const char* what;
        std::optional<std::string> corvData;
        std::string appDataDir;
        std::string corvLine;
        std::string appLine;
        std::vector<std::string> dirs;
    };
    // In the last case both settings name folders that do not exist: the report still shows them,
    // marked as illegal, but they are left out of the directories searched.
    const Case cases[] = {
        {"CORVDATA unset", std::nullopt, at("app"),
         "  CORVDATA               = (environment variable is not defined)\n",
         "  CApp::Settings.dataDir = '" + at("app") + "'\n", {at("cwd"), at("app"), at("app/Fonts")}},
        {"CORVDATA set", at("corv"), at("app"), "  CORVDATA               = '" + at("corv") + "'\n",
         "  CApp::Settings.dataDir = '" + at("app") + "'\n", {at("cwd"), at("app"), at("app/Fonts"), at("corv")}},
        {"both missing", at("gone"), at("lost"), "  CORVDATA               = '" + at("gone") + "' (illegal path!)\n",
         "  CApp::Settings.dataDir = '" + at("lost") + "' (illegal path!)\n", {at("cwd")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::ScopedEnv corvData("CORVDATA", c.corvData);
        // Comes after the change of CORVDATA because it drops the kept list; the next search then
        // rebuilds it with both new settings.
        System::setAppDataDir(c.appDataDir);
        std::string expected = "Could not find 'sub/none.dat'.\n\n";
        expected += "  cwd                    = '" + at("cwd") + "'\n";
        expected += c.corvLine;
        expected += c.appLine;
        expected += "\nFilenames tested:\n";
        for (const std::string& dir : c.dirs) {
            // The name is joined whole, its folder included, to each directory: "sub" is not
            // looked up separately.
            expected += "'" + dir + "/sub/none.dat'\n";
        }
        EXPECT_EQ(reportFor("sub/none.dat"), expected);
        EXPECT_EQ(System::findDataFile("sub/none.dat", false, true), "");
    }
}

TEST_F(DataFileSearch, AppDataDirectoryBuildsTheListFirstThenAppendsTheDirectoryAsItIs) {
    // A "dummy" in the working directory is found as given, before any list is built.
    for (const bool dummyInCwd : {false, true}) {
        SCOPED_TRACE(dummyInCwd ? "dummy in cwd" : "no dummy");
        // Nothing removes this file again, so the round without it has to come first.
        if (dummyInCwd) {
            writeFile(cwd_ / "dummy");
        }
        fs::create_directories(app_ / "icon");
        fs::create_directories(root_ / "extra" / "Fonts");
        writeFile(root_ / "extra" / "e.txt");
        // Clears what the round before left, including the two directories it appended; without
        // this they would be listed twice.
        System::cleanup();
        System::appDataDirectory(at("extra"));
        System::appDataDirectory(at("absent"));
        // The added directories come last and unexamined: extra/Fonts is not listed although it
        // exists, and absent is listed although it does not.
        EXPECT_EQ(searchList(), (std::vector<std::string>{at("cwd"), at("app"), at("app/icon"), at("extra"),
                                                          at("absent")}));
        EXPECT_EQ(System::findDataFile("e.txt", true, true), at("extra/e.txt"));
    }
}

// Searches from several threads while another keeps forgetting and rebuilding the shared
// cache and list; every answer must still be right.
TEST_F(DataFileSearch, ConcurrentSearchesWithCleanupAreSafe) {
    writeFile(app_ / "Models" / "plain.obj");
    writeZip(app_ / "data.dkb", {"Data/Fonts/zipped.fnt"});
    for (int i = 0; i < 20; ++i) {
        writeFile(app_ / "data" / ("n" + std::to_string(i) + ".txt"));
    }
    // Covers a plain file, an archive member and a name that must stay missing. The threads only
    // read this table, so it needs no lock.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"plain.obj", at("app/Models/plain.obj")},
        {"zipped.fnt", at("app/data.dkb/Data/Fonts/zipped.fnt")},
        {"missing.txt", ""},
    };

    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> searchers;
    for (int t = 0; t < 4; ++t) {
        searchers.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // Adding t starts the threads on different entries, so they ask for different
                // names at the same time.
                const auto& [name, path] = expected[static_cast<std::size_t>(round + t) % expected.size()];
                if (System::findDataFile(name, false, true) != path) {
                    ++wrong;
                }
                // Many distinct names grow the cache's buckets while others read it.
                const std::string numbered = "n" + std::to_string((round * 7 + t) % 20) + ".txt";
                // 7 and 20 share no factor, so each thread runs through all twenty names in any
                // twenty rounds: thread 0 asks for 0, 7, 14, 1 and so on.
                if (System::findDataFile(numbered, false, true) != at("app/data/" + numbered)) {
                    ++wrong;
                }
            }
        });
    }
    std::thread forgetter([&] {
        for (int round = 0; !stop; ++round) {
            switch (round % 3) {
                case 0: System::cleanup(); break;
                case 1: System::setAppDataDir(app_.string()); break;
                // This directory does not exist in this test and is appended at the end, so it
                // changes the list under the searchers without changing a right answer.
                default: System::appDataDirectory(at("extra")); break;
            }
            std::this_thread::yield();
        }
    });
    for (std::thread& searcher : searchers) {
        searcher.join();
    }
    // Set only after the searchers are done, so the list and cache keep being dropped for their
    // whole run. The join that follows is required, as destroying a running std::thread ends the
    // program.
    stop = true;
    forgetter.join();
    EXPECT_EQ(wrong, 0);
}

TEST(FileNotFoundError, CarriesNameAndMessageAndIsDestroyedThroughItsVirtualDestructor) {
    const FileNotFound error("a.txt", "Could not find 'a.txt'.");
    EXPECT_EQ(error.filename, "a.txt");
    EXPECT_EQ(error.message, "Could not find 'a.txt'.");
    // Checked at compile time; deleting a derived error through a FileNotFound pointer depends on
    // it.
    static_assert(std::has_virtual_destructor_v<FileNotFound>);
}

}  // namespace
