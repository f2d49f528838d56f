// Scratch folders, archives and file helpers shared by the tests of the file layer.
#pragma once

#include "CVB/Array.h"
#include "CVB/FileSystem.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text of the error f throws: a std::string as it stands, a character string marked as such.
template <class F>
std::string thrownString(F f) {
    try {
        f();
    } catch (const std::string& error) {
        return error;
    } catch (const char* error) {
        return std::string("const char*: ") + error;
    }
    return "(nothing thrown)";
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
        std::string pattern = "/tmp/cvbfs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = std::filesystem::canonical(pattern).string();
        ASSERT_EQ(m_root.find('.'), std::string::npos);
        CVB::FileSystem::cleanup();
    }
    void TearDown() override {
        CVB::FileSystem::cleanup();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    std::string at(const std::string& relative) const { return m_root + "/" + relative; }

    std::string m_root;
};

}  // namespace cvbtest
