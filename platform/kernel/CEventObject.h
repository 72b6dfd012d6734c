// Event: manual or auto reset, with the CE event data word carried beside the state, and the wait
// pump a device may attach to it (CWaitPump.h).
#pragma once

#include "platform/kernel/CWaitableObject.h"

#include <atomic>
#include <condition_variable>

class IWaitPump;

class CEventObject : public CWaitableObject {
 public:
  CEventObject(bool manualReset, bool initialState);

  void Set();
  void Reset();
  // Releases the threads waiting now (one for auto reset) and leaves the event reset.
  void Pulse();
  void SetData(DWORD data);
  DWORD GetData() const;

  // nullptr detaches; returns once no thread is inside the pump it replaces.
  void SetPump(IWaitPump* pump);
  // Detaches pump if it is the one attached (false otherwise), as SetPump(nullptr) does.
  bool ClearPump(IWaitPump* pump);
  // A wait on this event alone. False when no pump is attached: the caller waits as usual.
  // Otherwise `result` is WAIT_OBJECT_0 or WAIT_TIMEOUT; a pump detached meanwhile hands the
  // rest of the wait back to the caller (false, `ms` left).
  bool WaitPumped(DWORD& ms, DWORD& result);

  bool IsSignalledFor(DWORD threadId) const override;
  void Acquire(DWORD threadId) override;

 private:
  // After a set or pulse: the pump, if any, is told outside the event's lock (it may take locks
  // of its own that are held around a SetEvent), and cannot be detached until told.
  void InterruptPump(std::unique_lock<std::mutex>& lock);
  // Under the event's lock: attaches pump in place of the one attached, and returns once no
  // thread is inside the one replaced.
  void SwapPump(std::unique_lock<std::mutex>& lock, IWaitPump* pump);
  void LeavePump();

  const bool m_bManualReset;
  bool m_bSignalled;  // guarded by Lock()
  // Set beside the state, read by whoever the event woke: a word of its own, ordered with the
  // set that follows it by the event's lock.
  std::atomic<DWORD> m_dwData{0};
  // Written under Lock(); read without it only to see that there is none.
  std::atomic<IWaitPump*> m_pPump{nullptr};
  int m_nPumpUsers = 0;  // threads inside Pump() or Interrupt(); guarded by Lock()
  // Pulses that found no queued wait to take them all, for the threads inside the pump (a pump
  // wait is not queued); auto reset: the last one a pumping thread took. Guarded by Lock().
  DWORD m_dwPulses = 0;
  DWORD m_dwPulseTaken = 0;
  std::condition_variable m_PumpLeft;  // m_nPumpUsers fell to 0
};
