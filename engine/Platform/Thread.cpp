/*
 * Runs worker threads on pthreads and gives them a stop flag guarded by a mutex. Thread_Start
 * stores the job in the CThread, and Thread_Entry picks it up on the new thread, so the object has
 * to exist until Thread_WaitForEnd has joined. Stopping is cooperative: Thread_RequestStop only
 * sets the flag, and the body must poll Thread_StopRequested and return.
 */
#include "Platform/Thread.h"
#include "Platform/Mutex.h"
#include <cerrno>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Nice values for the three priority levels; raising a thread above normal needs privileges,
// so a refusal leaves it at normal.
void ApplyPriority(int priority) {
    int nice = 0;
    switch (priority) {
    case 0:
        nice = 5;
        break;
    case 1:
        nice = 0;
        break;
    case 2:
        nice = -10;
        break;
    default:
        return;
    }
    // On Linux gettid names the calling thread alone, so this has to run on the new thread itself.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

void* Thread_Entry(void* object) {
    CThread* thread = static_cast<CThread*>(object);
    ApplyPriority(thread->priority);
    uint32_t result = thread->entry(thread);
    thread->running = false;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(result));
}

} // namespace

CThread::CThread() {
    termMutex = Mutex_Init("TermMutex");
}

CThread::~CThread() {
    // A thread still attached must not outlive the object it reads.
    Thread_WaitForEnd(this);
    Mutex_Destroy(termMutex);
}

bool Thread_Start(CThread* thread, ThreadFunction entry, uint32_t argument, int priority) {
    thread->argument = argument;
    thread->entry = entry;
    thread->priority = priority;
    // Set before the thread exists: a short job may clear it before pthread_create returns, and
    // setting it afterwards would leave it true for good.
    thread->running = true;
    int error = pthread_create(&thread->handle, nullptr, Thread_Entry, thread);
    if (error != 0) {
        thread->lastError = static_cast<uint32_t>(error);
        thread->running = false;
        return false;
    }
    thread->hasHandle = true;
    return true;
}

void Thread_WaitForEnd(CThread* thread) {
    if (!thread->hasHandle) return;
    pthread_join(thread->handle, nullptr);
    // Lets the destructor wait again after the owner did; a handle may be joined only once.
    thread->hasHandle = false;
}

void Thread_Sleep(uint32_t milliseconds) {
    timespec delay{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep writes the remaining time back into delay, so the loop sleeps only
    // the rest.
    while (nanosleep(&delay, &delay) == -1 && errno == EINTR) {
    }
}

void Thread_RequestStop(CThread* thread) {
    MutexGuard guard(thread->termMutex);
    thread->stopRequested = true;
}

bool Thread_StopRequested(CThread* thread) {
    MutexGuard guard(thread->termMutex);
    return thread->stopRequested;
}
