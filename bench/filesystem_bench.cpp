// FileSystem against libzip used directly on one archive of 10,000 members: a cached existence
// test against opening the archive and locating the name, and a fresh listing of the archive
// against libzip's own enumeration of its names (the listing is made again each time, from the
// archive the file layer keeps open; the peer opens it each time).
#include "CVB/FileSystem.h"
#include "ratio.h"
#include "scratch.h"

#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

using CVB::FileSystem;

namespace {

constexpr int kMembers = 10000;

std::string memberName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.dat", i);
    return name;
}

// Written once per process into a fresh folder; removed at exit.
const std::string& archivePath() {
    static const std::string path = [] {
        const std::string archive = bench::scratchFolder("cvbfsbench") + "/data.dkb";
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        static const char content[] = "payload";
        for (int i = 0; zip != nullptr && i < kMembers; ++i) {
            zip_source_t* source = zip_source_buffer(zip, content, sizeof content - 1, 0);
            zip_file_add(zip, memberName(i).c_str(), source, 0);
        }
        if (zip == nullptr || zip_close(zip) != 0) {
            std::abort();
        }
        return archive;
    }();
    return path;
}

const std::string& probeMember() {
    static const std::string name = memberName(kMembers * 3 / 4);
    return name;
}

void BM_Exists_Ours(benchmark::State& state) {
    const std::string name = archivePath() + "/" + probeMember();
    if (!FileSystem::exists(name)) {
        state.SkipWithError("member not found");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(FileSystem::exists(name, true));
    }
}
BENCHMARK(BM_Exists_Ours);

void BM_Exists_Peer(benchmark::State& state) {
    const std::string& archive = archivePath();
    for (auto _ : state) {
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        benchmark::DoNotOptimize(zip_name_locate(zip, probeMember().c_str(), 0));
        zip_discard(zip);
    }
}
BENCHMARK(BM_Exists_Peer);

void BM_List_Ours(benchmark::State& state) {
    const std::string& archive = archivePath();
    const std::string pattern = archive + "/*";
    for (auto _ : state) {
        {
            std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
            FileSystem::instance()._clearCache(archive);
        }
        CVB::Array<std::string> names;
        FileSystem::list(pattern, names);
        if (names.size() != static_cast<std::uint64_t>(kMembers)) {
            state.SkipWithError("wrong listing");
            break;
        }
        benchmark::DoNotOptimize(names.size());
    }
}
BENCHMARK(BM_List_Ours);

void BM_List_Peer(benchmark::State& state) {
    const std::string& archive = archivePath();
    for (auto _ : state) {
        int error = 0;
        zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
        std::vector<std::string> names;
        const zip_int64_t count = zip_get_num_entries(zip, 0);
        names.reserve(static_cast<std::size_t>(count));
        for (zip_int64_t i = 0; i < count; ++i) {
            names.emplace_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
        }
        benchmark::DoNotOptimize(names.data());
        zip_discard(zip);
    }
}
BENCHMARK(BM_List_Peer);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"BM_Exists_Ours", "BM_Exists_Peer", "<= 0.2"},
                                 {"BM_List_Ours", "BM_List_Peer", "<= 1.3"}});
}
