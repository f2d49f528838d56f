// Several threads at once on what the library promises to share: the file layer and the
// data-file search on the same archives while their listings expire, threads made, run and
// destroyed from several threads, the allocator with blocks freed by another thread than the
// one that took them, the first use of the process-wide objects, and dynamic values whose
// records many threads share. Every answer must stay right; the ThreadSanitizer build checks
// that nothing races on the way.
#include "CVB/Any.h"
#include "CVB/Array.h"
#include "CVB/FileSystem.h"
#include "CVB/GMutex.h"
#include "CVB/GThread.h"
#include "CVB/Log.h"
#include "CVB/MemoryManager.h"
#include "CVB/Random.h"
#include "CVB/System.h"
#include "CVB/fileutils.h"

#include "TestSupport/FileTestSupport.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using CVB::Any;
using CVB::FileSystem;
using CVB::GThread;
using CVB::Log;
using CVB::System;
using cvbtest::file;
using cvbtest::folder;
using cvbtest::makeZip;
using cvbtest::sorted;

namespace {

// Runs body(t) on each of count threads, all let go at the same moment.
void onThreads(int count, const std::function<void(int)>& body) {
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            body(t);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

void setCacheLifetime(float seconds) {
    std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
    FileSystem::instance()._setCacheLifetime(seconds);
}

class ConcurrentFileLayer : public cvbtest::ScratchTest {
protected:
    void SetUp() override {
        cvbtest::ScratchTest::SetUp();
        m_savedAppDataDir = System::appDataDir();
        std::filesystem::create_directories(at("app/data"));
        makeZip(at("app/data.zip"), {folder("Fonts/"), file("Fonts/serif.fnt", "serif glyphs"),
                                      file("Fonts/sans.fnt", "sans glyphs"), file("scene.txt", "scene")});
        testsupport::writeFile(at("app/data/loose.txt"), "loose");
        System::setAppDataDir(at("app"));
        // Listings older than a millisecond are made again, so rebuilds meet readers.
        setCacheLifetime(0.001f);
    }
    void TearDown() override {
        System::setAppDataDir(m_savedAppDataDir);
        System::cleanup();
        cvbtest::ScratchTest::TearDown();
    }

    std::string m_savedAppDataDir;
};

TEST_F(ConcurrentFileLayer, QueriesReadsAndSearchesOnTheSameArchives) {
    const std::string archive = at("app/data.zip");
    const std::vector<std::string> fonts = {"sans.fnt", "serif.fnt"};
    constexpr int ROUNDS = 40;
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};

    // Drops every listing and the file system itself now and then while the others work.
    std::thread churn([&] {
        for (int round = 0; !stop; ++round) {
            if (round % 2 == 0) {
                FileSystem::cleanup();
                setCacheLifetime(0.001f);
            } else {
                System::cleanup();
            }
            std::this_thread::yield();
        }
    });
    onThreads(4, [&](int t) {
        const auto check = [&](bool ok) { wrong += ok ? 0 : 1; };
        for (int i = 0; i < ROUNDS; ++i) {
            check(FileSystem::exists(archive + "/Fonts/serif.fnt", i % 2 == 0));
            check(!FileSystem::exists(archive + "/Fonts/bold.fnt"));
            check(FileSystem::isZipfile(archive));
            check(FileSystem::size(archive + "/scene.txt") == 5);

            CVB::Array<std::string> names;
            FileSystem::list(archive + "/Fonts/*", names);
            check(sorted(names) == fonts);

            FILE* disk = FileSystem::fopen(at("app/data/loose.txt"), "rb");
            check(disk != nullptr);
            if (disk != nullptr) {
                char text[8] = {};
                check(std::fread(text, 1, 5, disk) == 5 && std::string(text) == "loose");
                std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
                std::fclose(disk);
            }

            check(CVB::readWholeFile(archive + "/Fonts/sans.fnt") == "sans glyphs");
            check(System::findDataFile(i % 2 == 0 ? "serif.fnt" : "loose.txt", false) ==
                  (i % 2 == 0 ? archive + "/Fonts/serif.fnt" : at("app/data/loose.txt")));
            check(System::findDataFile("missing" + std::to_string(t) + ".fnt", false).empty());
            check(FileSystem::usedFiles().contains(archive));
        }
    });
    stop = true;
    churn.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A thread whose run the test can hold until it lets it go.
class CountingThread : public GThread {
public:
    CountingThread(std::atomic<int>& runs) : GThread("counting"), m_runs(runs) {}

protected:
    void threadMain() override { ++m_runs; }

private:
    std::atomic<int>& m_runs;
};

TEST(GThreadConcurrent, CreateStartWaitAndDestroyFromSeveralThreads) {
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 30;
    std::atomic<int> runs{0};
    std::atomic<int> wrong{0};
    onThreads(THREADS, [&](int t) {
        for (int i = 0; i < ROUNDS; ++i) {
            std::shared_ptr<GThread> thread = GThread::create(
                "worker", [](void* counter) { ++*static_cast<std::atomic<int>*>(counter); }, &runs);
            const bool here = (i + t) % 3 == 0;
            if (!thread->start(here ? GThread::CALLING_THREAD : GThread::NEW_THREAD) || thread->start()) {
                ++wrong;
            }
            if (i % 4 == 1) {
                // The last outside reference goes while the run may still be under way.
                thread.reset();
                continue;
            }
            thread->waitForCompletion();
            wrong += thread->completed() ? 0 : 1;
        }
    });
    // Runs whose last reference went early end on their own.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runs.load() < THREADS * ROUNDS && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(runs.load(), THREADS * ROUNDS);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(GThreadConcurrent, OneThreadStartsAnotherWatchesAndDestroys) {
    // Started on one thread, seen completed and destroyed on another: the status, read without
    // a lock, must carry everything the run did over to the destroying thread.
    constexpr int COUNT = 60;
    std::atomic<int> runs{0};
    std::mutex handOver;
    std::deque<std::unique_ptr<CountingThread>> started;
    std::atomic<bool> done{false};
    std::thread starter([&] {
        for (int i = 0; i < COUNT; ++i) {
            auto thread = std::make_unique<CountingThread>(runs);
            EXPECT_TRUE(thread->start());
            std::lock_guard<std::mutex> lock(handOver);
            started.push_back(std::move(thread));
        }
        done = true;
    });
    int destroyed = 0;
    while (destroyed < COUNT) {
        std::unique_ptr<CountingThread> thread;
        {
            std::lock_guard<std::mutex> lock(handOver);
            if (!started.empty() && started.front()->completed()) {
                thread = std::move(started.front());
                started.pop_front();
            }
        }
        if (thread) {
            thread.reset();
            ++destroyed;
        } else {
            std::this_thread::yield();
        }
    }
    starter.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(runs.load(), COUNT);
}

TEST(AllocatorConcurrent, BlocksTakenOnOneThreadAndFreedOnAnother) {
    constexpr int THREADS = 4;
    constexpr int BLOCKS = 400;
    // Each thread fills blocks with its own byte and passes them to the next thread, which
    // checks and frees them: a block handed out twice or freed early shows as a wrong byte.
    std::vector<std::mutex> locks(THREADS);
    std::vector<std::vector<std::pair<unsigned char*, std::size_t>>> inbox(THREADS);
    std::atomic<int> wrong{0};
    const CVB::MemoryManager::Ref manager = CVB::MemoryManager::create();
    const auto drain = [&](int t) {
        std::vector<std::pair<unsigned char*, std::size_t>> blocks;
        {
            std::lock_guard<std::mutex> lock(locks[t]);
            blocks.swap(inbox[t]);
        }
        for (const auto& [block, size] : blocks) {
            const unsigned char expected = static_cast<unsigned char>((t + THREADS - 1) % THREADS + 1);
            for (std::size_t i = 0; i < size; ++i) {
                if (block[i] != expected) {
                    ++wrong;
                    break;
                }
            }
            if (size % 2 == 0) {
                System::free(block);
            } else {
                manager->free(block);
            }
        }
    };
    onThreads(THREADS, [&](int t) {
        const int next = (t + 1) % THREADS;
        for (int i = 0; i < BLOCKS; ++i) {
            const std::size_t size = 8 + static_cast<std::size_t>((i * 37 + t * 11) % 3000);
            auto* block = static_cast<unsigned char*>(size % 2 == 0 ? System::malloc(size) : manager->alloc(size));
            if (block == nullptr) {
                ++wrong;
                continue;
            }
            wrong += reinterpret_cast<std::uintptr_t>(block) % 16 == 0 ? 0 : 1;
            std::memset(block, t + 1, size);
            {
                std::lock_guard<std::mutex> lock(locks[next]);
                inbox[next].emplace_back(block, size);
            }
            if (i % 16 == 0) {
                drain(t);
            }
        }
    });
    for (int t = 0; t < THREADS; ++t) {
        drain(t);
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(AnyConcurrent, SharedRecordsReadCopiedChangedAndReleasedOnManyThreads) {
    // Read from a file, so that every value also shares its input's name.
    testsupport::ScratchFolder scratch("cvbany");
    const std::string path = scratch.at("scene.any");
    testsupport::writeFile(path,
                           "// the scene\nScene {\n  name = \"s\";\n  list = (1, 2, 3, \"four\");\n"
                           "  sub = { a = [true, nil]; n = 5 };\n}\n");
    constexpr int THREADS = 4;
    constexpr int ROUNDS = 150;
    auto original = std::make_unique<Any>(Any::fromFile(path));
    const std::string expected = original->unparse();
    // One value every thread reads, and one copy per thread: the copies' records are shared
    // by all, and the last of them is released on whichever thread finishes last.
    const Any readByAll = *original;
    std::vector<Any> own(THREADS, *original);
    original.reset();

    std::atomic<int> wrong{0};
    onThreads(THREADS, [&](int t) {
        const auto check = [&](bool ok) { wrong += ok ? 0 : 1; };
        Any mine = std::move(own[t]);
        for (int i = 0; i < ROUNDS; ++i) {
            const Any& both = i % 2 == 0 ? readByAll : static_cast<const Any&>(mine);
            check(both.name() == "Scene" && both["list"][3].string() == "four" && both["sub"]["n"].number() == 5);
            check(both["list"][1].source().filename == path && both["list"][1].source().line == 4);
            if (i % 10 == 0) {
                check(both.unparse() == expected);
            }

            Any copy = both;
            Any sub = both["sub"];
            Any list = both["list"];
            copy["name"] = t;
            sub["n"] = i;
            list.append(i);
            check(int(copy["name"]) == t && int(sub["n"]) == i && list.size() == 5);
            // The changes stayed with the copies.
            check(both["name"].string() == "s" && both["sub"]["n"].number() == 5 && both["list"].size() == 4);
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(readByAll.unparse(), expected);
}

TEST(SingletonsConcurrent, FirstUseFromSeveralThreadsMakesOneOfEach) {
    // In a child, so that the first use really is the threads' own.
    const testsupport::ChildResult child = testsupport::runInChild("", [] {
        constexpr int THREADS = 4;
        std::vector<const void*> seen(THREADS * 5);
        onThreads(THREADS, [&](int t) {
            seen[t * 5 + 0] = &System::instance();
            seen[t * 5 + 1] = Log::common();
            seen[t * 5 + 2] = CVB::MemoryManager::create().get();
            seen[t * 5 + 3] = &CVB::Random::common();
            {
                std::lock_guard<CVB::GMutex> lock(FileSystem::mutex);
                seen[t * 5 + 4] = &FileSystem::instance();
            }
            CVB::Random::common().bits();
            System::numCores();
        });
        for (int t = 1; t < THREADS; ++t) {
            for (int k = 0; k < 5; ++k) {
                if (seen[t * 5 + k] != seen[k]) {
                    return 1 + k;
                }
            }
        }
        return 0;
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.status << " " << child.err;
}

}  // namespace
