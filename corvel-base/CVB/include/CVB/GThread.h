/// \class CVB::GThread
/// A named thread object: a subclass supplies threadMain, which start runs once, either on a
/// new POSIX thread or at once on the caller's thread. A thread held by a shared pointer is
/// kept alive by its own run, so dropping the last outside reference while it runs is safe.
/// \ingroup system
#pragma once

#include "CVB/ReferenceCountedObject.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace CVB {

class GThread : public ReferenceCountedObject {
public:
    /// Whether start runs threadMain on a new thread or on the caller's before it returns.
    enum SpawnBehavior { NEW_THREAD = 0, CALLING_THREAD = 1 };

    /// A thread with this name (kept for the program, not given to the system); not started.
    explicit GThread(const std::string& name);
    /// Raises the failure check when the thread is still running; a started thread nobody
    /// joined is detached.
    ~GThread() override;

    GThread(const GThread&) = delete;
    GThread& operator=(const GThread&) = delete;

    /// A shared-owned thread that runs procedure(argument).
    static std::shared_ptr<GThread> create(const std::string& name, void (*procedure)(void*), void* argument);

    /// Runs threadMain; false when the thread was started before or no thread could be created.
    bool start(SpawnBehavior behavior = NEW_THREAD);
    /// Lets a new thread run on unwatched: detaches it, so waitForCompletion no longer waits.
    void terminate();
    /// Whether start was called.
    bool started() const;
    /// Whether threadMain is under way.
    bool running() const;
    /// Whether threadMain has returned.
    bool completed() const;
    /// Returns once threadMain has returned; at once when there is no thread to join.
    void waitForCompletion();
    /// The name given at construction.
    const std::string& name() const { return m_name; }
    /// The number of cores the processor reports.
    static int numCores();

protected:
    /// The work of the thread; derived classes provide it.
    virtual void threadMain() = 0;

private:
    enum Status : std::int32_t {
        STATUS_CREATED = 0,
        STATUS_STARTED = 1,
        STATUS_RUNNING = 2,
        STATUS_COMPLETED = 3,
    };

    static void* entry(void* launch);
    void run();

    // Written by the running thread and read by others without a lock.
    std::atomic<std::int32_t> m_status{STATUS_CREATED};
    // Zero when there is no thread to join.
    pthread_t m_handle{};
    std::string m_name;
};

namespace _internal {

/// The thread GThread::create makes: threadMain calls the procedure with the argument.
/// \ingroup system
class BasicThread : public GThread {
public:
    BasicThread(const std::string& name, void (*procedure)(void*), void* argument)
        : GThread(name), m_procedure(procedure), m_argument(argument) {}

protected:
    void threadMain() override { m_procedure(m_argument); }

private:
    void (*m_procedure)(void*);
    void* m_argument;
};

}  // namespace _internal

}  // namespace CVB
