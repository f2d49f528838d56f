/// \class CVB::GMutex
/// The library's lock: a recursive POSIX mutex. The thread that holds it may lock it again
/// and must unlock it as many times. Lock and unlock are inline because the file-system
/// layer takes this lock around every operation.
/// \ingroup system
#pragma once

#include <pthread.h>

namespace CVB {

class GMutex {
public:
    GMutex();
    ~GMutex();

    GMutex(const GMutex&) = delete;
    GMutex& operator=(const GMutex&) = delete;

    /// Waits until this thread holds the mutex.
    void lock() { pthread_mutex_lock(&m_mutex); }
    /// Gives back one lock of this thread.
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    /// Takes the mutex when that needs no waiting; true when it was taken.
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

private:
    pthread_mutex_t m_mutex;
    pthread_mutexattr_t m_attributes;
};

}  // namespace CVB
