#include "platform/kernel/CDispatcher.h"

#include "platform/kernel/CWaitableObject.h"
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the kernel sleeps on the state word itself");

// The time SYS_futex takes: two longs on every ABI (the 32-bit one's old timespec), whatever
// width the C library gives struct timespec.
struct FutexTime {
  long tv_sec;
  long tv_nsec;
};

uint32_t* Word(std::atomic<uint32_t>* state) {
  return reinterpret_cast<uint32_t*>(state);
}

// Sleeps while *state is expected, at most `left` when given; any return may be spurious.
void FutexWait(std::atomic<uint32_t>* state, uint32_t expected, const std::chrono::nanoseconds* left) {
  FutexTime time = {};
  if (left != nullptr) {
    time.tv_sec = static_cast<long>(left->count() / 1000000000);
    time.tv_nsec = static_cast<long>(left->count() % 1000000000);
  }
  syscall(SYS_futex, Word(state), FUTEX_WAIT_PRIVATE, expected, left != nullptr ? &time : nullptr, nullptr,
          0);
}

void FutexWake(std::atomic<uint32_t>* state) {
  syscall(SYS_futex, Word(state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

CDispatcher::WakeList::~WakeList() {
  for (size_t i = 0; i < m_nCount; ++i) FutexWake(m_pStates[i]);
}

void CDispatcher::WakeList::Add(std::atomic<uint32_t>* state) {
  if (m_nCount == kHeld) {
    FutexWake(state);
    return;
  }
  m_pStates[m_nCount++] = state;
}

void CDispatcher::Queue(CWaitableObject& obj, WaitLink& link) {
  link.m_pPrev = obj.m_pLastWaiter;
  link.m_pNext = nullptr;
  if (obj.m_pLastWaiter != nullptr) {
    obj.m_pLastWaiter->m_pNext = &link;
  } else {
    obj.m_pFirstWaiter = &link;
  }
  obj.m_pLastWaiter = &link;
  link.m_bQueued = true;
}

void CDispatcher::Unlink(CWaitableObject& obj, WaitLink& link) {
  if (link.m_pPrev != nullptr) {
    link.m_pPrev->m_pNext = link.m_pNext;
  } else {
    obj.m_pFirstWaiter = link.m_pNext;
  }
  if (link.m_pNext != nullptr) {
    link.m_pNext->m_pPrev = link.m_pPrev;
  } else {
    obj.m_pLastWaiter = link.m_pPrev;
  }
  link.m_pPrev = link.m_pNext = nullptr;
  link.m_bQueued = false;
}

uint32_t CDispatcher::Sleep(WaitBlock& block, DWORD ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    uint32_t state = block.m_nState.load(std::memory_order_acquire);
    if (state != kWaiting) return state;
    if (ms == INFINITE) {
      FutexWait(&block.m_nState, kWaiting, nullptr);
      continue;
    }
    const std::chrono::nanoseconds left = deadline - std::chrono::steady_clock::now();
    if (left.count() <= 0) {
      // Whoever moves the word first decides: a waker that won has consumed the object for us.
      if (block.m_nState.compare_exchange_strong(state, kTimedOut, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
        return kTimedOut;
      }
      return state;
    }
    FutexWait(&block.m_nState, kWaiting, &left);
  }
}

DWORD CDispatcher::WaitAny(const std::shared_ptr<CWaitableObject>* objects, size_t count, DWORD ms) {
  const DWORD self = GetCurrentThreadId();
  // The objects' locks in address order, each once, so that two waits naming the same objects
  // never hold one each of two locks they both need.
  CWaitableObject* locks[kMaxWaitObjects];
  for (size_t i = 0; i < count; ++i) locks[i] = objects[i].get();
  size_t nLocks = count;
  if (count > 1) {
    std::sort(locks, locks + count);
    nLocks = static_cast<size_t>(std::unique(locks, locks + count) - locks);
  }
  const auto unlockAll = [&] {
    for (size_t i = nLocks; i-- > 0;) locks[i]->m_Lock.unlock();
  };
  for (size_t i = 0; i < nLocks; ++i) locks[i]->m_Lock.lock();
  for (size_t i = 0; i < count; ++i) {
    if (objects[i]->IsSignalledFor(self)) {
      objects[i]->Acquire(self);
      unlockAll();
      return WAIT_OBJECT_0 + static_cast<DWORD>(i);
    }
  }
  if (ms == 0) {
    unlockAll();
    return WAIT_TIMEOUT;
  }

  WaitBlock block;
  block.m_dwThreadId = self;
  uint64_t queued = 0;  // bit i: links[i] was queued
  for (size_t i = 0; i < count; ++i) {
    // The same object may stand more than once in a wait: the lowest index is the answer.
    bool first = true;
    for (size_t j = 0; j < i && first; ++j) first = objects[j] != objects[i];
    if (!first) continue;
    WaitLink& link = block.m_Links[i];
    link.m_pBlock = &block;
    link.m_nIndex = static_cast<uint32_t>(i);
    Queue(*objects[i], link);
    queued |= uint64_t{1} << i;
  }
  unlockAll();

  const uint32_t state = Sleep(block, ms);
  // The waker took the link it satisfied us by out of its queue before it moved the word; the
  // others may still stand in theirs (a waker that found us done takes ours out as it passes).
  for (size_t i = 0; i < count; ++i) {
    if (i == state || (queued & (uint64_t{1} << i)) == 0) continue;
    CWaitableObject& obj = *objects[i];
    std::lock_guard<std::mutex> lock(obj.m_Lock);
    if (block.m_Links[i].m_bQueued) Unlink(obj, block.m_Links[i]);
  }
  return state == kTimedOut ? WAIT_TIMEOUT : WAIT_OBJECT_0 + state;
}

void CDispatcher::SatisfyWaiters(CWaitableObject& obj, WakeList& wakes) {
  while (WaitLink* link = obj.m_pFirstWaiter) {
    WaitBlock* block = link->m_pBlock;
    const DWORD threadId = block->m_dwThreadId;
    if (!obj.IsSignalledFor(threadId)) break;
    const uint32_t index = link->m_nIndex;
    std::atomic<uint32_t>* state = &block->m_nState;
    // Out of the queue first: once the word has moved, the block is the waiter's again.
    Unlink(obj, *link);
    uint32_t expected = kWaiting;
    if (state->compare_exchange_strong(expected, index, std::memory_order_acq_rel,
                                       std::memory_order_relaxed)) {
      obj.Acquire(threadId);
      wakes.Add(state);
    }
  }
}
