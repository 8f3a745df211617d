#pragma once
// Worker threads. The owner stops one by setting its stop flag under "TermMutex", waiting for its end,
// then destroying the object; the thread body polls the flag under the same lock between units of work.

#include <atomic>
#include <cstdint>
#include <pthread.h>

struct Mutex;
struct CThread;

using ThreadFunction = uint32_t (*)(CThread* thread);

struct CThread {
    CThread();
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    pthread_t handle{};
    bool hasHandle = false; // a thread was made and not yet waited for
    uint32_t lastError = 0; // why the thread could not be made
    bool stopRequested = false;
    std::atomic<bool> running{false};
    uint32_t argument = 0;
    ThreadFunction entry = nullptr;
    int priority = -1;
    Mutex* termMutex = nullptr; // "TermMutex"; null when it could not be made
};

// Priority 0 below normal, 1 normal, 2 time-critical (when the system allows it); other values set none.
bool Thread_Start(CThread* thread, ThreadFunction entry, uint32_t argument, int priority);
void Thread_WaitForEnd(CThread* thread);
void Thread_Sleep(uint32_t milliseconds);

// The stop handshake, each side under "TermMutex".
void Thread_RequestStop(CThread* thread);
bool Thread_StopRequested(CThread* thread);
