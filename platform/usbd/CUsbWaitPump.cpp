#include "platform/usbd/CUsbWaitPump.h"

#include "platform/kernel/kernel.h"
#include "platform/usbd/CUsbDevice.h"

#include <chrono>
#include <climits>
#include <poll.h>

namespace wce {

namespace {

// A wait that still comes to a pump taken off its event looks at the event again this often.
const int kDetachedNapMs = 10;

// The pump the calling thread is inside: the completions it runs itself need not wake it.
thread_local const CUsbWaitPump* t_pInside = nullptr;

}  // namespace

bool CUsbWaitPump::Attach(CUsbTransfer* t) {
  const HANDLE ev = static_cast<HANDLE>(t->m_pParam);
  if (!ev || m_Wake.Fd() < 0) return false;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_State = State::kAttached;
    m_hEvent = ev;
    m_pDevice = t->m_pDevice;
    m_byEndpoint = t->m_byEndpoint;
    m_bInterrupted.store(false);
  }
  const bool attached = SetEventWaitPump(ev, this) != FALSE;
  if (!attached) {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_State = State::kDetached;
    m_hEvent = nullptr;
    m_pDevice.reset();
  }
  return attached;
}

void CUsbWaitPump::Detach() {
  HANDLE ev;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_State != State::kAttached) return;
    // From here a wait that comes to the pump returns at once and re-checks its event, until the
    // kernel no longer hands it the pump.
    m_State = State::kDetaching;
    ev = m_hEvent;
  }
  Interrupt();
  // Only if still ours: a transfer closed late (its event closed meanwhile and the handle given
  // to another event) must not take off the pump of another transfer.
  ClearEventWaitPump(ev, this);
  // A wait on an event closed meanwhile is no longer the kernel's to wait for: it is ours.
  std::shared_ptr<CUsbDevice> device;
  {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Left.wait(lock, [this] { return m_nInside.load() == 0; });
    m_State = State::kDetached;
    m_hEvent = nullptr;
    device = std::move(m_pDevice);
  }
}

void CUsbWaitPump::Pump(DWORD ms) {
  std::shared_ptr<CUsbDevice> device;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_State == State::kDetaching) return;
    if (m_State == State::kAttached) {
      device = m_pDevice;
      m_nInside.fetch_add(1);
    }
  }
  if (!device) {
    // Only a wait that began on an event closed since can still come here.
    Nap(ms);
    return;
  }
  const CUsbWaitPump* outer = t_pInside;
  t_pInside = this;
  const BYTE endpoint = m_byEndpoint;
  const int socket = device->InPollFd();
  device->EnterPump(endpoint);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms == INFINITE ? 0 : ms);
  for (;;) {
    if (m_bInterrupted.exchange(false)) break;
    const bool watch = device->PumpStep(endpoint);
    // The completions just run may have set the event.
    if (m_bInterrupted.load()) continue;
    int wait = -1;
    if (ms != INFINITE) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      wait = left.count() < INT_MAX ? static_cast<int>(left.count()) : INT_MAX;
    }
    pollfd p[2] = {{m_Wake.Fd(), POLLIN, 0}, {socket, POLLIN, 0}};
    const int ready = poll(p, watch ? 2 : 1, wait);
    if (ready > 0 && (p[0].revents & POLLIN)) m_Wake.Drain();
  }
  device->LeavePump(endpoint);
  t_pInside = outer;
  std::lock_guard<std::mutex> lock(m_Lock);
  m_nInside.fetch_sub(1);
  m_Left.notify_all();
}

void CUsbWaitPump::Interrupt() {
  m_bInterrupted.store(true);
  // The flag and the count are both sequentially consistent: either a thread entering sees the
  // flag before it sleeps, or the count shows it here and the eventfd wakes it.
  if (m_nInside.load() > (t_pInside == this ? 1 : 0)) m_Wake.Signal();
}

void CUsbWaitPump::Nap(DWORD ms) {
  if (m_bInterrupted.exchange(false)) return;
  pollfd p{m_Wake.Fd(), POLLIN, 0};
  if (poll(&p, 1, ms < static_cast<DWORD>(kDetachedNapMs) ? static_cast<int>(ms) : kDetachedNapMs) > 0)
    m_Wake.Drain();
}

}  // namespace wce
