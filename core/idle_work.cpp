/*
 * Keeps plain function pointers in one queue, without duplicates, until a drain runs them.
 */
#include "core/idle_work.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<IdleAction>& Queue() {
    static std::vector<IdleAction> queue;
    return queue;
}

}  // namespace

void RunWhenIdle(IdleAction action) {
    if (!action) return;
    std::vector<IdleAction>& q = Queue();
    if (std::find(q.begin(), q.end(), action) == q.end()) q.push_back(action);
}

bool IdleWorkPending() { return !Queue().empty(); }

void RunIdleWork() {
    std::vector<IdleAction> due;
    // The queue is emptied before the calls, so an action that queues another does not grow the
    // vector being walked.
    due.swap(Queue());
    for (IdleAction a : due) a();
}
