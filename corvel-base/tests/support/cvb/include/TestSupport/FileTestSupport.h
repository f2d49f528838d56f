// Archives, listings and a scratch-folder fixture shared by the tests of the file layer.
#pragma once

#include "CVB/Array.h"
#include "CVB/FileSystem.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace cvbtest {

struct Member {
    std::string name;
    std::string content;
    bool directory = false;
};

inline Member file(const std::string& name, const std::string& content) {
    return Member{name, content, false};
}

inline Member folder(const std::string& name) {
    return Member{name, "", true};
}

// Built with libzip itself so that the archives are exactly what the reader will meet.
inline void makeZip(const std::string& path, const std::vector<Member>& members) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << "libzip error " << error;
    for (const Member& member : members) {
        if (member.directory) {
            ASSERT_GE(zip_dir_add(zip, member.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << member.name;
        } else {
            zip_source_t* source = zip_source_buffer(zip, member.content.data(), member.content.size(), 0);
            ASSERT_NE(source, nullptr);
            ASSERT_GE(zip_file_add(zip, member.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << member.name;
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

inline std::vector<std::string> sorted(const CVB::Array<std::string>& names) {
    std::vector<std::string> result(names.begin(), names.end());
    std::sort(result.begin(), result.end());
    return result;
}

inline int openDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A fresh scratch folder (no '.' in its path, so only the test's own names look like archives)
// and a fresh file system instance, so no listing or lifetime leaks from one test into the next.
class ScratchTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_root.find('.'), std::string::npos);
        CVB::FileSystem::cleanup();
    }
    void TearDown() override { CVB::FileSystem::cleanup(); }

    std::string at(const std::string& relative) const { return m_scratch.at(relative); }

    testsupport::ScratchFolder m_scratch{"cvbfs"};
    const std::string m_root = m_scratch.path().string();
};

}  // namespace cvbtest
