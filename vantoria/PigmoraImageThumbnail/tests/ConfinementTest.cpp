// The thumbnailer's sandbox, seen from outside: the command confines itself before the
// provider reads the document, and nothing it writes changes for that.
#include "TestSupport/ChildProcess.h"
#include "TestSupport/PngReader.h"
#include "TestSupport/ScratchFolder.h"
#include "VtzWriter.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ChildResult;

namespace {

ChildResult run(const char* program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::runProgram(argv);
}

// The program run as on a kernel without Landlock: a filter in front of it answers the
// Landlock calls with ENOSYS, as such a kernel (or a sandbox that hides them) does.
ChildResult runWithoutLandlock(const char* program, const std::vector<std::string>& args) {
    return testsupport::runInChild("", [&] {
        sock_filter instructions[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_create_ruleset, 3, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_add_rule, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_landlock_restrict_self, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        };
        sock_fprog filter{static_cast<unsigned short>(std::size(instructions)), instructions};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
            return 125;
        }
        std::vector<std::string> strings{program};
        strings.insert(strings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : strings) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        execv(program, argv.data());
        return 126;
    });
}

class ThumbnailSandbox : public testing::Test {
protected:
    fs::path at(const std::string& name) const { return scratch_.path() / name; }
    std::string scratch_path() const { return scratch_.path().string(); }

    std::string copySample(const std::string& relative) const {
        const fs::path copy = at(fs::path(relative).filename().string());
        fs::copy_file(fs::path(SAMPLES_DIR) / relative, copy, fs::copy_options::overwrite_existing);
        return copy.string();
    }

private:
    const testsupport::ScratchFolder scratch_{"thumbnail-sandbox"};
};

// The probe build tries, from inside the provider, what a hostile document would want: each
// attempt is refused with an error (no crash), and the thumbnail is written as the unconfined
// command writes it.
TEST_F(ThumbnailSandbox, WhatTheSandboxRefusesFailsWithAnErrorAndTheThumbnailIsStillWritten) {
    const std::string document = copySample("landscape-v1.vtz");
    testsupport::writeFile(at("other.txt"), "not for the thumbnailer");
    ASSERT_EQ(testsupport::readFile(at("other.txt")), "not for the thumbnailer");  // readable by this user

    const ChildResult probe = run(PROBE_THUMBNAILER_PATH, {"-s", "128", document, at("probe.png").string()});
    ASSERT_TRUE(probe.exitedWith(0)) << probe.status << probe.err;
    struct Attempt {
        const char* what;
        const char* error;  // Landlock answers EACCES, the filter EPERM
    };
    const std::vector<Attempt> attempts = {
        {"read another file", "EACCES"},      {"write another file", "EPERM"},  {"create a file", "EPERM"},
        {"write the document", "EPERM"},      {"make a local socket", "EPERM"}, {"make a network socket", "EPERM"},
        {"run a program", "EPERM"},           {"start a process", "EPERM"},
    };
    for (const Attempt& a : attempts) {
        EXPECT_NE(probe.err.find(std::string("probe: ") + a.what + ": refused " + a.error + "\n"), std::string::npos)
            << a.what << "\n" << probe.err;
    }
    EXPECT_EQ(probe.err.find("allowed"), std::string::npos) << probe.err;
    EXPECT_FALSE(fs::exists(at("created.txt")));
    EXPECT_EQ(testsupport::readFile(at("other.txt")), "not for the thumbnailer");

    const ChildResult free = run(UNCONFINED_THUMBNAILER_PATH, {"-s", "128", document, at("free.png").string()});
    ASSERT_TRUE(free.exitedWith(0)) << free.status << free.err;
    EXPECT_EQ(testsupport::readFile(at("probe.png")), testsupport::readFile(at("free.png")));
}

// The shipped command, not a test build, installs the filter.
TEST_F(ThumbnailSandbox, TheShippedCommandReportsItsFilterWhenVerbose) {
    const std::string document = copySample("square-v3.vtz");
    const ChildResult verbose = run(THUMBNAILER_PATH, {"--verbose", "-s", "64", document, at("out.png").string()});
    ASSERT_TRUE(verbose.exitedWith(0)) << verbose.status << verbose.err;
    EXPECT_NE(verbose.err.find("Seccomp:\t2\n"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("confined by"), std::string::npos) << verbose.err;
    EXPECT_EQ(testsupport::readPng(at("out.png").string()).width, 64);

    // Quiet without the flag; the unconfined build says it is not confined.
    const ChildResult quiet = run(THUMBNAILER_PATH, {"-s", "64", document, at("out.png").string()});
    EXPECT_TRUE(quiet.exitedWith(0));
    EXPECT_EQ(quiet.err, "");
    const ChildResult free = run(UNCONFINED_THUMBNAILER_PATH, {"--verbose", "-s", "64", document, at("out.png").string()});
    EXPECT_NE(free.err.find("not confined"), std::string::npos) << free.err;
}

// Without Landlock the filter alone confines, which --verbose says: other files can be read
// then, but nothing can be written, made or run, and the thumbnail is the same.
TEST_F(ThumbnailSandbox, WithoutLandlockTheFilterAloneConfines) {
    const std::string document = copySample("portrait-v2.vtz");
    testsupport::writeFile(at("other.txt"), "not for the thumbnailer");

    const ChildResult quiet = runWithoutLandlock(THUMBNAILER_PATH, {"-s", "128", document, at("quiet.png").string()});
    ASSERT_TRUE(quiet.exitedWith(0)) << quiet.status << quiet.err;
    EXPECT_EQ(quiet.err, "");
    const ChildResult verbose =
        runWithoutLandlock(THUMBNAILER_PATH, {"--verbose", "-s", "128", document, at("verbose.png").string()});
    ASSERT_TRUE(verbose.exitedWith(0)) << verbose.status << verbose.err;
    EXPECT_NE(verbose.err.find("no Landlock"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("Seccomp:\t2\n"), std::string::npos) << verbose.err;

    const ChildResult probe = runWithoutLandlock(PROBE_THUMBNAILER_PATH, {"-s", "128", document, at("probe.png").string()});
    ASSERT_TRUE(probe.exitedWith(0)) << probe.status << probe.err;
    EXPECT_NE(probe.err.find("probe: read another file: allowed\n"), std::string::npos) << probe.err;
    for (const char* refused : {"write another file", "create a file", "make a local socket", "run a program",
                                "start a process"}) {
        EXPECT_NE(probe.err.find(std::string("probe: ") + refused + ": refused EPERM\n"), std::string::npos)
            << refused << "\n" << probe.err;
    }
    EXPECT_FALSE(fs::exists(at("created.txt")));

    ASSERT_TRUE(run(UNCONFINED_THUMBNAILER_PATH, {"-s", "128", document, at("free.png").string()}).exitedWith(0));
    const std::string free = testsupport::readFile(at("free.png"));
    EXPECT_TRUE(testsupport::readFile(at("quiet.png")) == free);
    EXPECT_TRUE(testsupport::readFile(at("probe.png")) == free);
}

// Every sample and broken document, and the documents that meet the budget and the FIFO
// guard, give the same bytes in and out of the sandbox. The large preview is decoded with the
// helper thread that pre-faults its pages.
TEST_F(ThumbnailSandbox, EveryDocumentGivesTheSamePngInAndOutOfTheSandbox) {
    std::vector<std::string> documents;
    for (const char* folder : {"", "broken"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(SAMPLES_DIR) / folder)) {
            if (entry.path().extension() == ".vtz") {
                documents.push_back(entry.path().string());
            }
        }
    }
    ASSERT_GE(documents.size(), 9u);
    const std::string large = at("large.vtz").string();
    vtz::writeFile(large, vtz::document(vtz::Header{}, vtz::encodeJpeg(vtz::testPicture(3000, 2000), 3000, 2000)));
    documents.push_back(large);
    const std::string fifo = at("fifo.vtz").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    documents.push_back(fifo);
    documents.push_back(at("missing.vtz").string());
    documents.push_back(scratch_path());

    const std::vector<std::vector<std::string>> optionSets = {{"-s", "128"}, {"-s", "96x40", "-x", "2"}};
    for (const std::string& document : documents) {
        for (const auto& options : optionSets) {
            SCOPED_TRACE(document + " " + testing::PrintToString(options));
            std::vector<std::string> confinedArgs = options;
            confinedArgs.insert(confinedArgs.end(), {document, at("confined.png").string()});
            std::vector<std::string> freeArgs = options;
            freeArgs.insert(freeArgs.end(), {document, at("free.png").string()});
            const ChildResult confined = run(THUMBNAILER_PATH, confinedArgs);
            const ChildResult free = run(UNCONFINED_THUMBNAILER_PATH, freeArgs);
            ASSERT_TRUE(confined.exitedWith(0)) << confined.status << confined.err;
            ASSERT_TRUE(free.exitedWith(0)) << free.status << free.err;
            const std::string bytes = testsupport::readFile(at("confined.png"));
            EXPECT_GT(bytes.size(), 8u);
            EXPECT_TRUE(bytes == testsupport::readFile(at("free.png")));
        }
    }

    // Over the budget, both draw the same tile.
    const std::vector<std::string> budget = {"--pixel-budget", "4M", "-s", "128", large};
    std::vector<std::string> confinedArgs = budget;
    confinedArgs.push_back(at("confined.png").string());
    std::vector<std::string> freeArgs = budget;
    freeArgs.push_back(at("free.png").string());
    ASSERT_TRUE(run(THUMBNAILER_PATH, confinedArgs).exitedWith(0));
    ASSERT_TRUE(run(UNCONFINED_THUMBNAILER_PATH, freeArgs).exitedWith(0));
    EXPECT_EQ(testsupport::readPng(at("confined.png").string()).pixels.front(), 0xFFFF0000u);
    EXPECT_TRUE(testsupport::readFile(at("confined.png")) == testsupport::readFile(at("free.png")));
}

// Inside a desktop's thumbnailer sandbox: read-only /usr, no /etc (so no font configuration),
// no network, only the document's and the output's folders.
TEST_F(ThumbnailSandbox, WorksInsideBubblewrap) {
    const std::string bwrap = BWRAP_PATH;
    if (bwrap.empty()) {
        GTEST_SKIP() << "bwrap is not installed";
    }
    const std::vector<std::string> sandbox = {
        bwrap, "--ro-bind", "/usr", "/usr", "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
        "--symlink", "usr/bin", "/bin", "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
        "--ro-bind", fs::path(THUMBNAILER_PATH).parent_path().string(), fs::path(THUMBNAILER_PATH).parent_path().string(),
        "--bind", scratch_path(), scratch_path(), "--unshare-all", "--die-with-parent", "--clearenv", "--"};
    std::vector<std::string> probe = sandbox;
    probe.push_back("/usr/bin/true");
    if (!testsupport::runProgram(probe).exitedWith(0)) {
        GTEST_SKIP() << "bwrap cannot make a sandbox here";
    }
    for (const char* sample : {"landscape-v1.vtz", "broken/not-jpeg.vtz"}) {
        SCOPED_TRACE(sample);
        const std::string document = copySample(sample);
        std::vector<std::string> inside = sandbox;
        inside.insert(inside.end(), {THUMBNAILER_PATH, "--verbose", "-s", "128", document, at("inside.png").string()});
        const ChildResult r = testsupport::runProgram(inside);
        ASSERT_TRUE(r.exitedWith(0)) << r.status << r.err;
        EXPECT_NE(r.err.find("Seccomp:\t2"), std::string::npos) << r.err;
        ASSERT_TRUE(run(THUMBNAILER_PATH, {"-s", "128", document, at("outside.png").string()}).exitedWith(0));
        const testsupport::ArgbImage png = testsupport::readPng(at("inside.png").string());
        EXPECT_EQ(png.width, 128);
        if (std::string(sample).find("broken") == std::string::npos) {
            // No text on it: the same picture as outside.
            EXPECT_TRUE(testsupport::readFile(at("inside.png")) == testsupport::readFile(at("outside.png")));
        } else {
            EXPECT_EQ(png.pixels.front(), 0xFFFF0000u);
        }
    }
}

}  // namespace
