/*
 * Checks MacUtils against real files, environment variables and streams: bundle paths, sandbox and
 * documents lookups, file operations, image decoding, string conversion and backtraces. Where a
 * result depends on the running process, the test arranges that process, by starting this same
 * program from a chosen place, by setting HOME and XDG_CONFIG_HOME, or by swapping CVB::err or the
 * log hook. Those swaps touch process-wide state, so they have to be undone before the next test
 * runs. Fixtures own a scratch folder and build paths from it, and the small parsing helpers turn
 * captured output or raw pixel buffers into values that can be compared whole.
 */
#include "MacUtils.h"
#include "MacUtilsInternal.h"
#include "StringConversions.h"

#include "CVB/System.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Environment.h"
#include "TestSupport/ScratchFolder.h"


#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScratchFolder;
using testsupport::writeFile;

namespace {

// An empty line between two newlines is kept as an empty string, but a final newline adds nothing:
// "a\n\n" gives "a" and "". The backtrace tests count lines by this rule.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Points CVB::err at a string stream for the life of the object.
class CapturedErr {
public:
    // The old pointer is saved before it is replaced, and the destructor puts it back even when a
    // failed ASSERT leaves the scope early. Nested captures have to end in reverse order, which
    // block scope ensures.
    CapturedErr() : m_previous(CVB::err) { CVB::err = &m_stream; }
    ~CapturedErr() { CVB::err = m_previous; }
    CapturedErr(const CapturedErr&) = delete;
    CapturedErr& operator=(const CapturedErr&) = delete;

    std::string text() const { return m_stream.str(); }

private:
    std::ostringstream m_stream;
    std::ostream* m_previous;
};

// A bundle test runs this same program again from inside a scratch layout; in that run
// it only writes down what the library sees and leaves before any test starts.
constexpr const char* kBundleReportVariable = "CORVEL_MACUTILS_BUNDLE_REPORT";

// The initialiser runs during static initialisation, before main and so before gtest looks at its
// arguments. With the variable unset it returns false and the program goes on as a normal test
// run.
[[maybe_unused]] const bool g_isBundleReportRun = [] {
    const char* reportPath = std::getenv(kBundleReportVariable);
    if (reportPath == nullptr) {
        return false;
    }
    std::string bundle, resources, tools, frameworks;
    MacUtils::getExecutablePath(bundle);
    MacUtils::getResourcePath(resources);
    MacUtils::getToolsPath(tools);
    MacUtils::getFrameworksPath(frameworks);
    // Five lines in a fixed order: bundle, resources, tools, frameworks, then the build folder
    // flag as 0 or 1. The stream is a temporary, so it is flushed and closed at the end of this
    // statement; a named stream would still hold its text when _Exit ends the process without
    // running destructors.
    std::ofstream(reportPath) << bundle << '\n'
                              << resources << '\n'
                              << tools << '\n'
                              << frameworks << '\n'
                              << MacUtils::isAppInXcodeBuildDir() << '\n';
    // Leaves with status 0, which the parent run checks, and skips main, atexit handlers and
    // static destructors.
    std::_Exit(0);
}();

}  // namespace

// Compares the iteration order as well as the contents, so moving an entry in the library's list
// fails here. The last check compares addresses: a second call has to hand back the same set, not
// a fresh copy.
TEST(MacUtilsImageExtensions, HoldEachListedExtensionOnceInOrderOfFirstMention) {
    const std::vector<std::string> expected = {
        "jpeg", "png", "gif", "tif", "dng", "dxo", "cr2", "cr3", "mos", "fff", "3fr",
        "nef", "nrw", "pef", "srw", "srf", "sr2", "arw", "erf", "dcr", "tiff", "jp2",
        "astc", "ktx", "avci", "jxl", "avif", "heic", "heics", "heif", "crw", "raf", "raw",
        "rw2", "rwl", "mrw", "orf", "iiq", "ico", "bmp", "icns", "psd", "tga", "exr",
        "webp", "sgi", "pic", "pbm", "mpo", "pvr", "dds", "pict", "pdf", "jpg"};
    const MacUtils::OrderedStringSet& extensions = MacUtils::loadImageSupportedExts();
    ASSERT_EQ(extensions.size(), 54u);
    EXPECT_EQ(std::vector<std::string>(extensions.begin(), extensions.end()), expected);
    EXPECT_EQ(&MacUtils::loadImageSupportedExts(), &extensions);
}

// The set holds bare lower-case extensions, so a caller with "photo.JPG" has to drop the dot and
// lower the case before asking. Prefixes such as "jp" and longer forms such as "jpgx" do not
// match.
TEST(MacUtilsImageExtensions, LookupIsExactAndCaseSensitive) {
    const MacUtils::OrderedStringSet& extensions = MacUtils::loadImageSupportedExts();
    for (const char* present : {"jpg", "jpeg", "raw", "orf", "heics", "3fr"}) {
        EXPECT_TRUE(extensions.contains(present)) << present;
    }
    for (const char* absent : {"JPG", ".jpg", "jp", "jpgx", "", "txt"}) {
        EXPECT_FALSE(extensions.contains(absent)) << absent;
    }
}

// The bundle form applies when the executable's direct parent is MacOS and the folder above that
// is Contents, both in exact case. Otherwise the three paths are simply the executable's own
// folder, as for /usr/local/bin/pigmora or when a Tools folder sits in between. A bundle at the
// root gives "/" and "/Contents/Resources" without a doubled slash, and an empty path gives empty
// results.
TEST(MacUtilsBundle, LayoutFollowsTheContentsMacOSFolders) {
    struct Case {
        const char* executable;
        const char* bundle;
        const char* resources;
        const char* frameworks;
    };
    const Case cases[] = {
        {"/opt/Pigmora.app/Contents/MacOS/Pigmora", "/opt/Pigmora.app", "/opt/Pigmora.app/Contents/Resources",
         "/opt/Pigmora.app/Contents/Frameworks"},
        {"/Contents/MacOS/Pigmora", "/", "/Contents/Resources", "/Contents/Frameworks"},
        {"/usr/local/bin/pigmora", "/usr/local/bin", "/usr/local/bin", "/usr/local/bin"},
        {"/opt/Pigmora.app/contents/MacOS/Pigmora", "/opt/Pigmora.app/contents/MacOS",
         "/opt/Pigmora.app/contents/MacOS", "/opt/Pigmora.app/contents/MacOS"},
        {"/opt/Pigmora.app/MacOS/Pigmora", "/opt/Pigmora.app/MacOS", "/opt/Pigmora.app/MacOS",
         "/opt/Pigmora.app/MacOS"},
        {"/opt/Contents/MacOS/Tools/Pigmora", "/opt/Contents/MacOS/Tools", "/opt/Contents/MacOS/Tools",
         "/opt/Contents/MacOS/Tools"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const MacUtils::_internal::BundleLayout layout = MacUtils::_internal::bundleLayoutFor(c.executable);
        EXPECT_EQ(layout.bundlePath, c.bundle) << c.executable;
        EXPECT_EQ(layout.resourcePath, c.resources) << c.executable;
        EXPECT_EQ(layout.frameworksPath, c.frameworks) << c.executable;
    }
}

// The match is a plain substring test on "DerivedData", not a comparison of whole path components,
// so "MyDerivedDataCopy" counts while "derivedData" does not.
TEST(MacUtilsBundle, DevelopmentBuildFolderIsRecognisedCaseSensitively) {
    const std::pair<const char*, bool> cases[] = {
        {"/Users/dev/Library/Developer/Tools/DerivedData/Pigmora-abc/Build/Products/Debug/Pigmora.app", true},
        {"/home/dev/DerivedData", true},
        {"/home/dev/MyDerivedDataCopy/Pigmora.app", true},
        {"/Users/dev/Library/Developer/Tools/derivedData/Pigmora.app", false},
        {"/Applications/Pigmora.app", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(MacUtils::_internal::isInXcodeBuildDir(path), expected) << path;
    }
}

namespace {

// Runs this test program again from a hard link (or copy) at executable inside a scratch
// tree, so that /proc/self/exe names that place, and returns the lines it reports.
std::vector<std::string> bundleReportFrom(const fs::path& executable, const fs::path& report) {
    fs::create_directories(executable.parent_path());
    // Resolved to the real file first, because the link or copy has to be made from the program
    // itself and not from the /proc entry.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // A hard link fails when the scratch folder lies on another file system, and then a copy is
    // made. A symbolic link would not serve, since /proc/self/exe would resolve through it to the
    // original place.
    if (::link(self.c_str(), executable.c_str()) != 0) {
        fs::copy_file(self, executable);
    }
    // The variable is added to a list meant for the child alone. Setting it in this process would
    // not trigger a report, as the initialiser has already run, but later children could inherit
    // it.
    std::vector<std::string> environment = testsupport::currentEnvironment();
    environment.push_back(std::string(kBundleReportVariable) + "=" + report.string());
    // If the child did not leave early, the list flag would make it print test names instead of
    // running the tests, which would start further children.
    const testsupport::ChildResult run = testsupport::runProgram({executable, "--gtest_list_tests"}, environment);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_TRUE(run.exitedWith(0)) << run.status << run.err;
    return splitLines(readFile(report));
}

}  // namespace

// Runs the program from two places. Inside Pigmora.app the tools path equals the resources path,
// and the DerivedData folder above it turns the flag to 1. In the loose folder the four paths are
// the same, and the lower-case d in derivedData leaves the flag at 0.
TEST(MacUtilsBundle, RunningProgramFindsTheBundleItSitsIn) {
    ScratchFolder scratch;
    const fs::path bundle = scratch.path() / "Build" / "DerivedData" / "Pigmora.app";
    const std::vector<std::string> inBundle =
        bundleReportFrom(bundle / "Contents" / "MacOS" / "Pigmora", scratch.path() / "bundle.txt");
    const std::vector<std::string> expectedInBundle = {bundle.string(), (bundle / "Contents/Resources").string(),
                                                       (bundle / "Contents/Resources").string(),
                                                       (bundle / "Contents/Frameworks").string(), "1"};
    EXPECT_EQ(inBundle, expectedInBundle);

    const fs::path folder = scratch.path() / "derivedData" / "bin";
    const std::vector<std::string> loose = bundleReportFrom(folder / "pigmora", scratch.path() / "loose.txt");
    const std::vector<std::string> expectedLoose = {folder.string(), folder.string(), folder.string(),
                                                    folder.string(), "0"};
    EXPECT_EQ(loose, expectedLoose);
}

TEST(MacUtilsSandbox, NoPathIsInTheSandboxOfAnUnsandboxedProcess) {
    if (MacUtils::isSandboxed()) {
        GTEST_SKIP() << "running inside a sandbox";
    }
    const char* home = std::getenv("HOME");
    // The home folder is the telling case: a path inside home must still be refused when the
    // process has no sandbox. The fallback to "/root" is needed because a std::string cannot be
    // built from a null pointer.
    for (const std::string& path : {std::string(home != nullptr ? home : "/root"), std::string("/"), std::string(""),
                                   fs::current_path().string(), std::string("relative/file")}) {
        EXPECT_FALSE(MacUtils::isPathInSandbox(path)) << path;
    }
}

// The ".." parts are resolved before the comparison. For example home/docs/../../elsewhere climbs
// two levels to the scratch folder and ends beside home, so it is outside, while home/../home/docs
// comes back in. The path need not exist, as docs/new.vtz shows, and home counts as inside itself.
TEST(MacUtilsSandbox, InsideHomeComparesNormalisedAbsoluteLocations) {
    ScratchFolder scratch;
    const fs::path home = scratch.path() / "home";
    fs::create_directories(home / "docs");
    fs::create_directories(scratch.path() / "home2");
    const std::string h = home.string();
    const std::pair<std::string, bool> cases[] = {
        {h, true},
        {h + "/", true},
        {h + "/docs/new.vtz", true},
        {h + "/../home/docs", true},
        {h + "/docs/../../elsewhere", false},
        // A sibling whose name merely starts with the home folder's name is outside it.
        {(scratch.path() / "home2").string(), false},
        {scratch.path().string(), false},
        {"/", false},
        {"", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(MacUtils::_internal::isPathInsideHome(h, path), expected) << path;
    }
    // An unknown home contains nothing; treating the empty string as a prefix would let every path
    // in.
    EXPECT_FALSE(MacUtils::_internal::isPathInsideHome("", h));
}

class MacUtilsDocuments : public ::testing::Test {
protected:
    // Each test gets its own home with an empty .config folder, so the user's real settings are
    // not read. The Documents folder itself is not created, which means the expected paths come
    // from the lookup alone and not from what exists on disk.
    void SetUp() override {
        m_home = m_scratch.path() / "home";
        fs::create_directories(m_home / ".config");
    }

    ScratchFolder m_scratch;
    fs::path m_home;
};

TEST_F(MacUtilsDocuments, FollowTheUserDirsFileWithHomeExpanded) {
    struct Case {
        const char* name;
        std::optional<std::string> userDirs;
        std::string expected;
    };
    const std::string home = m_home.string();
    // Traced through the table: with lines for A and then B the result is home/B; a trailing slash
    // is dropped; a line starting with # is skipped while leading spaces are accepted; \" inside
    // the quotes becomes a plain quote. A relative value is not joined to home but discarded, so
    // "Documents2" ends in the default home/Documents, the same as a missing key or a missing
    // file.
    const Case cases[] = {
        {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         home + "/Dokumente"},
        {"absolute, trailing slash", "XDG_DOCUMENTS_DIR=\"/srv/shared docs/\"\n", "/srv/shared docs"},
        {"comment and indentation", "# XDG_DOCUMENTS_DIR=\"$HOME/Old\"\n  XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n",
         home + "/Papiers"},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home + "/My \"Docs\""},
        {"last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home + "/B"},
        {"relative value ignored", "XDG_DOCUMENTS_DIR=\"Documents2\"\n", home + "/Documents"},
        {"other keys only", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", home + "/Documents"},
        {"no file", std::nullopt, home + "/Documents"},
    };
    for (const Case& c : cases) {
        const fs::path file = m_home / ".config" / "user-dirs.dirs";
        // Clears what the previous case wrote, so that the "no file" case really has none.
        // Removing a file that is not there is no error for fs::remove.
        fs::remove(file);
        if (c.userDirs) {
            writeFile(file, *c.userDirs);
        }
        ScopedEnv homeEnv("HOME", home);
        // XDG_CONFIG_HOME has to be out of the way, or a value from the surrounding session would
        // send the lookup to another folder than .config under the scratch home.
        ScopedEnv configEnv("XDG_CONFIG_HOME", std::nullopt);
        CapturedErr err;
        // A starting value that matches no expected result, so a call that forgets to write the
        // output is noticed.
        std::string out = "previous";
        MacUtils::getDocumentsPath(out);
        EXPECT_EQ(out, c.expected) << c.name;
        // The trace is compared in full, so exactly one line with the final path is allowed on the
        // stream.
        EXPECT_EQ(err.text(), "MacUtils::getDocumentsPath " + c.expected + "\n") << c.name;
    }
}

// The two files name different folders, so the result tells which one was read. An absolute
// XDG_CONFIG_HOME wins; a relative one is ignored, as the XDG rules ask, and the lookup goes back
// to .config under home.
TEST_F(MacUtilsDocuments, ConfigurationFolderComesFromTheEnvironmentWhenAbsolute) {
    const fs::path config = m_scratch.path() / "config";
    fs::create_directories(config);
    writeFile(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromVariable\"\n");
    writeFile(m_home / ".config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromDefault\"\n");
    ScopedEnv homeEnv("HOME", m_home.string());
    std::string out;
    {
        ScopedEnv configEnv("XDG_CONFIG_HOME", config.string());
        MacUtils::getDocumentsPath(out);
        EXPECT_EQ(out, (m_home / "FromVariable").string());
    }
    {
        ScopedEnv configEnv("XDG_CONFIG_HOME", "relative/config");
        MacUtils::getDocumentsPath(out);
        EXPECT_EQ(out, (m_home / "FromDefault").string());
    }
}

// Without a home there is nothing to build a default from, so the output keeps what the caller
// passed in. The trace still appears and shows that kept value.
TEST_F(MacUtilsDocuments, UnknownHomeKeepsTheValueAndStillTraces) {
    CapturedErr err;
    std::string out = "/kept/value";
    MacUtils::_internal::getDocumentsPathFor("", m_scratch.path().string(), out);
    EXPECT_EQ(out, "/kept/value");
    EXPECT_EQ(err.text(), "MacUtils::getDocumentsPath /kept/value\n");
}

// The path is resolved before its last component is taken: Bilder/.. is the fixture's folder named
// "home", and a trailing slash makes no difference. The root has no component and gives "/". For a
// missing or empty path the output stays as it was, and the trace prints that old value.
TEST_F(MacUtilsDocuments, LocalizedFolderNameIsTheLastComponentOfAnExistingPath) {
    fs::create_directories(m_home / "Bilder");
    writeFile(m_home / "notes.txt", "x");
    const std::string home = m_home.string();
    const std::pair<std::string, std::string> cases[] = {
        {home + "/Bilder", "Bilder"},
        {home + "/Bilder/", "Bilder"},
        {home + "/Bilder/..", "home"},
        {home + "/notes.txt", "notes.txt"},
        {"/", "/"},
        {home + "/Missing", "previous"},
        {"", "previous"},
    };
    for (const auto& [path, expected] : cases) {
        CapturedErr err;
        std::string out = "previous";
        MacUtils::getLocalizedFolderName(path, out);
        EXPECT_EQ(out, expected) << path;
        EXPECT_EQ(err.text(), "MacUtils::getLocalizedFolderName " + expected + "\n") << path;
    }
}

// Both calls trace, so passing means that a null CVB::err is tolerated. CapturedErr cannot be used
// here because it installs a stream; the pointer is therefore restored by hand, before the check.
// The first call leaves "kept" alone, and the second replaces it with the default folder.
TEST_F(MacUtilsDocuments, NothingIsWrittenWhileTheDiagnosticStreamIsUnset) {
    std::ostream* previous = CVB::err;
    CVB::err = nullptr;
    std::string out = "kept";
    MacUtils::getLocalizedFolderName((m_home / "absent").string(), out);
    MacUtils::_internal::getDocumentsPathFor(m_home.string(), "", out);
    CVB::err = previous;
    EXPECT_EQ(out, (m_home / "Documents").string());
}

namespace {

// recordLogLine has no object to write to, so the lines collect in a global. It outlives a single
// test, which is why SetUp empties it.
std::vector<std::string> g_logged;

void recordLogLine(const std::string& line) {
    g_logged.push_back(line);
}

class MacUtilsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied before the hook goes in, so a test sees its own lines only. The earlier hook is
        // remembered and put back in TearDown, since the hook belongs to the whole process and
        // later tests would otherwise log into g_logged.
        g_logged.clear();
        m_previousHook = MacUtils::_internal::setLogHook(recordLogLine);
    }
    void TearDown() override { MacUtils::_internal::setLogHook(m_previousHook); }

    std::string at(const std::string& name) const { return (m_scratch.path() / name).string(); }

    // a.txt, and a folder tree/ holding one.txt and sub/two.txt.
    void makeTree() {
        writeFile(at("a.txt"), "alpha");
        fs::create_directories(at("tree/sub"));
        writeFile(at("tree/one.txt"), "one");
        writeFile(at("tree/sub/two.txt"), "two");
    }

    // Reads only the two files makeTree puts under tree, so further entries in root do not fail
    // it.
    void expectTreeAt(const std::string& root) {
        EXPECT_EQ(readFile(root + "/one.txt"), "one");
        EXPECT_EQ(readFile(root + "/sub/two.txt"), "two");
    }

    ScratchFolder m_scratch;
    MacUtils::_internal::LogHookFn m_previousHook = nullptr;
};

}  // namespace

// The question is about the target of a link, not the link itself: broken-link is an entry in the
// folder yet reports false. Folders count as existing.
TEST_F(MacUtilsFiles, FileExistsFollowsLinks) {
    makeTree();
    fs::create_symlink(at("a.txt"), at("good-link"));
    fs::create_symlink(at("gone.txt"), at("broken-link"));
    const std::pair<std::string, bool> cases[] = {
        {at("a.txt"), true}, {at("tree"), true},         {at("good-link"), true},
        {at("gone.txt"), false}, {at("broken-link"), false}, {"", false},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(MacUtils::fileExists(path), expected) << path;
    }
}

// The steps build on one another, so their order matters. The copy of the tree is made before
// moved.txt is put into it, b.txt exists only because the first copy made it, and renamed is what
// copy turned into.
TEST_F(MacUtilsFiles, MoveCopyAndRemoveFilesAndFolders) {
    makeTree();

    EXPECT_TRUE(MacUtils::copyFile(at("a.txt"), at("b.txt")));
    EXPECT_EQ(readFile(at("a.txt")), "alpha");
    EXPECT_EQ(readFile(at("b.txt")), "alpha");

    EXPECT_TRUE(MacUtils::copyFile(at("tree"), at("copy")));
    expectTreeAt(at("tree"));
    expectTreeAt(at("copy"));

    EXPECT_TRUE(MacUtils::moveFile(at("b.txt"), at("tree/moved.txt")));
    EXPECT_FALSE(fs::exists(at("b.txt")));
    EXPECT_EQ(readFile(at("tree/moved.txt")), "alpha");

    EXPECT_TRUE(MacUtils::moveFile(at("copy"), at("renamed")));
    EXPECT_FALSE(fs::exists(at("copy")));
    expectTreeAt(at("renamed"));

    EXPECT_TRUE(MacUtils::removeFile(at("a.txt")));
    EXPECT_TRUE(MacUtils::removeFile(at("renamed")));
    EXPECT_FALSE(fs::exists(at("a.txt")));
    EXPECT_FALSE(fs::exists(at("renamed")));

    // Success is silent: the log stays empty over the whole sequence.
    EXPECT_EQ(g_logged, std::vector<std::string>{});
}

TEST_F(MacUtilsFiles, CopyKeepsSymbolicLinksAsLinks) {
    makeTree();
    // The link text is relative and must be carried over as it stands, so copy/link leads to
    // copy/one.txt and not back into the source tree. Following the link during the copy would
    // leave a regular file here.
    fs::create_symlink("one.txt", at("tree/link"));
    ASSERT_TRUE(MacUtils::copyFile(at("tree"), at("copy")));
    EXPECT_TRUE(fs::is_symlink(at("copy/link")));
    EXPECT_EQ(fs::read_symlink(at("copy/link")), "one.txt");
}

TEST_F(MacUtilsFiles, FailuresReturnFalseAndLogOneLineNamingThePaths) {
    struct Case {
        const char* name;
        // The call is stored and run later in the loop, after the log has been cleared, so its
        // message can be tied to its case. The prefix is the exact start of the message; the
        // reason is only a part of the system's error text that follows.
        std::function<bool()> run;
        std::string prefix;
        std::string reason;
    };
    makeTree();
    fs::create_directories(at("empty"));
    const Case cases[] = {
        {"move onto a file", [&] { return MacUtils::moveFile(at("a.txt"), at("tree/one.txt")); },
         "Move File error: \"" + at("a.txt") + "\" couldn't be moved to \"" + at("tree/one.txt") + "\": ", "File exists"},
        // rename() alone would replace an empty folder.
        {"move onto an empty folder", [&] { return MacUtils::moveFile(at("tree"), at("empty")); },
         "Move File error: \"" + at("tree") + "\" couldn't be moved to \"" + at("empty") + "\": ", "File exists"},
        {"move a missing file", [&] { return MacUtils::moveFile(at("none"), at("x")); },
         "Move File error: \"" + at("none") + "\" couldn't be moved to \"" + at("x") + "\": ", "No such file"},
        {"copy onto a file", [&] { return MacUtils::copyFile(at("a.txt"), at("tree/one.txt")); },
         "Copy File error: \"" + at("a.txt") + "\" couldn't be copied to \"" + at("tree/one.txt") + "\": ",
         "File exists"},
        {"copy onto an empty folder", [&] { return MacUtils::copyFile(at("tree"), at("empty")); },
         "Copy File error: \"" + at("tree") + "\" couldn't be copied to \"" + at("empty") + "\": ", "File exists"},
        {"copy a missing file", [&] { return MacUtils::copyFile(at("none"), at("x")); },
         "Copy File error: \"" + at("none") + "\" couldn't be copied to \"" + at("x") + "\": ", "No such file"},
        {"copy a folder into itself", [&] { return MacUtils::copyFile(at("tree"), at("tree/sub/again")); },
         "Copy File error: \"" + at("tree") + "\" couldn't be copied to \"" + at("tree/sub/again") + "\": ",
         "Invalid argument"},
        {"remove a missing file", [&] { return MacUtils::removeFile(at("none")); },
         "Remove File error: \"" + at("none") + "\" couldn't be removed: ", "No such file"},
    };
    for (const Case& c : cases) {
        g_logged.clear();
        EXPECT_FALSE(c.run()) << c.name;
        // Fatal, because the next lines index g_logged[0] and would read past the end of an empty
        // vector.
        ASSERT_EQ(g_logged.size(), 1u) << c.name;
        EXPECT_EQ(g_logged[0].substr(0, c.prefix.size()), c.prefix) << c.name;
        // The search starts after the prefix, so the reason has to come from the error text and
        // cannot be matched by a path.
        EXPECT_NE(g_logged[0].find(c.reason, c.prefix.size()), std::string::npos) << c.name << ": " << g_logged[0];
    }
    // Nothing was replaced, moved or left half-made.
    EXPECT_EQ(readFile(at("a.txt")), "alpha");
    EXPECT_EQ(readFile(at("tree/one.txt")), "one");
    expectTreeAt(at("tree"));
    EXPECT_TRUE(fs::is_empty(at("empty")));
    EXPECT_FALSE(fs::exists(at("x")));
    EXPECT_FALSE(fs::exists(at("tree/sub/again")));
}

// rename() cannot cross file systems, so the move has to copy the tree and then delete the source.
// This needs two real file systems and is skipped without them.
TEST_F(MacUtilsFiles, MoveAcrossFileSystemsCopiesThenRemoves) {
    if (::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no second file system to move to";
    }
    const ScratchFolder other("macutils", "/dev/shm");
    struct stat here {};
    struct stat there {};
    // Equal device numbers mean that both folders share one file system. A plain rename would then
    // succeed and the copying route would go untested.
    if (::stat(m_scratch.path().c_str(), &here) != 0 ||
        ::stat(other.path().c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        GTEST_SKIP() << "no second file system to move to";
    }
    makeTree();
    const std::string target = (other.path() / "tree").string();
    EXPECT_TRUE(MacUtils::moveFile(at("tree"), target));
    EXPECT_FALSE(fs::exists(at("tree")));
    expectTreeAt(target);

    // A name already taken on the other side must stop the move before anything is lost: the
    // target keeps "taken" and the source keeps "alpha".
    writeFile(other.path() / "a.txt", "taken");
    EXPECT_FALSE(MacUtils::moveFile(at("a.txt"), (other.path() / "a.txt").string()));
    EXPECT_EQ(readFile(at("a.txt")), "alpha");
    EXPECT_EQ(readFile(other.path() / "a.txt"), "taken");
    // Counts the whole test, so the successful tree move logged nothing and the failed one logged
    // a single line under the move prefix, even though copying is part of the work.
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0].rfind("Move File error: ", 0), 0u);
}

namespace {

struct Pixel {
    unsigned char r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// Lets gtest print a mismatch in numbers. Without the casts the unsigned chars would come out as
// characters.
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << '(' << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ')';
}

// Writes rows of pixels (top row first) as a PNG, with or without an alpha channel.
bool writePng(const std::string& path, const std::vector<std::vector<Pixel>>& rows, bool withAlpha) {
    const int h = static_cast<int>(rows.size());
    // Takes the width from the first row, so there must be at least one row and the others must be
    // as long.
    const int w = static_cast<int>(rows[0].size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, withAlpha, 8, w, h);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows are stepped by the rowstride because it can be larger than width times
            // channels. With three channels, pixel x=2 of row y=1 starts at one rowstride plus 6
            // bytes.
            guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + x * channels;
            const Pixel& source = rows[y][x];
            p[0] = source.r;
            p[1] = source.g;
            p[2] = source.b;
            // Without alpha a pixel has three bytes, and a fourth write would land in the next
            // pixel or past the end of the buffer.
            if (withAlpha) {
                p[3] = source.a;
            }
        }
    }
    GError* error = nullptr;
    // The last nullptr ends the variable list of save options, which is empty here.
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    if (error != nullptr) {
        g_error_free(error);
    }
    g_object_unref(pixbuf);
    return saved;
}

std::vector<std::vector<Pixel>> pixelRows(const std::uint8_t* buffer, std::size_t w, std::size_t h) {
    std::vector<std::vector<Pixel>> rows(h);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // The loaded buffer is packed, four bytes to a pixel with no padding between rows. In
            // a picture 3 wide, pixel x=1, y=1 starts at byte (3 + 1) * 4 = 16.
            const std::uint8_t* p = buffer + (y * w + x) * 4;
            rows[y].push_back({p[0], p[1], p[2], p[3]});
        }
    }
    return rows;
}

class MacUtilsImages : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return (m_scratch.path() / name).string(); }

    ScratchFolder m_scratch;
};

}  // namespace

TEST_F(MacUtilsImages, TranslucentPixelsComeOutStraightTopRowFirst) {
    // The values tell straight alpha from premultiplied alpha: red 255 at alpha 128 would become
    // 128 if multiplied. The pixel 40, 80, 120 at alpha 1 would round to zero and could not be
    // recovered, so the loader may not go through a premultiplied form. Differing rows show a
    // flipped picture.
    const std::vector<std::vector<Pixel>> stored = {
        {{255, 0, 0, 128}, {0, 255, 0, 255}, {40, 80, 120, 1}},
        {{0, 0, 255, 255}, {10, 20, 30, 0}, {200, 100, 50, 64}},
    };
    ASSERT_TRUE(writePng(at("translucent.png"), stored, true));
    std::size_t w = 0;
    std::size_t h = 0;
    std::uint8_t* buffer = MacUtils::loadImageToRGBA(at("translucent.png"), &w, &h);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(w, 3u);
    ASSERT_EQ(h, 2u);
    // Colour behind a fully transparent pixel is dropped; everything else is kept exactly.
    const std::vector<std::vector<Pixel>> expected = {
        {{255, 0, 0, 128}, {0, 255, 0, 255}, {40, 80, 120, 1}},
        {{0, 0, 255, 255}, {0, 0, 0, 0}, {200, 100, 50, 64}},
    };
    EXPECT_EQ(pixelRows(buffer, w, h), expected);
    // The caller owns the buffer and gives it back through CVB::System::free, not through delete
    // or plain free.
    CVB::System::free(buffer);
}

TEST_F(MacUtilsImages, OpaqueImagesGetFullAlpha) {
    // Three pixels of three bytes leave padding at the end of each decoded row.
    const std::vector<std::vector<Pixel>> stored = {
        {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}},
        {{10, 11, 12, 0}, {13, 14, 15, 0}, {16, 17, 18, 0}},
    };
    ASSERT_TRUE(writePng(at("opaque.png"), stored, false));
    std::size_t w = 0;
    // The height pointer is null here, which the loader has to accept, so the known size of 3 by 2
    // is used below. The alpha of 0 in the stored pixels is never written to the file; the 255
    // comes from the loader.
    std::uint8_t* buffer = MacUtils::loadImageToRGBA(at("opaque.png"), &w, nullptr);
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(w, 3u);
    const std::vector<std::vector<Pixel>> expected = {
        {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}},
        {{10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255}},
    };
    EXPECT_EQ(pixelRows(buffer, 3, 2), expected);
    CVB::System::free(buffer);
}

TEST_F(MacUtilsImages, UnreadableFilesGiveNullAndLeaveTheSizeAlone) {
    writeFile(at("text.png"), "this is not an image\n");
    writeFile(at("empty.png"), "");
    // Sixteen bytes: the PNG signature of 8, a length of 4 and the chunk name of 4, with no chunk
    // data after it. The length is passed because the text holds zero bytes, and without it the
    // string would end after the signature.
    writeFile(at("cut.png"), std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16));
    fs::create_directories(at("folder.png"));
    for (const std::string& path : {at("missing.png"), at("text.png"), at("empty.png"), at("cut.png"),
                                    at("folder.png"), std::string("")}) {
        // Marker values that a failed load must leave untouched, so a caller cannot take a size
        // from a picture that was not decoded.
        std::size_t w = 77;
        std::size_t h = 88;
        EXPECT_EQ(MacUtils::loadImageToRGBA(path, &w, &h), nullptr) << path;
        EXPECT_EQ(w, 77u) << path;
        EXPECT_EQ(h, 88u) << path;
    }
}

TEST(MacUtilsStrings, WellFormedTextRoundTrips) {
    // The last row walks the edges of the UTF-8 lengths: 7F is the last one-byte code, 80 and 7FF
    // bound two bytes, 800 and FFFF three, and 10000 starts four. The literal before "ber" is
    // split because b and e are hex digits and would be read as part of the \x9C escape.
    const std::pair<std::string, std::wstring> cases[] = {
        {"", L""},
        {"Pigmora 1.0", L"Pigmora 1.0"},
        {"Caf\xC3\xA9 \xC3\x9C" "ber", L"Caf\u00E9 \u00DCber"},
        {"\xE2\x82\xAC \xE4\xB8\xAD", L"\u20AC \u4E2D"},
        {"\xF0\x9F\x98\x80 smile \xF4\x8F\xBF\xBF", L"\U0001F600 smile \U0010FFFF"},
        {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80", L"\x7F\x80\x7FF\x800\xFFFF\x10000"},
    };
    for (const auto& [utf8, wide] : cases) {
        EXPECT_EQ(MacUtils::getwstring(utf8), wide) << utf8;
        EXPECT_EQ(MacUtils::getstring(wide), utf8) << utf8;
    }
}

TEST(MacUtilsStrings, WideStringsHoldUTF32InMachineOrder) {
    static_assert(MacUtils::kEncoding_wchar_t == MacUtils::StringEncoding::UTF32LittleEndian);
    const std::wstring wide = MacUtils::getwstring("\xF0\x9F\x98\x80");
    ASSERT_EQ(wide.size(), 1u);
    // U+1F600 as one 32-bit unit with its lowest byte first: 00, F6, 01, 00. One unit also shows
    // that no surrogate pair is used.
    const unsigned char expected[] = {0x00, 0xF6, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(wide.data(), expected, sizeof expected), 0);
}

TEST(MacUtilsStrings, IllFormedUTF8BecomesOneReplacementPerBadSubpart) {
    // A sequence that starts well and breaks off costs one replacement, so E2 82 before z gives
    // one and z survives. A byte that could not follow its lead is judged on its own: 80 may not
    // follow E0, A0 may not follow ED (a surrogate) and 90 may not follow F4 (above U+10FFFF), so
    // those give three, three and four. In the last row the conversion stops at the zero byte and
    // "cd" is dropped.
    const std::pair<std::string, std::wstring> cases[] = {
        {"a\xFF" "b", L"a\uFFFDb"},
        {"\x80\xBF", L"\uFFFD\uFFFD"},
        {"\xE2\x82", L"\uFFFD"},
        {"\xE2\x82z", L"\uFFFDz"},
        {"\xF0\x9F\x98", L"\uFFFD"},
        {"\xC3\xC3\xA9", L"\uFFFD\u00E9"},
        {"\xC0\xAF", L"\uFFFD\uFFFD"},
        {"\xE0\x80\xAF", L"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5\x80", L"\uFFFD\uFFFD"},
        {std::string("ab\0cd", 5), L"ab"},
    };
    for (const auto& [utf8, wide] : cases) {
        EXPECT_EQ(MacUtils::getwstring(utf8), wide) << testing::PrintToString(utf8);
    }
}

TEST(MacUtilsStrings, InvalidCodeUnitsBecomeReplacementsAndNulsAreKept) {
    const std::string replacement = "\xEF\xBF\xBD";
    // Surrogates and values above U+10FFFF are not characters, so each becomes one EF BF BD and
    // the text after it goes on. A zero unit is kept in this direction, unlike in getwstring, so a
    // string with an embedded zero does not survive a round trip.
    const std::pair<std::wstring, std::string> cases[] = {
        {std::wstring(1, static_cast<wchar_t>(0xD800)), replacement},
        {std::wstring(1, static_cast<wchar_t>(0xDFFF)) + L"x", replacement + "x"},
        {std::wstring(1, static_cast<wchar_t>(0x110000)), replacement},
        {std::wstring(1, static_cast<wchar_t>(-1)), replacement},
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [wide, utf8] : cases) {
        EXPECT_EQ(MacUtils::getstring(wide), utf8);
    }
}

namespace {

std::string capturedBacktrace() {
    // The backtrace goes to the standard error stream, which gtest redirects until
    // GetCapturedStderr is called. Captures of one stream cannot be nested, so the two calls must
    // stay paired.
    testing::internal::CaptureStderr();
    MacUtils::printBacktrace();
    return testing::internal::GetCapturedStderr();
}

__attribute__((noinline)) std::string backtraceAtDepth(int depth) {
    if (depth == 0) {
        return capturedBacktrace();
    }
    std::string text = backtraceAtDepth(depth - 1);
    // Tells the compiler that text may change after the recursive call. Together with noinline
    // this keeps the call from being turned into a jump or a loop, so each level leaves a real
    // frame on the stack.
    asm volatile("" : "+m"(text));
    return text;
}

// Checks one frame line: index left-aligned in 3 columns, address right-aligned in 18.
void expectFrameLine(const std::string& line, int index) {
    char prefix[16];
    // The index takes three columns and a space follows: 7 gives "7" and three spaces, 100 gives
    // "100" and one.
    std::snprintf(prefix, sizeof prefix, "%-3d ", index);
    // The columns add up to 3 + 1 + 18 = 22, a space stands at position 22 and the symbol starts
    // at 23. More than 23 characters therefore means there is some symbol text, and it keeps the
    // fixed positions below in range.
    ASSERT_GT(line.size(), 23u) << line;
    EXPECT_EQ(line.substr(0, 4), prefix) << line;
    const std::string address = line.substr(4, 18);
    const std::size_t start = address.find_first_not_of(' ');
    ASSERT_NE(start, std::string::npos) << line;
    EXPECT_EQ(address.substr(start, 2), "0x") << line;
    // After 0x there may be only lower-case hex digits up to the end of the field, which also
    // shows that the address is right-aligned.
    EXPECT_EQ(address.find_first_not_of("0123456789abcdef", start + 2), std::string::npos) << line;
    EXPECT_EQ(line[22], ' ') << line;
}

}  // namespace

TEST(MacUtilsBacktrace, FramesAreFramedNumberedAndSymbolised) {
    const std::vector<std::string> lines = splitLines(capturedBacktrace());
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines.front(), "+ --------------------- +");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "- --------------------- -");
    const int frames = static_cast<int>(lines.size()) - 3;
    // At the limit of 128 a "[truncated]" line may be added, and the count of three lines that are
    // not frames would no longer hold.
    ASSERT_LT(frames, 128);
    for (int i = 0; i < frames; ++i) {
        expectFrameLine(lines[1 + i], i);
    }
    // The library's own frame is found through its exported symbol and demangled. It is
    // the first frame unless a sanitizer's interceptor of backtrace() comes before it.
    const std::string own = "MacUtils::printBacktrace() + ";
    const auto found = std::find_if(lines.begin() + 1, lines.begin() + 3, [&](const std::string& line) {
        // The length is checked first, because compare throws when its start position lies beyond
        // the end of the string.
        return line.size() > 23 && line.compare(23, own.size(), own) == 0;
    });
    ASSERT_NE(found, lines.begin() + 3) << lines[1];
    // What follows the plus sign is the offset into the function, written in decimal with nothing
    // after it.
    const std::string offset = found->substr(23 + own.size());
    EXPECT_FALSE(offset.empty());
    EXPECT_EQ(offset.find_first_not_of("0123456789"), std::string::npos) << *found;
}

TEST(MacUtilsBacktrace, DeepStacksStopAt128FramesAndSayTheyWereCut) {
    // A depth of 200 puts 201 calls of backtraceAtDepth on the stack, well over the limit of 128.
    const std::vector<std::string> lines = splitLines(backtraceAtDepth(200));
    // One header, 128 frames, the truncation notice, then the empty line and the footer: 132
    // lines, with the notice at index 129.
    ASSERT_EQ(lines.size(), 1u + 128u + 1u + 2u);
    for (int i = 0; i < 128; ++i) {
        expectFrameLine(lines[1 + i], i);
    }
    EXPECT_EQ(lines[129], "[truncated]");
    EXPECT_EQ(lines[130], "");
    EXPECT_EQ(lines[131], "- --------------------- -");
}
