/*
 * Checks the hashed machine identifier, the naming of graphics processors, the GPU check and the
 * reading of property lists. Some tests call the internal functions directly, with files written
 * to a scratch folder, so that present, empty and missing input can be chosen freely. Others go
 * through QVersionCheck and compare its answer with what the test finds out about this machine by
 * itself, from the system's identifier files or from currentOpenGLVersion. The GPU tests need the
 * process-wide application object and share the variable CORVELQT_GPU_CHECK, which is removed
 * after each of them.
 */
#include "MacQtUtilsInternal.h"
#include "OpenGLProbe.h"
#include "QVersionCheckInternal.h"
#include "TestApplication.h"
#include "TestSupport/ScratchFolder.h"

#include <CorvelQt/MacQtUtils.h>
#include <CorvelQt/QVersionCheck.h>

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Two suites use this fixture under alias names, so googletest reports a fitting suite name while
// both share the same file handling.
class ScratchDir : public ::testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) {
        const fs::path path = m_dir / name;
        testsupport::writeFile(path, content);
        return path.string();
    }

private:
    const testsupport::ScratchFolder m_scratch{"outside-tests"};

protected:
    // Must stay below m_scratch: members are initialised in the order of declaration, and this one
    // reads the folder's path.
    const fs::path m_dir = m_scratch.path();
};

std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

using MachineID = ScratchDir;

TEST_F(MachineID, IsTheSaltedHashOfTheFirstIdentifierFound) {
    const std::string present = write("present", "3d1219c7c4c5404aaa1f6d2a48adfda4\n");
    // A lone newline gives an empty first line, which must count as no identifier and let the
    // search go on to the next file.
    const std::string empty = write("empty", "\n");
    const std::string missing = (m_dir / "missing").string();
    struct Case {
        std::vector<std::string> files;
        std::string id;
    };
    // Order and gaps must not matter as long as one file holds an identifier. With none, the host
    // name takes its place.
    const Case cases[] = {
        {{present, missing}, "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        {{missing, present}, "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        {{empty, present}, "3d1219c7c4c5404aaa1f6d2a48adfda4"},
        {{missing, empty}, "host-name"},
    };
    for (const Case& c : cases) {
        const QString hashed = CorvelQt::_internal::hashedSaltedMachineID(c.files, "salt", "host-name");
        // The salt follows the identifier with no separator, so the last row expects the hash of
        // "host-namesalt". The newline that ends the file is not hashed.
        EXPECT_EQ(hashed.toStdString(), sha256Hex(c.id + "salt"));
    }
    EXPECT_NE(CorvelQt::_internal::hashedSaltedMachineID({present}, "other", "").toStdString(),
              CorvelQt::_internal::hashedSaltedMachineID({present}, "salt", "").toStdString());
}

TEST(MachineIDOfThisMachine, RevealsNeitherTheIdentifierNorItsPlainHash) {
    // Stays empty on a machine that has neither file, and the comparisons with the raw identifier
    // are then skipped.
    std::string raw;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream file(path);
        if (std::getline(file, raw) && !raw.empty()) {
            break;
        }
    }
    const std::string id = QVersionCheck::getHashedSaltedMachineID().toStdString();
    // SHA-256 yields 32 bytes, hence 64 hexadecimal digits.
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(id, QVersionCheck::getHashedSaltedMachineID().toStdString());
    if (!raw.empty()) {
        EXPECT_EQ(id.find(raw), std::string::npos);
        EXPECT_NE(id, sha256Hex(raw));
        EXPECT_EQ(id, sha256Hex(raw + CORVELQT_MACHINE_ID_SALT));
    }
}

TEST(GpuType, FollowsTheVendorAndRenderer) {
    struct Case {
        const char* vendor;
        const char* renderer;
        int type;
    };
    // The Intel row has "Mesa" in its renderer, so that word alone must not lead to the software
    // type.
    const Case cases[] = {
        {"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", QVersionCheck::kGpuSoftware},
        {"NVIDIA Corporation", "NVIDIA GeForce RTX 3060/PCIe/SSE2", QVersionCheck::kGpuNVIDIA},
        {"AMD", "AMD Radeon RX 6800 (radeonsi, navi21)", QVersionCheck::kGpuAMD},
        {"Intel", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", QVersionCheck::kGpuIntel},
        {"Apple", "Apple M1", QVersionCheck::kGpuApple},
        {"Imagination", "PowerVR", QVersionCheck::kGpuOther},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CorvelQt::_internal::gpuTypeFor(c.vendor, c.renderer), c.type) << c.renderer;
    }
}

class GpuCheck : public ::testing::Test {
protected:
    // Qt needs an application object before a context or an off-screen surface can be made.
    void SetUp() override { testApplication(); }
    // The environment belongs to the process, so a value left behind would decide the check in
    // later tests too.
    void TearDown() override { ::unsetenv("CORVELQT_GPU_CHECK"); }
};

TEST_F(GpuCheck, CanBeDecidedByTheEnvironment) {
    // A starting value that shows whether the call writes to its argument: when the variable
    // decides, 5 must survive both answers.
    int type = 5;
    ::setenv("CORVELQT_GPU_CHECK", "fail", 1);
    EXPECT_FALSE(QVersionCheck::getAndCheckGPU(type));
    EXPECT_EQ(type, 5);
    ::setenv("CORVELQT_GPU_CHECK", "pass", 1);
    EXPECT_TRUE(QVersionCheck::getAndCheckGPU(type));
    EXPECT_EQ(type, 5);
}

TEST_F(GpuCheck, PassesExactlyWhenAnOpenGL33ContextCanBeMadeCurrent) {
    const auto version = currentOpenGLVersion();
    // Pairs compare major version first, then minor: (4, 1) and (3, 3) pass, (3, 2) does not. An
    // empty result is caught before it is dereferenced.
    const bool available = version && *version >= std::make_pair(3, 3);

    int type = 5;
    EXPECT_EQ(QVersionCheck::getAndCheckGPU(type), available);
    if (available) {
        EXPECT_NE(type, 5) << "a context was made: the type names the processor";
    } else {
        EXPECT_EQ(type, 5) << "no context: the type stays as given";
    }
}

using BuildVersion = ScratchDir;

TEST_F(BuildVersion, IsReadFromTheTopLevelDictionaryOfThePropertyList) {
    // The nested dictionary holds the same key earlier in the text, so a plain search for the
    // first CFBundleVersion would return "wrong".
    const std::string plist = write("Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Nested</key>
  <dict><key>CFBundleVersion</key><string>wrong</string></dict>
  <key>CFBundleIdentifier</key>
  <string>com.ostrel.Pigmora</string>
  <key>LSRequiresNativeExecution</key>
  <true/>
  <key>CFBundleVersion</key>
  <string>2.4.1</string>
  <key>NotAString</key>
  <integer>3</integer>
</dict>
</plist>
)");
    EXPECT_EQ(CorvelQt::_internal::plistString(plist, "CFBundleVersion"), "2.4.1");
    EXPECT_EQ(CorvelQt::_internal::plistString(plist, "CFBundleIdentifier"), "com.ostrel.Pigmora");
    // A value of another type, a missing key and a missing file all give the empty string, so a
    // caller cannot tell them apart.
    EXPECT_EQ(CorvelQt::_internal::plistString(plist, "NotAString"), "");
    EXPECT_EQ(CorvelQt::_internal::plistString(plist, "Missing"), "");
    EXPECT_EQ(CorvelQt::_internal::plistString((m_dir / "none.plist").string(), "CFBundleVersion"), "");
}

}  // namespace
