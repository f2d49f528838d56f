// readWholeFile of a 100 MB text file against read(2) of the same file: into a buffer
// allocated for the call (the same job: a fresh buffer holding the file) and into one buffer
// reused across iterations (the floor: no page of the destination is new).
#include "CVB/fileutils.h"
#include "ratio.h"
#include "scratch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kSize = 100u << 20;

// Written once per process (text without zero bytes); removed at exit. The page cache holds
// it after the first pass, so every reader copies from memory.
const std::string& filePath() {
    static const std::string path = [] {
        const std::string file = bench::scratchFolder("cvbreadbench") + "/big.txt";
        std::string text(kSize, 'a');
        for (std::size_t i = 0; i < kSize; ++i) {
            text[i] = static_cast<char>('a' + (i * 7 + i / 61) % 26);
        }
        FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
            std::abort();
        }
        return file;
    }();
    return path;
}

std::size_t readAll(int fd, char* buffer, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void BM_ReadWholeFile(benchmark::State& state) {
    const std::string& path = filePath();
    for (auto _ : state) {
        std::string text = CVB::readWholeFile(path);
        benchmark::DoNotOptimize(text.data());
        if (text.size() != kSize) {
            state.SkipWithError("short read");
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSyscallFreshBuffer(benchmark::State& state) {
    const std::string& path = filePath();
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::unique_ptr<char[]> buffer(new char[kSize + 1]);
        benchmark::DoNotOptimize(readAll(fd, buffer.get(), kSize));
        ::close(fd);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadSyscallFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSyscallReusedBuffer(benchmark::State& state) {
    const std::string& path = filePath();
    std::unique_ptr<char[]> buffer(new char[kSize + 1]);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        benchmark::DoNotOptimize(readAll(fd, buffer.get(), kSize));
        ::close(fd);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_ReadSyscallReusedBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"BM_ReadWholeFile/real_time", "BM_ReadSyscallFreshBuffer/real_time", "<= 1.2"},
                                 {"BM_ReadWholeFile/real_time", "BM_ReadSyscallReusedBuffer/real_time", "(floor)"}});
}
