// GMutex lock and unlock with no other thread contending, against std::recursive_mutex: the
// file-system layer takes this lock around every operation, so its bare cost matters.
#include "CVB/GMutex.h"
#include "ratio.h"

#include <mutex>

namespace {

void GMutexLockUnlock(benchmark::State& state) {
    CVB::GMutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}

void StdRecursiveMutexLockUnlock(benchmark::State& state) {
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}

}  // namespace

BENCHMARK(GMutexLockUnlock);
BENCHMARK(StdRecursiveMutexLockUnlock);

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv, {{"GMutexLockUnlock", "StdRecursiveMutexLockUnlock", "<= 1.2"}});
}
