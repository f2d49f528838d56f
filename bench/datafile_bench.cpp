// Cached data-file lookups: a name found once is answered from the found-name cache after
// two existence tests. The peer is one bare stat of the found path, the floor for a lookup
// that must confirm the file is still there.
#include "CVB/System.h"

#include "ratio.h"
#include "scratch.h"

#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Filled in by setUpTree before the benchmarks run; BM_StatFoundPath builds its path from it and
// main deletes the folder it names at the end.
fs::path g_root;

void setUpTree() {
    g_root = bench::scratchFolder("cvb-dfs-bench");
    fs::create_directories(g_root / "app" / "Models");
    std::ofstream(g_root / "app" / "Models" / "plain.obj") << "x";

    int error = 0;
    zip_t* archive = zip_open((g_root / "app" / "data.dkb").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // zip_source_buffer keeps a pointer, not a copy, and libzip reads the bytes only in zip_close,
    // so the content must still exist then; static storage ensures that.
    static const char kContent[] = "x";
    zip_dir_add(archive, "Data", 0);
    zip_dir_add(archive, "Data/Fonts", 0);
    zip_file_add(archive, "Data/Fonts/zipped.fnt", zip_source_buffer(archive, kContent, 1, 0), 0);
    zip_close(archive);

    fs::current_path(g_root);
    CVB::System::setAppDataDir((g_root / "app").string());
}

void BM_FindDataFileCachedHit(benchmark::State& state) {
    // This untimed first lookup puts the name in the cache, so the loop measures repeat lookups
    // only. If it comes back empty, SkipWithError makes the loop below run zero times.
    if (CVB::System::findDataFile("plain.obj", true, true).empty()) {
        state.SkipWithError("not found");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CVB::System::findDataFile("plain.obj", true, true));
    }
}
BENCHMARK(BM_FindDataFileCachedHit);

void BM_FindDataFileCachedHitInArchive(benchmark::State& state) {
    if (CVB::System::findDataFile("zipped.fnt", true, true).empty()) {
        state.SkipWithError("not found");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(CVB::System::findDataFile("zipped.fnt", true, true));
    }
}
BENCHMARK(BM_FindDataFileCachedHitInArchive);

void BM_StatFoundPath(benchmark::State& state) {
    // Built before the loop so that the cost of joining the path is not counted with the stat.
    const std::string path = (g_root / "app" / "Models" / "plain.obj").string();
    struct stat info {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
}
BENCHMARK(BM_StatFoundPath);

}  // namespace

int main(int argc, char** argv) {
    setUpTree();
    const int result = bench::runWithRatios(argc, argv,
                                            {{"BM_FindDataFileCachedHit", "BM_StatFoundPath", "< 2 us absolute"},
                                             {"BM_FindDataFileCachedHitInArchive", "BM_StatFoundPath", ""}});
    // setUpTree made the tree the working directory, so the process steps out of it before
    // deleting it. The exit code waits in result until this cleanup is done.
    fs::current_path("/");
    fs::remove_all(g_root);
    return result;
}
