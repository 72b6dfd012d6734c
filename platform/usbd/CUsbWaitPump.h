// Lets the thread that waits for a pending IN transfer's event receive the device's bytes itself.
// Attached to the event (the transfer's notify param) while the transfer waits, it polls the
// device's socket inside the wait and completes the endpoint's pending transfers in issue order,
// so an arrival wakes the waiter alone, not a backend thread that would then wake the waiter.
#pragma once

#include "platform/kernel/CWaitPump.h"
#include "platform/usbd/CWakeFd.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace wce {

class CUsbDevice;
struct CUsbTransfer;

class CUsbWaitPump : public IWaitPump {
 public:
  CUsbWaitPump() = default;
  CUsbWaitPump(const CUsbWaitPump&) = delete;
  CUsbWaitPump& operator=(const CUsbWaitPump&) = delete;

  // Attaches to the transfer's event; false when its param is no event (nothing changes then).
  bool Attach(CUsbTransfer* t);
  // Detaches, if attached, and returns once no thread is inside Pump. Never called by a thread
  // inside this pump.
  void Detach();

  void Pump(DWORD ms) override;
  void Interrupt() override;

 private:
  enum class State { kDetached, kAttached, kDetaching };
  // A short sleep on the interrupt alone, for a wait that comes while no transfer is attached.
  void Nap(DWORD ms);

  CWakeFd m_Wake;
  std::atomic<bool> m_bInterrupted{false};
  // Threads inside Pump; changed under m_Lock, read by Interrupt without it.
  std::atomic<int> m_nInside{0};

  std::mutex m_Lock;
  std::condition_variable m_Left;
  State m_State = State::kDetached;  // guarded by m_Lock, as are the two below
  HANDLE m_hEvent = nullptr;
  // Kept alive by the pump while attached: a waiter may pump after the device was detached.
  std::shared_ptr<CUsbDevice> m_pDevice;
  BYTE m_byEndpoint = 0;
};

}  // namespace wce
