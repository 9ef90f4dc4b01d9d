/*
 * Drives a Timer with a clock that moves only when a test advances it, so expiry, order and
 * waiting times can be checked exactly. Each test queues callbacks with SetTimeout, moves the
 * clock with Advance and calls CheckTimeout, which runs what is due and reports the time left to
 * the first remaining entry. The callbacks append to a shared trace string, whose final text shows
 * what ran and in which order. SetUp resets clock and trace and must install the fake clock before
 * anything is queued, because expiry times are computed from it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/timer.h"

namespace {

// A fake clock the queue reads.
struct timeval gNow = {10, 600000};
void FakeClock(struct timeval* tv) { *tv = gNow; }

std::string gTrace;
void RunA() { gTrace += "a"; }
void RunB() { gTrace += "b"; }
void RunArg(void* p) { gTrace += static_cast<const char*>(p); }

struct Target {
    std::string name;
    void Fire() { gTrace += name; }
};

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gTimerClock = FakeClock;
        gNow = {10, 600000};
        gTrace.clear();
    }
    // The clock is a global function pointer; the real one is put back for code that runs after
    // these tests.
    void TearDown() override { gTimerClock = ReadTimerClock; }
    // Carries full seconds out of the microseconds: from 10.6 s, 900 ms make 1500000 microseconds,
    // which become 11 s and 500000. Meant for steps of zero or more.
    void Advance(long ms) {
        gNow.tv_usec += ms * 1000;
        gNow.tv_sec += gNow.tv_usec / 1000000;
        gNow.tv_usec %= 1000000;
    }
    Timer timer;
};

}  // namespace

TEST_F(TimerTest, ExpiryCarriesMicroseconds) {
    TimeoutInfo a(1500, nullptr);
    EXPECT_EQ(a.sec, 12);
    EXPECT_EQ(a.usec, 100000);
    // 600000 + 400000 is exactly one second, so it must carry and leave 0, not 1000000.
    TimeoutInfo b(400, nullptr);
    EXPECT_EQ(b.sec, 11);
    EXPECT_EQ(b.usec, 0);
}

TEST_F(TimerTest, EqualExpiryKeepsInsertionOrder) {
    timer.SetTimeout(100, new GlobalCallbackWithArg(RunArg, (void*)"1"));
    timer.SetTimeout(50, new GlobalCallbackWithArg(RunArg, (void*)"0"));
    timer.SetTimeout(100, new GlobalCallbackWithArg(RunArg, (void*)"2"));
    timer.SetTimeout(100, new GlobalCallbackWithArg(RunArg, (void*)"3"));
    // One millisecond past the expiry, since an entry whose time equals the clock is not yet due.
    Advance(101);
    struct timeval next;
    // False means that the queue is empty after the run, so there is no next time to wait for.
    EXPECT_FALSE(timer.CheckTimeout(&next));
    EXPECT_EQ(gTrace, "0123");
}

TEST_F(TimerTest, ZeroDelayRunsAtOnce) {
    timer.SetTimeout(0, new GlobalCallback(RunA));
    EXPECT_EQ(gTrace, "a");
    EXPECT_TRUE(timer.IsEmpty());
    // A null callback with no delay is queued and dropped at the next check.
    timer.SetTimeout(0, nullptr);
    EXPECT_EQ(timer.Count(), 1);
    Advance(1);
    EXPECT_FALSE(timer.CheckTimeout(nullptr));
    EXPECT_TRUE(timer.IsEmpty());
}

TEST_F(TimerTest, ResetTimeoutMatchesEqualCallbacksOnly) {
    Target x{"x"}, y{"y"};
    timer.SetTimeout(100, new Callback<Target>(&x, &Target::Fire));
    timer.SetTimeout(100, new Callback<Target>(&y, &Target::Fire));
    timer.SetTimeout(100, new GlobalCallback(RunA));
    // ResetTimeout takes over the pattern and frees it, match or not. Two callbacks are equal only
    // if both object and method agree, so y's entry stays although its method is the same.
    EXPECT_TRUE(timer.ResetTimeout(new Callback<Target>(&x, &Target::Fire)));
    EXPECT_FALSE(timer.ResetTimeout(new GlobalCallback(RunB)));  // pattern still freed
    EXPECT_FALSE(timer.ResetTimeout(new GlobalCallbackWithArg(RunArg, nullptr)));
    EXPECT_EQ(timer.Count(), 2);
    Advance(200);
    timer.CheckTimeout(nullptr);
    EXPECT_EQ(gTrace, "ya");
}

TEST_F(TimerTest, ForceTimeoutRunsMatchesNowAndKeepsPattern) {
    timer.SetTimeout(5000, new GlobalCallback(RunA));
    timer.SetTimeout(6000, new GlobalCallback(RunB));
    timer.SetTimeout(7000, new GlobalCallback(RunA));
    GlobalCallback pattern(RunA);
    // Here the caller keeps the pattern, which may therefore live on the stack. Both RunA entries
    // run long before their time and leave the queue.
    timer.ForceTimeout(&pattern);
    EXPECT_EQ(gTrace, "aa");
    EXPECT_EQ(timer.Count(), 1);
}

namespace {
Timer* gSelfTimer = nullptr;
int gSelfRuns = 0;
// Queues itself again from inside CheckTimeout. The new expiry counts from the current clock, so
// it lies 100 ms ahead and the same check must not run it again.
void Rearm() {
    ++gSelfRuns;
    gSelfTimer->SetTimeout(100, new GlobalCallback(Rearm));
}
}  // namespace

TEST_F(TimerTest, SelfRearmingCallbackRunsOncePerCheck) {
    gSelfTimer = &timer;
    gSelfRuns = 0;
    timer.SetTimeout(100, new GlobalCallback(Rearm));
    Advance(150);
    struct timeval next;
    EXPECT_TRUE(timer.CheckTimeout(&next));
    EXPECT_EQ(gSelfRuns, 1);
    EXPECT_EQ(next.tv_sec, 0);
    EXPECT_EQ(next.tv_usec, 100000);
}

TEST_F(TimerTest, NothingDueReportsTimeToFirst) {
    timer.SetTimeout(2500, new GlobalCallback(RunA));
    timer.SetTimeout(900, new GlobalCallback(RunB));
    struct timeval next;
    EXPECT_TRUE(timer.CheckTimeout(&next));
    EXPECT_EQ(gTrace, "");
    EXPECT_EQ(next.tv_sec, 0);
    // The 900 ms entry was queued second but expires first, so it sets the wait.
    EXPECT_EQ(next.tv_usec, 900000);
    // Expiry equal to the clock is not yet due.
    Advance(900);
    EXPECT_TRUE(timer.CheckTimeout(&next));
    EXPECT_EQ(gTrace, "");
    Advance(1);
    timer.CheckTimeout(&next);
    EXPECT_EQ(gTrace, "b");
}

TEST_F(TimerTest, NextDueRunsNothingAndIsZeroOnceDue) {
    struct timeval next;
    EXPECT_FALSE(timer.NextDue(&next));
    timer.SetTimeout(1500, new GlobalCallback(RunA));
    EXPECT_TRUE(timer.NextDue(&next));
    EXPECT_EQ(next.tv_sec, 1);
    EXPECT_EQ(next.tv_usec, 500000);
    Advance(2000);
    EXPECT_TRUE(timer.NextDue(&next));
    EXPECT_EQ(next.tv_sec, 0);
    EXPECT_EQ(next.tv_usec, 0);
    EXPECT_EQ(gTrace, "");
    EXPECT_EQ(timer.Count(), 1);
}

TEST_F(TimerTest, ShiftTimeoutsMovesEveryEntry) {
    EXPECT_FALSE(timer.ShiftTimeouts(-3600));
    timer.SetTimeout(1000, new GlobalCallback(RunA));
    timer.SetTimeout(2000, new GlobalCallback(RunB));
    EXPECT_TRUE(timer.ShiftTimeouts(-3600));
    // Queued at 10.6 s, the entries expire at 11.6 and 12.6. Only the seconds move, so the order
    // holds, and both are now overdue.
    EXPECT_EQ(timer.queue.head->item->sec, 11 - 3600);
    EXPECT_EQ(timer.queue.tail->item->sec, 12 - 3600);
    EXPECT_EQ(timer.queue.head->item->usec, 600000);
    timer.CheckTimeout(nullptr);
    EXPECT_EQ(gTrace, "ab");
}

TEST_F(TimerTest, CancelBoundToRemovesEveryCallbackOfTheObject) {
    Target x{"x"}, y{"y"};
    timer.SetTimeout(100, new Callback<Target>(&x, &Target::Fire));
    timer.SetTimeout(200, new Callback<Target>(&y, &Target::Fire));
    timer.SetTimeout(300, new Callback<Target>(&x, &Target::Fire));
    // Matches by object alone and answers how many entries it removed.
    EXPECT_EQ(timer.CancelBoundTo(&x), 2);
    Advance(1000);
    timer.CheckTimeout(nullptr);
    EXPECT_EQ(gTrace, "y");
}
