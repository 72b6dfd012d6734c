#include "platform/kernel/CEventObject.h"

#include "platform/kernel/CWaitPump.h"
#include "platform/kernel/kernel.h"

#include <chrono>

CEventObject::CEventObject(bool manualReset, bool initialState)
    : CWaitableObject(Type::Event), m_bManualReset(manualReset), m_bSignalled(initialState) {}

void CEventObject::Set() {
  CDispatcher::WakeList wakes;
  std::unique_lock<std::mutex> lock(Lock());
  m_bSignalled = true;
  CDispatcher::SatisfyWaiters(*this, wakes);
  InterruptPump(lock);
}

void CEventObject::Reset() {
  std::lock_guard<std::mutex> lock(Lock());
  m_bSignalled = false;
}

void CEventObject::Pulse() {
  CDispatcher::WakeList wakes;
  std::unique_lock<std::mutex> lock(Lock());
  m_bSignalled = true;
  CDispatcher::SatisfyWaiters(*this, wakes);
  // What the queued waits left of the pulse goes to the threads pumping now.
  if (m_bSignalled) ++m_dwPulses;
  m_bSignalled = false;
  InterruptPump(lock);
}

void CEventObject::SetData(DWORD data) {
  m_dwData.store(data, std::memory_order_release);
}

DWORD CEventObject::GetData() const {
  return m_dwData.load(std::memory_order_acquire);
}

void CEventObject::SetPump(IWaitPump* pump) {
  std::unique_lock<std::mutex> lock(Lock());
  SwapPump(lock, pump);
}

bool CEventObject::ClearPump(IWaitPump* pump) {
  std::unique_lock<std::mutex> lock(Lock());
  if (m_pPump.load(std::memory_order_relaxed) != pump) return false;
  SwapPump(lock, nullptr);
  return true;
}

void CEventObject::SwapPump(std::unique_lock<std::mutex>& lock, IWaitPump* pump) {
  IWaitPump* old = m_pPump.load(std::memory_order_relaxed);
  m_pPump.store(pump, std::memory_order_relaxed);
  if (old != nullptr) {
    // A thread inside the old pump may be there for good (INFINITE): it is told to come out.
    ++m_nPumpUsers;
    lock.unlock();
    old->Interrupt();
    lock.lock();
    --m_nPumpUsers;
  }
  m_PumpLeft.wait(lock, [this] { return m_nPumpUsers == 0; });
}

bool CEventObject::WaitPumped(DWORD& ms, DWORD& result) {
  // Most events never have a pump: their waits cost no more than a look at the word. A pump
  // attached as the wait starts is missed, and its source sets the event as it does for a wait
  // that does not pump.
  if (m_pPump.load(std::memory_order_relaxed) == nullptr) return false;
  const auto start = std::chrono::steady_clock::now();
  const DWORD total = ms;
  std::unique_lock<std::mutex> lock(Lock());
  const DWORD pulses = m_dwPulses;
  for (;;) {
    if (m_bSignalled) {
      Acquire(0);
      result = WAIT_OBJECT_0;
      return true;
    }
    if (m_dwPulses != pulses && (m_bManualReset || m_dwPulseTaken != m_dwPulses)) {
      m_dwPulseTaken = m_dwPulses;
      result = WAIT_OBJECT_0;
      return true;
    }
    DWORD left = total;
    if (total != INFINITE) {
      const auto spent =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      left = spent.count() >= static_cast<long long>(total) ? 0 : total - static_cast<DWORD>(spent.count());
    }
    if (left == 0) {
      result = WAIT_TIMEOUT;
      return true;
    }
    IWaitPump* pump = m_pPump.load(std::memory_order_relaxed);
    if (pump == nullptr) {
      ms = left;
      return false;
    }
    ++m_nPumpUsers;
    lock.unlock();
    pump->Pump(left);
    lock.lock();
    LeavePump();
  }
}

void CEventObject::InterruptPump(std::unique_lock<std::mutex>& lock) {
  IWaitPump* pump = m_pPump.load(std::memory_order_relaxed);
  if (pump == nullptr) return;
  ++m_nPumpUsers;
  lock.unlock();
  pump->Interrupt();
  lock.lock();
  LeavePump();
}

void CEventObject::LeavePump() {
  if (--m_nPumpUsers == 0) m_PumpLeft.notify_all();
}

bool CEventObject::IsSignalledFor(DWORD) const {
  return m_bSignalled;
}

void CEventObject::Acquire(DWORD) {
  if (!m_bManualReset) m_bSignalled = false;
}
