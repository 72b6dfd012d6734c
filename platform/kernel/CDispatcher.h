// The wait. A waiting thread queues a wait block on each object it waits for, under that object's
// own lock; whoever signals an object hands it to the queued waits in arrival order (an auto-reset
// event or a mutex to the first only), so a satisfied wait has already consumed exactly the object
// it reports. A wait on several objects holds all their locks (taken in address order) while it
// looks at them and queues, so it sees them all at one instant; a wait on one object, and every
// set, takes that object's lock alone. A wait block and its links live on the waiting thread's
// stack: a wait allocates nothing.
//
// A block's state word says whether it still waits, timed out, or which object satisfied it: the
// one who moves it from waiting wins, and the waiter sleeps on that word (a futex). A waker that
// won touches nothing of the block after its move but the word's address, which it hands to the
// kernel to wake: harmless once the waiter has returned (a spare wake-up at worst, which every
// sleeper on a word tolerates), so neither side waits for the other to be done with the block.
#pragma once

#include "platform/kernel/wcetypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class CWaitableObject;

// The most objects one wait may name (MAXIMUM_WAIT_OBJECTS of the kernel's interface).
constexpr size_t kMaxWaitObjects = 64;

class CDispatcher {
 public:
  struct WaitBlock;
  // A wait block's place in the queue of one object it waits for; guarded by that object's lock.
  struct WaitLink {
    WaitBlock* m_pBlock;
    WaitLink* m_pPrev;
    WaitLink* m_pNext;
    uint32_t m_nIndex;  // the lowest index of the object in the wait: the answer it gives
    bool m_bQueued;
  };
  static constexpr uint32_t kWaiting = 0xFFFFFFFFu;
  static constexpr uint32_t kTimedOut = 0xFFFFFFFEu;
  struct WaitBlock {
    // kWaiting, kTimedOut, or the index of the object that satisfied the wait.
    std::atomic<uint32_t> m_nState{kWaiting};
    DWORD m_dwThreadId = 0;
    // links[i] stands in the queue of objects[i] when i is that object's first place in the wait;
    // filled only as far as the wait names objects.
    WaitLink m_Links[kMaxWaitObjects];
  };

  // The waits satisfied under an object's lock, to be woken after it is let go: declared before
  // the lock's guard, it wakes them as the scope ends, once the guard has unlocked.
  class WakeList {
   public:
    WakeList() = default;
    WakeList(const WakeList&) = delete;
    WakeList& operator=(const WakeList&) = delete;
    ~WakeList();
    // With the object's lock held; the block may be gone by the time it is woken.
    void Add(std::atomic<uint32_t>* state);

   private:
    static constexpr size_t kHeld = 8;  // more are woken at once, under the lock
    std::atomic<uint32_t>* m_pStates[kHeld];
    size_t m_nCount = 0;
  };

  // Wait-any over count objects (1 to kMaxWaitObjects). Returns WAIT_OBJECT_0 + index of the
  // object that satisfied the wait (the lowest one signalled at entry), or WAIT_TIMEOUT.
  static DWORD WaitAny(const std::shared_ptr<CWaitableObject>* objects, size_t count, DWORD ms);

  // Called with obj's lock held after obj may have become signalled; the satisfied waits go to
  // wakes, which the caller wakes once it let go of the lock.
  static void SatisfyWaiters(CWaitableObject& obj, WakeList& wakes);

 private:
  // Appends link at the end of obj's queue; obj's lock held.
  static void Queue(CWaitableObject& obj, WaitLink& link);
  // Takes link out of obj's queue; obj's lock held.
  static void Unlink(CWaitableObject& obj, WaitLink& link);
  // Sleeps until the block is satisfied or ms (INFINITE allowed) have passed since start.
  static uint32_t Sleep(WaitBlock& block, DWORD ms);
};
