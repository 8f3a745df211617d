/*
 * Runs real threads through the engine's thread and mutex wrappers: eight of them raise one
 * counter, others loop until asked to stop, and a mutex goes through its life on a single thread.
 * The thread bodies reach the lock and the counter through globals, so the lock has to exist
 * before the first thread starts and may be destroyed only after the last one has been waited for.
 */
#include <gtest/gtest.h>
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include <vector>

namespace {

Mutex* counterLock = nullptr;
int counter = 0;

uint32_t CountUnderLock(CThread* thread) {
    for (uint32_t i = 0; i < thread->argument; ++i) {
        // Taken twice: the lock is re-entrant within one thread.
        MutexGuard outer(counterLock);
        MutexGuard inner(counterLock);
        ++counter;
    }
    return thread->argument;
}

uint32_t RunUntilStopped(CThread* thread) {
    uint32_t units = 0;
    while (!Thread_StopRequested(thread)) {
        ++units;
        Thread_Sleep(1);
    }
    return units;
}

} // namespace

TEST(Thread, LockedCountFromEightThreadsIsExact) {
    counterLock = Mutex_Init("CounterMutex");
    ASSERT_NE(counterLock, nullptr);
    counter = 0;
    // Sized once and not grown afterwards, because each running thread keeps using the address of
    // its element.
    std::vector<CThread> threads(8);
    for (CThread& thread : threads) {
        ASSERT_NE(thread.termMutex, nullptr);
        ASSERT_TRUE(Thread_Start(&thread, CountUnderLock, 20000, 1));
    }
    for (CThread& thread : threads) {
        Thread_WaitForEnd(&thread);
        EXPECT_FALSE(thread.running);
        EXPECT_EQ(thread.lastError, 0u);
    }
    EXPECT_EQ(counter, 8 * 20000);
    Mutex_Destroy(counterLock);
    counterLock = nullptr;
}

TEST(Thread, StopRequestEndsTheBody) {
    for (int priority : {0, 1, 2, 7}) {
        CThread thread;
        ASSERT_TRUE(Thread_Start(&thread, RunUntilStopped, 0, priority));
        EXPECT_TRUE(thread.running);
        Thread_Sleep(5);
        // The body loops until it sees this request, so waiting first would never return.
        Thread_RequestStop(&thread);
        Thread_WaitForEnd(&thread);
        EXPECT_FALSE(thread.running) << priority;
        EXPECT_TRUE(thread.stopRequested);
    }
}

TEST(Thread, MutexCreateReportsSuccess) {
    Mutex* mutex = nullptr;
    ASSERT_TRUE(Mutex_Create(mutex, "Buffer_Alloc"));
    ASSERT_NE(mutex, nullptr);
    Mutex_Lock(mutex);
    Mutex_Unlock(mutex);
    Mutex_Destroy(mutex);
    // A lock that could not be made is ignored rather than crashing its users.
    Mutex_Lock(nullptr);
    Mutex_Unlock(nullptr);
    Mutex_Destroy(nullptr);
}
