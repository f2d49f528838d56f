#include "CVB/GThread.h"

#include "CVB/System.h"
#include "CVB/debugAssert.h"

namespace CVB {

namespace {

// What a new thread receives: the object to run and, when the object is shared-owned, a
// reference that keeps it alive until its run has finished. Objects that are not
// shared-owned (a subclass on the stack) must outlive their run themselves.
struct Launch {
    GThread* thread;
    std::shared_ptr<ReferenceCountedObject> keepAlive;
};

bool isHandle(pthread_t handle) {
    return handle != pthread_t{};
}

}  // namespace

GThread::GThread(const std::string& name) : m_name(name) {}

GThread::~GThread() {
    if (m_status.load() == STATUS_RUNNING) {
        failureCheck("m_status != STATUS_RUNNING", "Deleting thread while running.", "CVB/source/GThread", 54);
    }
    // A thread nobody joined would otherwise keep its stack and exit status for ever.
    if (isHandle(m_handle)) {
        pthread_detach(m_handle);
    }
}

std::shared_ptr<GThread> GThread::create(const std::string& name, void (*procedure)(void*), void* argument) {
    return std::make_shared<_internal::BasicThread>(name, procedure, argument);
}

bool GThread::start(SpawnBehavior behavior) {
    // Compare-and-set, so two callers racing to start the same thread cannot both win.
    std::int32_t expected = STATUS_CREATED;
    if (!m_status.compare_exchange_strong(expected, STATUS_STARTED)) {
        return false;
    }
    if (behavior == CALLING_THREAD) {
        run();
        return true;
    }
    auto* launch = new Launch{this, weak_from_this().lock()};
    if (pthread_create(&m_handle, nullptr, &GThread::entry, launch) != 0) {
        delete launch;
        m_handle = pthread_t{};
        return false;
    }
    return true;
}

void* GThread::entry(void* launch) {
    const std::unique_ptr<Launch> owned(static_cast<Launch*>(launch));
    owned->thread->run();
    return nullptr;
}

void GThread::run() {
    m_status.store(STATUS_RUNNING);
    threadMain();
    // The last touch of the object: once it reads completed, its owner may destroy it.
    m_status.store(STATUS_COMPLETED);
}

void GThread::terminate() {
    // Stopping one thread by signal would stop the whole process, so the thread is only
    // let go; it finishes its run on its own.
    if (isHandle(m_handle)) {
        pthread_detach(m_handle);
        m_handle = pthread_t{};
    }
}

bool GThread::started() const {
    return m_status.load() != STATUS_CREATED;
}

bool GThread::running() const {
    return m_status.load() == STATUS_RUNNING;
}

bool GThread::completed() const {
    return m_status.load() == STATUS_COMPLETED;
}

void GThread::waitForCompletion() {
    if (m_status.load() == STATUS_COMPLETED || !isHandle(m_handle)) {
        return;
    }
    pthread_join(m_handle, nullptr);
    m_handle = pthread_t{};
}

int GThread::numCores() {
    return System::numCores();
}

}  // namespace CVB
