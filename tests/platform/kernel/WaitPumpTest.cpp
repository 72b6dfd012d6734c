#include "platform/kernel/CWaitPump.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/KernelHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

constexpr DWORD kLongWait = 10000;

// Sets its event itself on the nth call, as a source whose completion arrives on that read.
class CSettingPump : public IWaitPump {
 public:
  CSettingPump(HANDLE ev, int setOnCall) : m_hEvent(ev), m_nSetOnCall(setOnCall) {}
  void Pump(DWORD ms) override {
    m_nLastMs = ms;
    if (++m_nCalls == m_nSetOnCall) SetEvent(m_hEvent);
  }
  void Interrupt() override { ++m_nInterrupts; }

  HANDLE m_hEvent;
  int m_nSetOnCall;
  std::atomic<int> m_nCalls{0};
  std::atomic<int> m_nInterrupts{0};
  std::atomic<DWORD> m_nLastMs{0};
};

// Blocks inside Pump() until interrupted (or its time is up), telling who waits that a thread is
// inside; leaving after an interrupt takes a while, so that whoever let go of it too early sees
// the thread still inside.
class CBlockingPump : public IWaitPump {
 public:
  void Pump(DWORD ms) override {
    std::unique_lock<std::mutex> lock(m_Lock);
    ++m_nInside;
    ++m_nEntered;
    m_Changed.notify_all();
    const auto limit = std::chrono::milliseconds(std::min<DWORD>(ms, kLongWait));
    m_Changed.wait_for(lock, limit, [this] { return m_bInterrupted; });
    const bool interrupted = m_bInterrupted;
    m_bInterrupted = false;
    lock.unlock();
    if (interrupted && m_bSlowToLeave) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lock.lock();
    --m_nInside;
  }
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bInterrupted = true;
    ++m_nInterrupts;
    m_Changed.notify_all();
  }
  // Until a thread has entered Pump() the nth time.
  bool WaitEntered(int n) {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(kLongWait), [&] { return m_nEntered >= n; });
  }
  int Inside() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_nInside;
  }
  int Interrupts() {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_nInterrupts;
  }

  bool m_bSlowToLeave = false;

 private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bInterrupted = false;
  int m_nInside = 0;
  int m_nEntered = 0;
  int m_nInterrupts = 0;
};

class WaitPump : public ::testing::Test {
 protected:
  void TearDown() override { wce::ResetKernelNames(); }
};

TEST_F(WaitPump, TheWaiterWorksThePumpUntilItSetsTheEvent) {
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CSettingPump pump(ev, 3);
  ASSERT_TRUE(SetEventWaitPump(ev, &pump));
  EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(pump.m_nCalls.load(), 3);
  EXPECT_EQ(pump.m_nLastMs.load(), INFINITE);
  EXPECT_EQ(pump.m_nInterrupts.load(), 1) << "the set from inside the pump tells the pump";
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT) << "the wait consumed the auto-reset event";

  // A wait naming the one event through WaitForMultipleObjects pumps as well; one already set
  // returns without pumping; a zero wait never pumps.
  pump.m_nCalls = 0;
  pump.m_nSetOnCall = 2;
  EXPECT_EQ(WaitForMultipleObjects(1, &ev, FALSE, kLongWait), WAIT_OBJECT_0);
  EXPECT_EQ(pump.m_nCalls.load(), 2);
  EXPECT_LE(pump.m_nLastMs.load(), kLongWait);
  pump.m_nCalls = 0;
  SetEvent(ev);
  EXPECT_EQ(WaitForSingleObject(ev, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
  EXPECT_EQ(pump.m_nCalls.load(), 0);

  // A wait on several objects sleeps as usual.
  HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE both[] = {ev, other};
  pump.m_nSetOnCall = 1;
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
  EXPECT_EQ(pump.m_nCalls.load(), 0);

  ASSERT_TRUE(SetEventWaitPump(ev, nullptr));
  CloseHandle(other);
  CloseHandle(ev);
}

TEST_F(WaitPump, APumpThatNeverSetsTheEventEndsInTheWaitsTimeOut) {
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CBlockingPump pump;
  ASSERT_TRUE(SetEventWaitPump(ev, &pump));
  EXPECT_EQ(WaitForSingleObject(ev, 30), WAIT_TIMEOUT);
  EXPECT_EQ(pump.Inside(), 0);
  ASSERT_TRUE(SetEventWaitPump(ev, nullptr));
  CloseHandle(ev);
}

TEST_F(WaitPump, OnlyAnEventTakesAPump) {
  CSettingPump pump(nullptr, 0);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  HANDLE closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(closed);
  for (HANDLE h : {mutex, closed, static_cast<HANDLE>(nullptr)}) {
    SetLastError(0);
    EXPECT_FALSE(SetEventWaitPump(h, &pump));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  CloseHandle(mutex);
}

struct PumpWaitJob {
  HANDLE ev;
  std::atomic<DWORD> result{0xDEAD};
};

DWORD PumpWaitThread(LPVOID param) {
  auto* job = static_cast<PumpWaitJob*>(param);
  job->result = WaitForSingleObject(job->ev, kLongWait);
  return 0;
}

// A set from another thread, or a pulse, brings the waiter out of the pump with the event; the
// handle it waits through may be closed meanwhile, as for any wait.
TEST_F(WaitPump, ASetFromElsewhereInterruptsThePump) {
  struct Case {
    BOOL manualReset;
    bool pulse;
    DWORD stateAfter;  // a wait of 0 on the event afterwards
  };
  const Case cases[] = {{FALSE, false, WAIT_TIMEOUT},
                        {TRUE, false, WAIT_OBJECT_0},
                        {FALSE, true, WAIT_TIMEOUT},
                        {TRUE, true, WAIT_TIMEOUT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "manual " << c.manualReset << " pulse " << c.pulse);
    HANDLE ev = CreateEventW(nullptr, c.manualReset, FALSE, u"EVENT_PUMPED");
    HANDLE other = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"EVENT_PUMPED");
    CBlockingPump pump;
    ASSERT_TRUE(SetEventWaitPump(ev, &pump));
    PumpWaitJob job;
    job.ev = ev;
    HANDLE th = CreateThread(nullptr, 0, PumpWaitThread, &job, 0, nullptr);
    ASSERT_TRUE(pump.WaitEntered(1));
    EXPECT_TRUE(CloseHandle(ev));
    c.pulse ? PulseEvent(other) : SetEvent(other);
    ASSERT_EQ(WaitForSingleObject(th, kLongWait), WAIT_OBJECT_0);
    EXPECT_EQ(job.result.load(), WAIT_OBJECT_0);
    EXPECT_GE(pump.Interrupts(), 1);
    EXPECT_EQ(WaitForSingleObject(other, 0), c.stateAfter);
    ASSERT_TRUE(SetEventWaitPump(other, nullptr));
    CloseHandle(th);
    CloseHandle(other);
  }
}

// Detaching tells the thread inside to come out and returns only once it has, whether the pump
// is replaced by none or cleared by name; the thread then waits as any other and ends by the event.
TEST_F(WaitPump, DetachWaitsForTheThreadInsideThePump) {
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "cleared by name" : "replaced by none");
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    CBlockingPump pump;
    pump.m_bSlowToLeave = true;
    ASSERT_TRUE(SetEventWaitPump(ev, &pump));
    PumpWaitJob job;
    job.ev = ev;
    HANDLE th = CreateThread(nullptr, 0, PumpWaitThread, &job, 0, nullptr);
    ASSERT_TRUE(pump.WaitEntered(1));
    ASSERT_TRUE(byName ? ClearEventWaitPump(ev, &pump) : SetEventWaitPump(ev, nullptr));
    EXPECT_EQ(pump.Inside(), 0);
    EXPECT_EQ(pump.Interrupts(), 1);
    EXPECT_EQ(WaitForSingleObject(th, 0), WAIT_TIMEOUT);
    SetEvent(ev);
    ASSERT_EQ(WaitForSingleObject(th, kLongWait), WAIT_OBJECT_0);
    EXPECT_EQ(job.result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(pump.Interrupts(), 1) << "a set after the detach does not reach the pump";
    CloseHandle(th);
    CloseHandle(ev);
  }
}

// A clear by name takes off only the pump it names: a late detach of one pump leaves the pump
// attached since in place, and the waits go on working it.
TEST_F(WaitPump, AClearTakesOffOnlyThePumpItNames) {
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CSettingPump attached(ev, 1), other(ev, 1);
  EXPECT_FALSE(ClearEventWaitPump(ev, &attached)) << "nothing attached yet";
  ASSERT_TRUE(SetEventWaitPump(ev, &attached));
  EXPECT_FALSE(ClearEventWaitPump(ev, &other));
  EXPECT_EQ(WaitForSingleObject(ev, kLongWait), WAIT_OBJECT_0);
  EXPECT_EQ(attached.m_nCalls.load(), 1) << "the pump attached was taken off by another's clear";
  EXPECT_EQ(other.m_nInterrupts.load(), 0);
  EXPECT_TRUE(ClearEventWaitPump(ev, &attached));
  EXPECT_EQ(WaitForSingleObject(ev, 20), WAIT_TIMEOUT);
  EXPECT_EQ(attached.m_nCalls.load(), 1) << "a wait still pumped after the clear";
  EXPECT_FALSE(ClearEventWaitPump(ev, &attached));
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  EXPECT_FALSE(ClearEventWaitPump(mutex, &attached));
  CloseHandle(mutex);
  CloseHandle(ev);
}

}  // namespace
