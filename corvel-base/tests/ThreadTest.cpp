/*
 * Checks threads, the recursive mutex and the atomic integer by forcing the moments that matter
 * instead of hoping for them. A Gate holds a thread in the middle of its run, and eventually()
 * polls for states that another thread brings about. onThreads starts several workers together to
 * create contention, after which sums or returned values show whether an update was lost. Cases
 * that may stop the process or misuse a thread run in a child process and report by exit code or
 * printed text.
 */
#include "CVB/AtomicInt32.h"
#include "CVB/GMutex.h"
#include "CVB/GThread.h"
#include "CVB/debugAssert.h"

#include "TestSupport/ChildProcess.h"
#include "TestSupport/FailureHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

using CVB::AtomicInt32;
using CVB::GMutex;
using CVB::GThread;
using testsupport::runInChild;

namespace {

// Holds threads back until the test lets them go.
class Gate {
public:
    void open() {
        // Setting the flag under the mutex closes the gap between a waiter's check and its sleep,
        // in which the notification could be missed. The gate does not close again, so a later
        // wait() returns at once.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is checked again after each wake-up, because a condition variable may wake
        // without a notification.
        m_opened.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Polls until the condition holds; false after a generous ten seconds.
bool eventually(const std::function<bool()>& condition) {
    // The steady clock is not moved by changes to the system time, which could otherwise cut the
    // wait short or stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts its runs and notes the thread it ran on; waits at the gate when it has one.
class CountingThread : public GThread {
public:
    explicit CountingThread(Gate* gate = nullptr) : GThread("counting"), m_gate(gate) {}

    std::atomic<int> runs{0};
    // Not atomic, so another thread may read it only after the run has ended and been waited for.
    std::thread::id ranOn;

protected:
    void threadMain() override {
        ranOn = std::this_thread::get_id();
        if (m_gate != nullptr) {
            m_gate->wait();
        }
        ++runs;
    }

private:
    // Borrowed, not owned: the gate must outlive the run. Null means that the run does not wait.
    Gate* m_gate;
};

// Work for GThread::create: reports that it began, then waits at the gate.
struct GatedJob {
    Gate gate;
    std::atomic<bool> began{false};
    std::thread::id ranOn;

    // Static, because create takes a plain function and hands the object over as an untyped
    // pointer. The job must therefore stay alive until the run is over.
    static void run(void* argument) {
        auto* job = static_cast<GatedJob*>(argument);
        job->ranOn = std::this_thread::get_id();
        // Stored after ranOn, so a thread that sees began as true also sees the id.
        job->began = true;
        job->gate.wait();
    }
};

// Runs body on `count` new threads made by GThread::create and waits for all of them.
void onThreads(int count, const std::function<void(int)>& body) {
    struct Work {
        const std::function<void(int)>* body;
        int index;
    };
    // Given its full size before any thread exists. The workers hold pointers to the elements, and
    // growing the vector would move them.
    std::vector<Work> work(static_cast<std::size_t>(count));
    std::vector<std::shared_ptr<GThread>> threads;
    for (int i = 0; i < count; ++i) {
        work[static_cast<std::size_t>(i)] = {&body, i};
        threads.push_back(GThread::create(
            "worker",
            [](void* argument) {
                auto* w = static_cast<Work*>(argument);
                (*w->body)(w->index);
            },
            &work[static_cast<std::size_t>(i)]));
    }
    // Starting is a loop of its own so that the workers overlap. Waiting for each one right after
    // its start would run them one by one.
    for (const auto& thread : threads) {
        ASSERT_TRUE(thread->start(GThread::NEW_THREAD));
    }
    for (const auto& thread : threads) {
        thread->waitForCompletion();
        EXPECT_TRUE(thread->completed());
    }
}

}  // namespace

TEST(GThread, CallingThreadRunsBeforeStartReturnsAndStartsOnce) {
    CountingThread thread;
    EXPECT_FALSE(thread.started());
    ASSERT_TRUE(thread.start(GThread::CALLING_THREAD));
    // No wait comes before this: the run is already over when start returns.
    EXPECT_EQ(thread.runs, 1);
    EXPECT_EQ(thread.ranOn, std::this_thread::get_id());
    EXPECT_TRUE(thread.started());
    EXPECT_FALSE(thread.running());
    EXPECT_TRUE(thread.completed());

    // A thread object can be started once. Later calls are refused with false in either mode, and
    // the count below stays at 1.
    EXPECT_FALSE(thread.start(GThread::CALLING_THREAD));
    EXPECT_FALSE(thread.start(GThread::NEW_THREAD));
    thread.waitForCompletion();
    EXPECT_EQ(thread.runs, 1);
}

TEST(GThread, NewThreadRunsElsewhereAndWaitForCompletionJoinsIt) {
    GatedJob job;
    const std::shared_ptr<GThread> thread = GThread::create("worker", GatedJob::run, &job);
    EXPECT_EQ(thread->name(), "worker");
    ASSERT_TRUE(thread->start());
    // start may return before the job has begun. From here on the closed gate holds the job, so
    // the states checked next cannot change in between.
    ASSERT_TRUE(eventually([&] { return job.began.load(); }));
    EXPECT_TRUE(thread->started());
    EXPECT_TRUE(thread->running());
    EXPECT_FALSE(thread->completed());
    EXPECT_FALSE(thread->start());

    job.gate.open();
    thread->waitForCompletion();
    EXPECT_TRUE(thread->completed());
    EXPECT_FALSE(thread->running());
    // Reading the id is in order here, since the wait above has ended the worker's run.
    EXPECT_NE(job.ranOn, std::this_thread::get_id());
    // A repeated wait on a finished thread must return instead of trying to join it again.
    thread->waitForCompletion();
}

TEST(GThread, WaitForCompletionWithoutAThreadReturnsAtOnce) {
    CountingThread thread;
    thread.waitForCompletion();
    EXPECT_FALSE(thread.started());
    EXPECT_EQ(thread.runs, 0);
}

// A thread whose run still uses its own members after its owner let go of it.
class PayloadThread : public GThread {
public:
    explicit PayloadThread(Gate& gate) : GThread("payload"), m_gate(gate) {}

protected:
    void threadMain() override {
        m_gate.wait();
        // Long enough to need memory of its own, so a run on a destroyed object would touch freed
        // storage, which memory checkers can report.
        m_payload.assign(4096, 'x');
    }

private:
    Gate& m_gate;
    std::string m_payload;
};

TEST(GThread, SharedThreadOutlivesItsLastOutsideReference) {
    const testsupport::FailureRecorder failures;
    Gate gate;
    auto thread = std::make_shared<PayloadThread>(gate);
    // Tells whether the object still exists without keeping it alive.
    const std::weak_ptr<PayloadThread> watch = thread;
    ASSERT_TRUE(thread->start());
    // Drops the one strong reference held outside while the run waits at the gate. The object must
    // survive, so the running thread has to hold a reference of its own.
    thread.reset();
    EXPECT_FALSE(watch.expired());
    gate.open();
    // Polled, because the last reference now goes away on the other thread at some time after the
    // gate opens.
    EXPECT_TRUE(eventually([&] { return watch.expired(); }));
    EXPECT_EQ(failures.count(), 0u);
}

TEST(GThread, TerminateLetsTheThreadRunOnWithoutStoppingTheProcess) {
    // A terminate that stops the whole process shows as a stopped child.
    const auto child = runInChild("", [] {
        GatedJob job;
        const std::shared_ptr<GThread> thread = GThread::create("worker", GatedJob::run, &job);
        // Code 10 marks a failed set-up; 1 to 3 name the check that went wrong and 0 means that
        // all held.
        if (!thread->start() || !eventually([&] { return job.began.load(); })) {
            return 10;
        }
        thread->terminate();
        if (!thread->running()) {
            return 1;
        }
        // Nothing left to join: returns although the thread still runs.
        thread->waitForCompletion();
        if (!thread->running()) {
            return 2;
        }
        // The gate and the job live in this function, so the thread is let go and its completion
        // awaited before they vanish.
        job.gate.open();
        return eventually([&] { return thread->completed(); }) ? 0 : 3;
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.status;
}

TEST(GThread, DestroyingARunningThreadRaisesTheFailureCheck) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the misuse under test is a race, which ThreadSanitizer rightly reports";
#endif
    const auto child = runInChild("", [] {
        const testsupport::FailureRecorder failures;
        {
            // The counterpart: a thread that has finished is destroyed first and must add no
            // report. The single line expected at the end covers this.
            CountingThread finished;
            finished.start();
            finished.waitForCompletion();
        }
        // Never opened: the thread is still waiting when its object goes.
        static Gate gate;
        {
            // The gate is static because the thread goes on waiting on it after this block has
            // ended.
            CountingThread running(&gate);
            running.start();
            if (!eventually([&] { return running.running(); })) {
                return 10;
            }
        }
        // The reports exist in the child's memory alone, so they are printed for the parent to
        // compare.
        for (const testsupport::FailureReport& r : failures.reports()) {
            std::printf("%s|%s|%s|%d\n", r.expression.c_str(), r.message.c_str(), r.file.c_str(), r.line);
        }
        return 0;
    });
    EXPECT_TRUE(child.exited());
    EXPECT_EQ(child.exitCode(), 0);
    // The position in the source is part of the expected text, so moving the check to another line
    // there means changing the number here.
    EXPECT_EQ(child.out, "m_status != STATUS_RUNNING|Deleting thread while running.|CVB/source/GThread|54\n");
}

TEST(GMutex, RecursiveLockNeedsAsManyUnlocksAndKeepsOtherThreadsOut) {
    GMutex mutex;
    const auto otherThreadGetsIt = [&mutex] {
        bool got = false;
        // Needs a thread of its own, as the owner of a recursive mutex would get the lock again.
        // That thread also does the unlocking, and the join ends before the result is read.
        std::thread([&] {
            got = mutex.tryLock();
            if (got) {
                mutex.unlock();
            }
        }).join();
        return got;
    };

    mutex.lock();
    // A tryLock that succeeds counts as a level. With the two lock calls the depth is 3, so after
    // two unlocks the mutex is still held and the third one frees it.
    EXPECT_TRUE(mutex.tryLock());
    mutex.lock();
    EXPECT_FALSE(otherThreadGetsIt());
    mutex.unlock();
    mutex.unlock();
    EXPECT_FALSE(otherThreadGetsIt());
    mutex.unlock();
    EXPECT_TRUE(otherThreadGetsIt());
}

TEST(GMutex, LockSerialisesThreads) {
    GMutex mutex;
    long total = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    onThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            mutex.lock();
            // The second lock puts the recursion under contention too: the inner unlock must not
            // let another thread in.
            mutex.lock();
            // Reading and writing in separate steps makes a gap. If two threads were inside
            // together, one increment would be lost and the sum would fall short of 80000.
            const long seen = total;
            total = seen + 1;
            mutex.unlock();
            mutex.unlock();
        }
    });
    EXPECT_EQ(total, long{kThreads} * kRounds);
}

TEST(AtomicInt32, Operations) {
    const struct {
        const char* name;
        std::int32_t start;
        std::function<std::int32_t(AtomicInt32&)> operation;
        // What the call returns, as opposed to the value left behind. compareAndSet, add and sub
        // return the value from before; increment and decrement return the new one. So add(3) on
        // 10 returns 10 and leaves 13.
        std::int32_t result;
        std::int32_t after;
    } cases[] = {
        {"compareAndSet match", 5, [](AtomicInt32& a) { return a.compareAndSet(5, 7); }, 5, 7},
        {"compareAndSet mismatch", 6, [](AtomicInt32& a) { return a.compareAndSet(5, 7); }, 6, 6},
        {"increment to zero", -1, [](AtomicInt32& a) { return a.increment(); }, 0, 0},
        {"decrement below zero", 0, [](AtomicInt32& a) { return a.decrement(); }, -1, -1},
        {"increment wraps", INT32_MAX, [](AtomicInt32& a) { return a.increment(); }, INT32_MIN, INT32_MIN},
        {"decrement wraps", INT32_MIN, [](AtomicInt32& a) { return a.decrement(); }, INT32_MAX, INT32_MAX},
        {"add", 10, [](AtomicInt32& a) { return a.add(3); }, 10, 13},
        {"add negative", 10, [](AtomicInt32& a) { return a.add(-13); }, 10, -3},
        {"sub", 10, [](AtomicInt32& a) { return a.sub(3); }, 10, 7},
        {"sub of the most negative", 0, [](AtomicInt32& a) { return a.sub(INT32_MIN); }, 0, INT32_MIN},
    };
    // The values wrap at both ends: subtracting INT32_MIN from 0 would give 2147483648, which does
    // not fit and becomes INT32_MIN.
    for (const auto& c : cases) {
        AtomicInt32 counter(c.start);
        EXPECT_EQ(c.operation(counter), c.result) << c.name;
        EXPECT_EQ(counter.value(), c.after) << c.name;
    }
}

TEST(AtomicInt32, CopiesAreIndependentValues) {
    AtomicInt32 original(4);
    AtomicInt32 copy(original);
    copy.increment();
    EXPECT_EQ(original.value(), 4);
    EXPECT_EQ(copy.value(), 5);
    original = copy;
    EXPECT_EQ(original.value(), 5);
    original = -9;
    EXPECT_EQ(original.value(), -9);
    EXPECT_EQ(copy.value(), 5);
}

TEST(AtomicInt32, ConcurrentUpdatesLoseNothing) {
    AtomicInt32 counter(0);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    onThreads(kThreads, [&](int) {
        for (int i = 0; i < kRounds; ++i) {
            // These four calls add 1 in sum (1 + 2 - 1 - 1) and the loop below adds another, so
            // each round gives 2 and the total is 160000.
            counter.increment();
            counter.add(2);
            counter.sub(1);
            counter.decrement();
            std::int32_t seen = counter.value();
            // compareAndSet returns the value it found. If that is the value seen, the exchange
            // took place; otherwise another thread came first and the attempt is repeated with a
            // fresh value.
            while (counter.compareAndSet(seen, seen + 1) != seen) {
                seen = counter.value();
            }
        }
    });
    EXPECT_EQ(counter.value(), 2 * kThreads * kRounds);
}

TEST(AtomicInt32, ConcurrentIncrementsEachReturnADifferentValue) {
    AtomicInt32 counter(0);
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // One list per thread, with the outer vector at full size from the start, so the workers need
    // no lock to store their results.
    std::vector<std::vector<std::int32_t>> results(kThreads);
    onThreads(kThreads, [&](int index) {
        auto& mine = results[static_cast<std::size_t>(index)];
        for (int i = 0; i < kRounds; ++i) {
            mine.push_back(counter.increment());
        }
    });
    std::vector<std::int32_t> all;
    for (const auto& mine : results) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    // The lists interleave in an unknown way, but sorted together they must be exactly 1 to 80000.
    // A value returned twice would show as a repeat.
    std::sort(all.begin(), all.end());
    std::vector<std::int32_t> expected(all.size());
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(all, expected);
}
