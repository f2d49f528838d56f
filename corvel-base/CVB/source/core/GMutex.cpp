/*
 * Wraps a recursive pthread mutex: a thread already holding it may lock it again, unlocking as
 * often.
 */
#include "CVB/GMutex.h"

namespace CVB {

GMutex::GMutex() {
    pthread_mutexattr_init(&m_attributes);
    pthread_mutexattr_settype(&m_attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &m_attributes);
}

GMutex::~GMutex() {
    pthread_mutex_destroy(&m_mutex);
    pthread_mutexattr_destroy(&m_attributes);
}

}  // namespace CVB
