#pragma once
// The runner's lock: recursive within one thread, exclusive across threads.
// The name given at creation only documents the lock; it is not kept.

struct Mutex;

// Makes a lock into `mutex` and reports whether that worked (`mutex` is null when it did not).
bool Mutex_Create(Mutex*& mutex, const char* name);
// Makes a lock; null when it could not be made.
Mutex* Mutex_Init(const char* name);
// A null lock is ignored, so a failed creation never turns into a crash.
void Mutex_Lock(Mutex* mutex);
void Mutex_Unlock(Mutex* mutex);
void Mutex_Destroy(Mutex* mutex);

// Holds a lock for one scope, also when an exception passes.
class MutexGuard {
  public:
    explicit MutexGuard(Mutex* mutex) : m_mutex(mutex) { Mutex_Lock(m_mutex); }
    ~MutexGuard() { Mutex_Unlock(m_mutex); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

  private:
    Mutex* m_mutex;
};
