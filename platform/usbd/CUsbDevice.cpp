#include "platform/usbd/CUsbDevice.h"

#include <algorithm>

namespace wce {

CUsbDevice::CUsbDevice(const DeviceSpec& desc) {
  m_Endpoints.resize(desc.m_Interfaces.size());
  m_Interfaces.resize(desc.m_Interfaces.size());
  for (size_t i = 0; i < desc.m_Interfaces.size(); ++i) {
    const InterfaceSpec& is = desc.m_Interfaces[i];
    for (const EndpointSpec& es : is.m_Endpoints) {
      USB_ENDPOINT ep{};
      ep.dwCount = sizeof(USB_ENDPOINT);
      ep.Descriptor.bLength = sizeof(USB_ENDPOINT_DESCRIPTOR);
      ep.Descriptor.bDescriptorType = USB_ENDPOINT_DESCRIPTOR_TYPE;
      ep.Descriptor.bEndpointAddress = es.m_byAddress;
      ep.Descriptor.bmAttributes = USB_ENDPOINT_TYPE_BULK;
      ep.Descriptor.wMaxPacketSize = es.m_nMaxPacketSize;
      m_Endpoints[i].push_back(ep);
      if (es.m_byAddress & USB_ENDPOINT_DIRECTION_MASK) m_In[es.m_byAddress];
    }
    USB_INTERFACE& itf = m_Interfaces[i];
    itf.dwCount = sizeof(USB_INTERFACE);
    itf.Descriptor.bLength = sizeof(USB_INTERFACE_DESCRIPTOR);
    itf.Descriptor.bDescriptorType = USB_INTERFACE_DESCRIPTOR_TYPE;
    itf.Descriptor.bInterfaceNumber = static_cast<UCHAR>(i);
    itf.Descriptor.bNumEndpoints = static_cast<UCHAR>(is.m_Endpoints.size());
    itf.Descriptor.bInterfaceClass = is.m_byInterfaceClass;
    itf.Descriptor.bInterfaceSubClass = is.m_byInterfaceSubClass;
    itf.Descriptor.bInterfaceProtocol = is.m_byInterfaceProtocol;
    itf.lpEndpoints = m_Endpoints[i].empty() ? nullptr : m_Endpoints[i].data();
  }
  m_Config.dwCount = sizeof(USB_CONFIGURATION);
  m_Config.Descriptor.bLength = sizeof(USB_CONFIGURATION_DESCRIPTOR);
  m_Config.Descriptor.bDescriptorType = USB_CONFIGURATION_DESCRIPTOR_TYPE;
  m_Config.Descriptor.bNumInterfaces = static_cast<UCHAR>(desc.m_Interfaces.size());
  m_Config.Descriptor.bConfigurationValue = 1;
  m_Config.Descriptor.bmAttributes = 0x80;
  m_Config.dwNumInterfaces = static_cast<DWORD>(m_Interfaces.size());
  m_Config.lpInterfaces = m_Interfaces.empty() ? nullptr : m_Interfaces.data();

  m_Device.dwCount = sizeof(USB_DEVICE);
  m_Device.Descriptor.bLength = sizeof(USB_DEVICE_DESCRIPTOR);
  m_Device.Descriptor.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
  m_Device.Descriptor.bcdUSB = 0x0200;
  m_Device.Descriptor.bDeviceClass = desc.m_byDeviceClass;
  m_Device.Descriptor.bDeviceSubClass = desc.m_byDeviceSubClass;
  m_Device.Descriptor.bDeviceProtocol = desc.m_byDeviceProtocol;
  m_Device.Descriptor.bMaxPacketSize0 = 64;
  m_Device.Descriptor.idVendor = desc.m_nVendorId;
  m_Device.Descriptor.idProduct = desc.m_nProductId;
  m_Device.Descriptor.bcdDevice = desc.m_nRelease;
  m_Device.Descriptor.bNumConfigurations = 1;
  m_Device.lpConfigs = &m_Config;
  m_Device.lpActiveConfig = &m_Config;
}

CUsbDevice::~CUsbDevice() {
  for (CUsbTransfer* t : m_SpareTransfers) delete t;
}

void CUsbDevice::DoneList::Add(CUsbTransfer* t) {
  t->m_pNextDone = nullptr;
  if (m_pLast != nullptr) {
    m_pLast->m_pNextDone = t;
  } else {
    m_pFirst = t;
  }
  m_pLast = t;
}

CUsbTransfer* CUsbDevice::TakeTransfer() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_SpareTransfers.empty()) {
      CUsbTransfer* t = m_SpareTransfers.back();
      m_SpareTransfers.pop_back();
      return t;
    }
  }
  return new CUsbTransfer;
}

void CUsbDevice::OnTransferIssued(BYTE, DWORD, DWORD) {}

void CUsbDevice::WakeBackend() {}

int CUsbDevice::InPollFd() const {
  return -1;
}

void CUsbDevice::SetPumpHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_PumpHook = std::move(hook);
}

BOOL CUsbDevice::Reenumerate() {
  return FALSE;
}

bool CUsbDevice::HasEndpoint(BYTE endpoint) const {
  for (const auto& eps : m_Endpoints)
    for (const USB_ENDPOINT& ep : eps)
      if (ep.Descriptor.bEndpointAddress == endpoint) return true;
  return false;
}

BOOL CUsbDevice::RegisterNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param) {
  if (!routine) return FALSE;
  std::lock_guard<std::mutex> lock(m_Lock);
  m_pfnNotify = routine;
  m_pNotifyParam = param;
  return TRUE;
}

BOOL CUsbDevice::UnRegisterNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_pfnNotify != routine || m_pNotifyParam != param) return FALSE;
  m_pfnNotify = nullptr;
  m_pNotifyParam = nullptr;
  return TRUE;
}

CUsbPipe* CUsbDevice::OpenPipe(LPCUSB_ENDPOINT_DESCRIPTOR endpoint) {
  if (!endpoint || !HasEndpoint(endpoint->bEndpointAddress) || IsGone()) return nullptr;
  CUsbPipe* pipe = new CUsbPipe;
  pipe->m_pDevice = shared_from_this();
  pipe->m_byEndpoint = endpoint->bEndpointAddress;
  return pipe;
}

BOOL CUsbDevice::ClosePipe(CUsbPipe* pipe) {
  if (!pipe) return FALSE;
  delete pipe;
  return TRUE;
}

void CUsbDevice::CompleteLocked(CUsbTransfer* t, DWORD bytes, DWORD error, DoneList& done) {
  t->m_bComplete = true;
  t->m_dwBytes = bytes;
  t->m_dwError = error;
  if (t->m_pfnNotify) {
    ++t->m_nCallbacksDue;
    done.Add(t);
  }
  m_Changed.notify_all();
}

void CUsbDevice::ServeInLocked(BYTE endpoint, DoneList& done, std::unique_lock<std::mutex>& lock) {
  InEndpoint& in = m_In[endpoint];
  const bool stalled = m_Stalled[endpoint];
  while (!in.m_Pending.empty()) {
    CUsbTransfer* t = in.m_Pending.front();
    if (m_bGone) {
      CompleteLocked(t, 0, USB_DEVICE_NOT_RESPONDING_ERROR, done);
    } else if (stalled) {
      CompleteLocked(t, 0, USB_STALL_ERROR, done);
    } else if (t->m_dwLength == 0) {
      CompleteLocked(t, 0, USB_NO_ERROR, done);
    } else {
      if (m_bInEnded) break;
      // A bulk IN transfer ends with a short packet: it takes what is there, up to its length.
      // The transfers waiting behind it with a length of their own are filled by the same move.
      InPart parts[kMaxInParts];
      size_t count = 0;
      for (size_t i = 0; i < in.m_Pending.size() && count < kMaxInParts; ++i) {
        CUsbTransfer* next = in.m_Pending[i];
        if (next->m_dwLength == 0) break;
        parts[count++] = InPart{next->m_pData, next->m_dwLength};
      }
      bool ended = false;
      // The transfers received into stay at the front of the list meanwhile: only a holder of
      // m_ReceiveLock takes one off it.
      lock.unlock();
      DWORD n = ReceiveInParts(endpoint, parts, count, &ended);
      lock.lock();
      if (n == 0) {
        // The transfers still pending fail when the backend lets the device go.
        m_bInEnded = ended;
        break;
      }
      size_t served = 0;
      while (served < count) {
        const DWORD taken = n < parts[served].m_dwLength ? n : parts[served].m_dwLength;
        CompleteLocked(in.m_Pending[served], taken, USB_NO_ERROR, done);
        n -= taken;
        ++served;
        if (taken < parts[served - 1].m_dwLength || n == 0) break;
      }
      in.m_Pending.erase(in.m_Pending.begin(), in.m_Pending.begin() + static_cast<std::ptrdiff_t>(served));
      continue;
    }
    in.m_Pending.erase(in.m_Pending.begin());
  }
}

DWORD CUsbDevice::ReceiveInParts(BYTE endpoint, const InPart* parts, size_t count, bool* ended) {
  DWORD total = 0;
  for (size_t i = 0; i < count; ++i) {
    const DWORD n = ReceiveIn(endpoint, parts[i].m_pData, parts[i].m_dwLength, ended);
    total += n;
    if (n < parts[i].m_dwLength) break;
  }
  return total;
}

void CUsbDevice::RunCallbacks(const DoneList& done) {
  for (CUsbTransfer *t = done.m_pFirst, *next = nullptr; t != nullptr; t = next) {
    // Once its routine is counted as returned, a transfer may be closed and serve another one.
    next = t->m_pNextDone;
    t->m_pfnNotify(t->m_pParam);
    std::lock_guard<std::mutex> lock(m_Lock);
    --t->m_nCallbacksDue;
    m_Changed.notify_all();
  }
}

CUsbTransfer* CUsbDevice::IssueBulkTransfer(CUsbPipe* pipe, LPTRANSFER_NOTIFY_ROUTINE notify, LPVOID param,
                                            DWORD flags, DWORD size, LPVOID data) {
  if (!pipe || (size > 0 && !data)) return nullptr;
  CUsbDevice* dev = pipe->m_pDevice.get();
  const bool in = (pipe->m_byEndpoint & USB_ENDPOINT_DIRECTION_MASK) != 0;
  if (in != ((flags & USB_IN_TRANSFER) != 0)) return nullptr;
  if (dev->IsGone()) return nullptr;

  CUsbTransfer* t = dev->TakeTransfer();
  t->m_pDevice = pipe->m_pDevice;
  t->m_byEndpoint = pipe->m_byEndpoint;
  t->m_dwFlags = flags;
  t->m_pData = static_cast<BYTE*>(data);
  t->m_dwLength = size;
  t->m_pfnNotify = notify;
  t->m_pParam = param;
  dev->OnTransferIssued(t->m_byEndpoint, size, flags);

  DoneList done;
  bool wake = false;
  if (in) {
    // Its waiter is to receive the bytes itself when it waits for an event of its own: then no
    // other thread need wake for them. It receives them for every transfer pending by then, so
    // the transfers a driver issues one after the other are filled by one receive, not one each.
    bool pumped = false;
    if (param && dev->InPollFd() >= 0) {
      if (!t->m_pPump) t->m_pPump = std::make_unique<CUsbWaitPump>();
      pumped = t->m_pPump->Attach(t);
    }
    std::unique_lock<std::mutex> receive(dev->m_ReceiveLock, std::defer_lock);
    if (!pumped) receive.lock();
    std::unique_lock<std::mutex> lock(dev->m_Lock);
    t->m_nSerial = ++dev->m_nInSerial;
    t->m_bPumped = pumped;
    dev->m_In[t->m_byEndpoint].m_Pending.push_back(t);
    // One nobody waits to receive for takes what is there at once, on the issuing thread.
    if (!pumped) dev->ServeInLocked(t->m_byEndpoint, done, lock);
    wake = !t->m_bComplete && dev->BackendNeededLocked(dev->m_In[t->m_byEndpoint]);
  } else {
    bool stalled;
    {
      std::lock_guard<std::mutex> lock(dev->m_Lock);
      stalled = dev->m_Stalled[t->m_byEndpoint] || dev->m_bGone;
      if (stalled) {
        dev->CompleteLocked(t, 0, dev->m_bGone ? USB_DEVICE_NOT_RESPONDING_ERROR : USB_STALL_ERROR, done);
      }
    }
    if (!stalled) {
      DWORD error = USB_NO_ERROR;
      const DWORD sent = size ? dev->SendOut(t->m_byEndpoint, t->m_pData, size, &error) : 0;
      std::lock_guard<std::mutex> lock(dev->m_Lock);
      dev->CompleteLocked(t, sent, error, done);
    }
  }
  if (wake) dev->WakeBackend();
  dev->RunCallbacks(done);
  if (!notify) {
    std::unique_lock<std::mutex> lock(dev->m_Lock);
    dev->m_Changed.wait(lock, [t] { return t->m_bComplete; });
  }
  return t;
}

BOOL CUsbDevice::IsTransferComplete(CUsbTransfer* t) {
  if (!t) return FALSE;
  std::lock_guard<std::mutex> lock(t->m_pDevice->m_Lock);
  return t->m_bComplete ? TRUE : FALSE;
}

BOOL CUsbDevice::GetTransferStatus(CUsbTransfer* t, LPDWORD bytes, LPDWORD error) {
  if (!t) return FALSE;
  std::lock_guard<std::mutex> lock(t->m_pDevice->m_Lock);
  if (bytes) *bytes = t->m_bComplete ? t->m_dwBytes : 0;
  if (error) *error = t->m_bComplete ? t->m_dwError : USB_NOT_COMPLETE_ERROR;
  return t->m_bComplete ? TRUE : FALSE;
}

BOOL CUsbDevice::AbortTransfer(CUsbTransfer* t) {
  if (!t) return FALSE;
  CUsbDevice* dev = t->m_pDevice.get();
  // Only an IN transfer waits on a list.
  if ((t->m_byEndpoint & USB_ENDPOINT_DIRECTION_MASK) == 0) return TRUE;
  DoneList done;
  {
    std::lock_guard<std::mutex> receive(dev->m_ReceiveLock);
    std::lock_guard<std::mutex> lock(dev->m_Lock);
    auto& pending = dev->m_In[t->m_byEndpoint].m_Pending;
    auto it = std::find(pending.begin(), pending.end(), t);
    if (it != pending.end()) {
      pending.erase(it);
      dev->CompleteLocked(t, 0, USB_CANCELED_ERROR, done);
    }
  }
  dev->RunCallbacks(done);
  return TRUE;
}

BOOL CUsbDevice::CloseTransfer(CUsbTransfer* t) {
  if (!t) return FALSE;
  std::shared_ptr<CUsbDevice> keep = t->m_pDevice;
  // No waiter receives for it any more once this returns.
  if (t->m_pPump) t->m_pPump->Detach();
  if (t->m_byEndpoint & USB_ENDPOINT_DIRECTION_MASK) {
    std::lock_guard<std::mutex> receive(keep->m_ReceiveLock);
    std::lock_guard<std::mutex> lock(keep->m_Lock);
    auto& pending = keep->m_In[t->m_byEndpoint].m_Pending;
    auto it = std::find(pending.begin(), pending.end(), t);
    if (it != pending.end()) {
      // Closed before completion: it takes no bytes and its routine will not run.
      pending.erase(it);
      t->m_bComplete = true;
      t->m_dwError = USB_CANCELED_ERROR;
    }
  }
  {
    std::unique_lock<std::mutex> lock(keep->m_Lock);
    // A completion routine already on its way still gets to return before the handle dies.
    keep->m_Changed.wait(lock, [t] { return t->m_nCallbacksDue == 0; });
    std::unique_ptr<CUsbWaitPump> pump = std::move(t->m_pPump);
    *t = CUsbTransfer();
    t->m_pPump = std::move(pump);
    keep->m_SpareTransfers.push_back(t);
  }
  return TRUE;
}

void CUsbDevice::ServeIn(BYTE endpoint) {
  DoneList done;
  {
    std::lock_guard<std::mutex> receive(m_ReceiveLock);
    std::unique_lock<std::mutex> lock(m_Lock);
    ServeInLocked(endpoint, done, lock);
  }
  RunCallbacks(done);
}

CUsbDevice::BackendWait CUsbDevice::BeginBackendWait(BYTE endpoint) {
  std::lock_guard<std::mutex> lock(m_Lock);
  InEndpoint& in = m_In[endpoint];
  BackendWait w;
  w.m_bTransfersWait = !in.m_Pending.empty();
  // While a waiter receives the bytes itself the backend leaves the socket to it.
  if (w.m_bTransfersWait && !m_bGone && !m_bInEnded && in.m_nPumping == 0) {
    for (const CUsbTransfer* t : in.m_Pending)
      if (!t->m_bPumped) w.m_bRead = true;
    // The oldest transfer waited since the last look and no waiter came to receive its bytes (it
    // waits on several objects, or has not come to wait yet): the backend serves it.
    const uint32_t oldest = in.m_Pending.front()->m_nSerial;
    if (oldest == in.m_nSeenSerial && in.m_nPumpEntries == in.m_nSeenEntries) w.m_bRead = true;
    in.m_nSeenSerial = oldest;
  } else {
    in.m_nSeenSerial = 0;
  }
  in.m_nSeenEntries = in.m_nPumpEntries;
  in.m_bBackendReads = w.m_bRead;
  return w;
}

bool CUsbDevice::BackendNeededLocked(const InEndpoint& in) const {
  if (in.m_bBackendReads || in.m_nPumping > 0) return false;
  for (const CUsbTransfer* t : in.m_Pending)
    if (!t->m_bPumped) return true;
  return false;
}

void CUsbDevice::EnterPump(BYTE endpoint) {
  std::function<void()> hook;
  bool wake;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    InEndpoint& in = m_In[endpoint];
    ++in.m_nPumping;
    ++in.m_nPumpEntries;
    // A backend watching for the bytes looks again and leaves them to the waiter.
    wake = in.m_bBackendReads;
    if (m_PumpHook) hook = m_PumpHook;
  }
  if (wake) WakeBackend();
  if (hook) hook();
}

bool CUsbDevice::PumpStep(BYTE endpoint) {
  DoneList done;
  bool watch;
  {
    std::lock_guard<std::mutex> receive(m_ReceiveLock);
    std::unique_lock<std::mutex> lock(m_Lock);
    ServeInLocked(endpoint, done, lock);
    watch = !m_bGone && !m_bInEnded && !m_In[endpoint].m_Pending.empty();
  }
  RunCallbacks(done);
  return watch;
}

void CUsbDevice::LeavePump(BYTE endpoint) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    InEndpoint& in = m_In[endpoint];
    --in.m_nPumping;
    wake = BackendNeededLocked(in);
  }
  if (wake) WakeBackend();
}

bool CUsbDevice::InEnded() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_bInEnded;
}

void CUsbDevice::SetStall(BYTE endpoint, bool stalled) {
  DoneList done;
  {
    std::lock_guard<std::mutex> receive(m_ReceiveLock);
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Stalled[endpoint] = stalled;
    if (endpoint & USB_ENDPOINT_DIRECTION_MASK) ServeInLocked(endpoint, done, lock);
  }
  RunCallbacks(done);
}

void CUsbDevice::MarkGone() {
  DoneList done;
  {
    std::lock_guard<std::mutex> receive(m_ReceiveLock);
    std::unique_lock<std::mutex> lock(m_Lock);
    m_bGone = true;
    for (auto& in : m_In) ServeInLocked(in.first, done, lock);
  }
  RunCallbacks(done);
}

bool CUsbDevice::IsGone() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_bGone;
}

BOOL CUsbDevice::NotifyClose() {
  LPDEVICE_NOTIFY_ROUTINE routine;
  LPVOID param;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    routine = m_pfnNotify;
    param = m_pNotifyParam;
  }
  if (!routine) return FALSE;
  routine(param, USB_CLOSE_DEVICE, nullptr, nullptr, nullptr, nullptr);
  return TRUE;
}

}  // namespace wce
