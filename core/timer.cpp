/*
 * Keeps callbacks sorted by absolute expiry and runs them once they are due. SetTimeout inserts in
 * order, CheckTimeout runs what has expired and reports the wait for the first entry left, and the
 * other methods cancel, force or shift entries. A queued callback belongs to its TimeoutInfo,
 * whose destructor deletes it.
 */
#include "core/timer.h"

Timer* gTimer = nullptr;
Timer* gSwitcherTimer = nullptr;
Timer* gDialogTimer = nullptr;

void ReadTimerClock(struct timeval* tv) { gettimeofday(tv, nullptr); }
TimerClockFunc gTimerClock = ReadTimerClock;

TimeoutInfo::TimeoutInfo(uint64_t delayMs, BasicCallback* cb) : callback(cb) {
    struct timeval now;
    gTimerClock(&now);
    sec = static_cast<int64_t>(now.tv_sec) + static_cast<int64_t>(delayMs / 1000);
    usec = static_cast<int64_t>(now.tv_usec) + static_cast<int64_t>(delayMs % 1000) * 1000;
    // Carries full seconds: at 10 s 700000 us a delay of 1500 ms gives 11 s 1200000 us, stored as
    // 12 s 200000 us.
    if (usec >= 1000000) {
        sec += 1;
        usec %= 1000000;
    }
}

TimeoutInfo::~TimeoutInfo() { delete callback; }

static bool Later(const TimeoutInfo* a, const TimeoutInfo* b) {
    return a->sec > b->sec || (a->sec == b->sec && a->usec > b->usec);
}

void Timer::SetTimeout(uint64_t delayMs, BasicCallback* cb) {
    // With no delay the callback runs before SetTimeout returns and is not queued.
    if (delayMs == 0 && cb) {
        cb->Execute();
        delete cb;
        return;
    }
    auto* info = new TimeoutInfo(delayMs, cb);
    ListIterator<TimeoutInfo> it(queue);
    while (TimeoutInfo* e = it.Next()) {
        // Stops at the first strictly later entry, so callbacks with equal expiry run in the order
        // they were set.
        if (Later(e, info)) {
            it.InsertBefore(info);
            return;
        }
    }
    queue.InsertTail(info);
}

// Drops every matching entry without running it. Takes ownership of pattern and deletes it even
// when nothing matched.
bool Timer::ResetTimeout(BasicCallback* pattern) {
    bool removed = false;
    for (ListNode<TimeoutInfo>* n = queue.head; n;) {
        ListNode<TimeoutInfo>* next = n->next;
        if (pattern && pattern->IsEqual(n->item->callback)) {
            TimeoutInfo* info = n->item;
            queue.Unlink(n);
            delete info;
            removed = true;
        }
        n = next;
    }
    delete pattern;
    return removed;
}

// Runs matching callbacks now, whatever their expiry; pattern stays the caller's.
void Timer::ForceTimeout(const BasicCallback* pattern) {
    if (!pattern) return;
restart:
    for (ListNode<TimeoutInfo>* n = queue.head; n; n = n->next) {
        if (pattern->IsEqual(n->item->callback)) {
            TimeoutInfo* info = n->item;
            // Unlinked before it runs, and the scan then restarts from the head, because the
            // callback may itself change this queue.
            queue.Unlink(n);
            if (info->callback) info->callback->Execute();
            delete info;
            goto restart;
        }
    }
}

void Timer::ResetAllTimeouts() {
    while (queue.head) {
        TimeoutInfo* info = queue.head->item;
        queue.Unlink(queue.head);
        delete info;
    }
}

bool Timer::CheckTimeout(struct timeval* next) {
    if (queue.count == 0) return false;
    struct timeval now = {0, 0};
restart:
    for (ListNode<TimeoutInfo>* n = queue.head; n; n = n->next) {
        gTimerClock(&now);
        TimeoutInfo* e = n->item;
        bool due = now.tv_sec > e->sec || (now.tv_sec == e->sec && now.tv_usec > e->usec);
        if (!due) continue;
        queue.Unlink(n);
        if (e->callback) e->callback->Execute();
        delete e;
        goto restart;
    }
    if (queue.count == 0) return false;
    if (next) {
        const TimeoutInfo* first = queue.head->item;
        int64_t s = first->sec - now.tv_sec;
        int64_t us = first->usec - now.tv_usec;
        // Borrows a second: from 10 s 700000 us to 12 s 200000 us is 2 s and -500000 us, which
        // becomes 1 s 500000 us.
        if (us < 0) {
            us += 1000000;
            s -= 1;
        }
        next->tv_sec = static_cast<time_t>(s);
        next->tv_usec = static_cast<suseconds_t>(us);
    }
    return true;
}

bool Timer::NextDue(struct timeval* next) const {
    if (queue.count == 0) return false;
    struct timeval now = {0, 0};
    gTimerClock(&now);
    const TimeoutInfo* first = queue.head->item;
    int64_t us = (first->sec - now.tv_sec) * 1000000 + (first->usec - now.tv_usec);
    if (us < 0) us = 0;
    if (next) {
        next->tv_sec = static_cast<time_t>(us / 1000000);
        next->tv_usec = static_cast<suseconds_t>(us % 1000000);
    }
    return true;
}

bool Timer::ShiftTimeouts(int64_t seconds) {
    if (queue.count == 0) return false;
    // The same shift for each entry keeps the queue sorted.
    for (ListNode<TimeoutInfo>* n = queue.head; n; n = n->next) n->item->sec += seconds;
    return true;
}
