/*
 * Wraps a heap-allocated recursive pthread mutex, with null standing for a lock that could not be
 * made.
 */
#include "Platform/Mutex.h"
#include <pthread.h>
#include <new>

struct Mutex {
    pthread_mutex_t section;
};

bool Mutex_Create(Mutex*& mutex, const char*) {
    mutex = new (std::nothrow) Mutex;
    if (!mutex) return false;
    pthread_mutexattr_t attributes;
    bool made = pthread_mutexattr_init(&attributes) == 0;
    if (made) {
        // The owner may lock again, but two locks need two unlocks before another thread gets in.
        made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
               pthread_mutex_init(&mutex->section, &attributes) == 0;
        // A made mutex no longer needs its attributes, so they go on success and failure alike.
        pthread_mutexattr_destroy(&attributes);
    }
    if (!made) {
        delete mutex;
        mutex = nullptr;
    }
    return made;
}

Mutex* Mutex_Init(const char* name) {
    Mutex* mutex = nullptr;
    Mutex_Create(mutex, name);
    return mutex;
}

void Mutex_Lock(Mutex* mutex) {
    if (mutex) pthread_mutex_lock(&mutex->section);
}

void Mutex_Unlock(Mutex* mutex) {
    if (mutex) pthread_mutex_unlock(&mutex->section);
}

void Mutex_Destroy(Mutex* mutex) {
    if (!mutex) return;
    // No thread may still hold the lock: destroying a locked pthread mutex is undefined.
    pthread_mutex_destroy(&mutex->section);
    delete mutex;
}
