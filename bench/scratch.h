// A fresh folder under /tmp for the files a benchmark reads, removed with everything in it
// when the process exits. One per process and prefix; aborts when /tmp refuses.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include <unistd.h>

namespace bench {

inline const std::string& scratchFolder(const std::string& prefix) {
    static std::mutex lock;
    static std::map<std::string, std::string> folders;
    const std::lock_guard<std::mutex> guard(lock);
    auto found = folders.find(prefix);
    if (found == folders.end()) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        found = folders.emplace(prefix, pattern).first;
        if (folders.size() == 1) {
            std::atexit([] {
                std::error_code ignored;
                for (const auto& entry : folders) {
                    std::filesystem::remove_all(entry.second, ignored);
                }
            });
        }
    }
    return found->second;
}

}  // namespace bench
