// Timer queues: callbacks ordered by absolute expiry (wall clock). A queue
// fires only when a loop calls CheckTimeout.
#pragma once
#include <sys/time.h>

#include <cstdint>

#include "core/callback.h"
#include "core/list.h"

// The clock the queues read; tests replace it.
using TimerClockFunc = void (*)(struct timeval*);
extern TimerClockFunc gTimerClock;
void ReadTimerClock(struct timeval* tv);

struct TimeoutInfo {
    TimeoutInfo(uint64_t delayMs, BasicCallback* cb);
    ~TimeoutInfo();
    int64_t sec;
    int64_t usec;
    BasicCallback* callback;
};

class Timer {
public:
    Timer() = default;
    ~Timer() { ResetAllTimeouts(); }

    void SetTimeout(uint64_t delayMs, BasicCallback* cb);
    bool ResetTimeout(BasicCallback* pattern);
    void ForceTimeout(const BasicCallback* pattern);
    void ResetAllTimeouts();
    bool CheckTimeout(struct timeval* next);
    // The time until the first callback is due (0 when it is), without
    // running any; false for an empty queue.
    bool NextDue(struct timeval* next) const;
    bool ShiftTimeouts(int64_t seconds);
    // Cancels every callback of type Callback<T> bound to the object.
    template <class T>
    int CancelBoundTo(const T* obj) {
        int n = 0;
        for (ListNode<TimeoutInfo>* node = queue.head; node;) {
            ListNode<TimeoutInfo>* next = node->next;
            if (Callback<T>::BoundTo(node->item->callback, obj)) {
                TimeoutInfo* info = node->item;
                queue.Unlink(node);
                delete info;
                ++n;
            }
            node = next;
        }
        return n;
    }
    bool IsEmpty() const { return queue.count == 0; }
    int Count() const { return queue.count; }

    List<TimeoutInfo> queue;
};

extern Timer* gTimer;
extern Timer* gSwitcherTimer;
extern Timer* gDialogTimer;
