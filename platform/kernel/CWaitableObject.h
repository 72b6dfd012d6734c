// A kernel object that threads can wait for. Its state and its queue of waits change under its
// own lock (CDispatcher.h tells how a wait uses it).
#pragma once

#include "platform/kernel/CDispatcher.h"
#include "platform/kernel/CKernelObject.h"

#include <mutex>

class CWaitableObject : public CKernelObject {
 public:
  using CKernelObject::CKernelObject;

  // Both called with Lock() held.
  virtual bool IsSignalledFor(DWORD threadId) const = 0;
  // What a satisfied wait does to the object (auto-reset, mutex ownership).
  virtual void Acquire(DWORD threadId) = 0;

 protected:
  std::mutex& Lock() const { return m_Lock; }

 private:
  friend class CDispatcher;
  mutable std::mutex m_Lock;
  // The waits queued on this object, in arrival order; guarded by m_Lock.
  CDispatcher::WaitLink* m_pFirstWaiter = nullptr;
  CDispatcher::WaitLink* m_pLastWaiter = nullptr;
};
