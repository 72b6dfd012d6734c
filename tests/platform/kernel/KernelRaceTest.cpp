// Many threads at once on the same kernel objects. Each test makes its own verdict from counts
// and states that no schedule can change; the schedules themselves are what ThreadSanitizer and
// the ARM build under emulation look at.
#include "platform/kernel/kernel.h"
#include "platform/kernel/KernelHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr DWORD kLongWait = 10000;

class KernelRace : public ::testing::Test {
 protected:
  void TearDown() override { wce::ResetKernelNames(); }
};

// Runs body(i) on n threads that all start together once every one of them is up.
template <class Body>
void RunTogether(int n, Body body) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> up{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      ++up;
      WaitForSingleObject(go, INFINITE);
      body(i);
    });
  }
  while (up.load() < n) std::this_thread::yield();
  SetEvent(go);
  for (std::thread& t : threads) t.join();
  CloseHandle(go);
}

// An auto-reset event or a mutex passed from thread to thread as the only key to a room: each
// wait that reports it has consumed it alone, so no two threads are ever inside at once and no
// pass is lost. The waits are single and several-object ones, some with a time-out that the
// thread then retries, some naming the key twice.
TEST_F(KernelRace, AKeyIsTakenByExactlyOneWaitAtATime) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 400;
  enum class Key { AutoResetEvent, Mutex };
  for (Key kind : {Key::AutoResetEvent, Key::Mutex}) {
    SCOPED_TRACE(kind == Key::Mutex ? "mutex" : "auto-reset event");
    HANDLE key = kind == Key::Mutex ? CreateMutexW(nullptr, FALSE, nullptr)
                                    : CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> wrongIndex{0};
    int passes = 0;  // only ever touched by the thread holding the key
    RunTogether(kThreads, [&](int i) {
      for (int round = 0; round < kRounds; ++round) {
        DWORD got = WAIT_TIMEOUT;
        DWORD expected = WAIT_OBJECT_0;
        while (got == WAIT_TIMEOUT) {
          switch ((i + round) % 4) {
            case 0:
              got = WaitForSingleObject(key, INFINITE);
              break;
            case 1:
              got = WaitForSingleObject(key, 1);
              break;
            case 2: {
              HANDLE both[] = {never, key};
              got = WaitForMultipleObjects(2, both, FALSE, 1);
              expected = WAIT_OBJECT_0 + 1;
              break;
            }
            default: {
              HANDLE twice[] = {key, never, key};
              got = WaitForMultipleObjects(3, twice, FALSE, INFINITE);
              break;
            }
          }
        }
        if (got != expected) ++wrongIndex;
        if (inside.fetch_add(1) != 0) ++overlaps;
        ++passes;
        inside.fetch_sub(1);
        kind == Key::Mutex ? ReleaseMutex(key) : SetEvent(key);
      }
    });
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(wrongIndex.load(), 0);
    EXPECT_EQ(passes, kThreads * kRounds);
    EXPECT_EQ(WaitForSingleObject(key, 0), WAIT_OBJECT_0) << "the key was handed back at the end";
    CloseHandle(key);
    CloseHandle(never);
  }
}

// Waits of every ending at once: by their event, by their time-out, and through a handle closed
// under them (a wait that looked the handle up before the close holds the object, and a set
// through another handle ends it; one that came after fails at once, consuming nothing).
TEST_F(KernelRace, WaitsEndByEventTimeOutAndCloseAllAtOnce) {
  constexpr int kEach = 4;
  HANDLE byEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE closed[kEach];
  HANDLE keep[kEach];
  for (int i = 0; i < kEach; ++i) {
    const std::u16string name = u"EVENT_RACE_" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    closed[i] = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    keep[i] = OpenEventW(EVENT_ALL_ACCESS, FALSE, name.c_str());
  }
  std::atomic<int> ready{0};
  DWORD results[3 * kEach];
  std::vector<std::thread> threads;
  for (int i = 0; i < 3 * kEach; ++i) {
    threads.emplace_back([&, i] {
      const int kind = i % 3;
      const int k = i / 3;
      ++ready;
      if (kind == 0) results[i] = WaitForSingleObject(byEvent, kLongWait);
      if (kind == 1) results[i] = WaitForSingleObject(never, 20);
      if (kind == 2) {
        HANDLE h[] = {never, closed[k]};
        results[i] = WaitForMultipleObjects(2, h, FALSE, kLongWait);
      }
    });
  }
  while (ready.load() < 3 * kEach) std::this_thread::yield();
  for (int k = 0; k < kEach; ++k) EXPECT_TRUE(CloseHandle(closed[k]));
  SetEvent(byEvent);
  for (int k = 0; k < kEach; ++k) SetEvent(keep[k]);
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 3 * kEach; ++i) {
    const int kind = i % 3;
    if (kind == 2) {
      // Its set was consumed by the wait exactly when the wait got the object.
      const DWORD left = WaitForSingleObject(keep[i / 3], 0);
      EXPECT_TRUE((results[i] == WAIT_OBJECT_0 + 1 && left == WAIT_TIMEOUT) ||
                  (results[i] == WAIT_FAILED && left == WAIT_OBJECT_0))
          << "thread " << i << ": " << results[i] << ", left " << left;
      continue;
    }
    EXPECT_EQ(results[i], kind == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << "thread " << i;
  }
  for (HANDLE h : keep) CloseHandle(h);
  for (HANDLE h : {byEvent, never}) CloseHandle(h);
}

// Sets, resets and pulses of one manual-reset event from several threads while others wait on
// it alone and beside another object, with short time-outs: nothing is lost or left queued, so
// a last set ends every wait, however the storm went.
TEST_F(KernelRace, SetResetStormsLeaveNoWaitBehind) {
  constexpr int kStormers = 3;
  constexpr int kWaiters = 4;
  constexpr int kOps = 3000;
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE other = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> stormersDone{0};
  std::atomic<int> finalWaits{0};
  RunTogether(kStormers + kWaiters, [&](int i) {
    if (i < kStormers) {
      for (int op = 0; op < kOps; ++op) {
        switch ((op + i) % 5) {
          case 0:
          case 1:
            SetEvent(ev);
            break;
          case 2:
          case 3:
            ResetEvent(ev);
            break;
          default:
            PulseEvent(op % 2 ? ev : other);
        }
      }
      if (++stormersDone == kStormers) {
        SetEvent(ev);
        SetEvent(over);
      }
      return;
    }
    HANDLE pair[] = {other, ev};
    while (WaitForSingleObject(over, 0) == WAIT_TIMEOUT) {
      i % 2 ? WaitForSingleObject(ev, 1) : WaitForMultipleObjects(2, pair, FALSE, 1);
    }
    // The storm is over and the event set for good: both kinds of wait end at once.
    if (WaitForSingleObject(ev, kLongWait) == WAIT_OBJECT_0 &&
        WaitForMultipleObjects(2, pair, FALSE, kLongWait) == WAIT_OBJECT_0 + 1) {
      ++finalWaits;
    }
  });
  EXPECT_EQ(finalWaits.load(), kWaiters);
  for (HANDLE h : {ev, other, over}) CloseHandle(h);
}

// Closes racing look-ups of the same handles: each call answers as for an open handle or as
// for a closed one, and an object is gone only once nothing holds it (the sanitizers' view).
TEST_F(KernelRace, LookUpsRacingClosesSeeTheHandleOpenOrClosed) {
  constexpr int kHandles = 300;
  std::vector<HANDLE> handles;
  for (int i = 0; i < kHandles; ++i) handles.push_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::atomic<int> oddAnswers{0};
  RunTogether(4, [&](int t) {
    if (t == 0) {
      for (HANDLE h : handles) EXPECT_TRUE(CloseHandle(h));
      return;
    }
    for (int round = 0; round < 3; ++round) {
      for (HANDLE h : handles) {
        SetLastError(0);
        if (SetEvent(h)) {
          const DWORD r = WaitForSingleObject(h, 0);
          if (r != WAIT_OBJECT_0 && !(r == WAIT_FAILED && GetLastError() == ERROR_INVALID_HANDLE))
            ++oddAnswers;
        } else if (GetLastError() != ERROR_INVALID_HANDLE) {
          ++oddAnswers;
        }
      }
    }
  });
  EXPECT_EQ(oddAnswers.load(), 0);
  for (HANDLE h : handles) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
}

// Far more handles than the table keeps in its slots, open at once and then opened and closed
// in turn: every one answers while open, every value is new, and a closed one stays refused
// whatever took its place.
TEST_F(KernelRace, HandlesStayUniqueAndStaleOnesAreRefusedPastTheTablesSize) {
  constexpr int kOpenAtOnce = 5000;
  std::vector<HANDLE> open;
  std::set<uintptr_t> seen;
  for (int i = 0; i < kOpenAtOnce; ++i) {
    HANDLE h = CreateEventW(nullptr, FALSE, i % 2 == 0, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(h)).second);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(h) % 4, 0u);
    open.push_back(h);
  }
  for (int i = 0; i < kOpenAtOnce; ++i) {
    ASSERT_EQ(WaitForSingleObject(open[i], 0), i % 2 == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT) << i;
  }
  for (HANDLE h : open) ASSERT_TRUE(CloseHandle(h));
  // As many again, open while the stale ones are tried: they took the places the stale ones had.
  std::vector<HANDLE> stale = open;
  open.clear();
  for (int i = 0; i < kOpenAtOnce; ++i) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(seen.insert(reinterpret_cast<uintptr_t>(h)).second) << "a value came back";
    open.push_back(h);
  }
  for (HANDLE h : stale) {
    SetLastError(0);
    ASSERT_FALSE(SetEvent(h));
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  }
  for (HANDLE h : open) {
    ASSERT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "no set through a stale handle reached it";
    ASSERT_TRUE(CloseHandle(h));
  }
}

// A clock held, moved on and let go by one thread while others read it: no reader ever sees it
// go back. The readers read a fixed number of times and, however late the mover starts, on until
// it has gone round a fixed number of times; the mover goes round until they are done.
TEST_F(KernelRace, TheTickNeverGoesBackWhileTheClockIsHeldAndLetGo) {
  constexpr int kReaders = 3;
  constexpr int kReads = 20000;
  constexpr int kRounds = 1000;
  std::atomic<int> readersDone{0};
  std::atomic<int> backwards{0};
  std::atomic<int> rounds{0};
  RunTogether(1 + kReaders, [&](int i) {
    if (i == 0) {
      while (readersDone.load() < kReaders) {
        wce::HoldTick();
        wce::AdvanceTick(1);
        wce::ReleaseTick();
        ++rounds;
      }
      return;
    }
    DWORD last = GetTickCount();
    for (int read = 0; read < kReads || rounds.load() < kRounds; ++read) {
      const DWORD now = GetTickCount();
      if (now - last >= 0x80000000u) ++backwards;
      last = now;
    }
    ++readersDone;
  });
  EXPECT_EQ(backwards.load(), 0);
  EXPECT_GE(rounds.load(), kRounds);
}

}  // namespace
