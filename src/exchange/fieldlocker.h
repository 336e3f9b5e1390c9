#ifndef TARVELO_FIELDLOCKER_H
#define TARVELO_FIELDLOCKER_H

#include <QMutex>

#if defined(__SANITIZE_THREAD__)
#define TARVELO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVELO_THREAD_SANITIZER 1
#endif
#endif

#ifdef TARVELO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

// Holds one of ExchangeData's mutexes for one field access (a scope lock).
//
// Under ThreadSanitizer it also tells the sanitizer about the lock: a
// contended QMutex waits inside the Qt library, which is not instrumented,
// so the sanitizer would otherwise miss the ordering the mutex provides and
// report accesses under the same mutex as races.
class FieldLocker
{
public:
    explicit FieldLocker(QMutex *mutex) : held(mutex)
    {
        held->lock();
#ifdef TARVELO_THREAD_SANITIZER
        __tsan_acquire(mutex);
#endif
    }

    ~FieldLocker()
    {
#ifdef TARVELO_THREAD_SANITIZER
        __tsan_release(held);
#endif
        held->unlock();
    }

    FieldLocker(const FieldLocker &) = delete;
    FieldLocker &operator=(const FieldLocker &) = delete;

private:
    // A plain QMutex held by hand: QMutexLocker is a class in Qt 5 and a
    // template in Qt 6.
    QMutex *const held;
};

#endif // TARVELO_FIELDLOCKER_H
