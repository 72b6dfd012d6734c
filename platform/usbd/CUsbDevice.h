// One attached USB device as the host stack sees it: its descriptors, its open pipes and the
// bulk transfers queued on them. A backend (TCP, scripted) derives from it, hands out the bytes
// that wait on an IN endpoint in ReceiveIn and sends OUT data in SendOut. The host keeps no bytes
// of its own: an IN transfer takes them straight from the backend into its buffer, in the thread
// that finds them there (the thread waiting for its event; for a transfer with no event of its own
// the issuing thread when they were there first; else the backend's), so a device whose driver
// reads nothing is held back by its own link.
#pragma once

#include "platform/usbd/CUsbWaitPump.h"
#include "platform/usbd/usbdi.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace wce {

class CUsbDevice;

// A pipe handle (USB_PIPE) points at one of these; it keeps its device alive until closed.
struct CUsbPipe {
  std::shared_ptr<CUsbDevice> m_pDevice;
  BYTE m_byEndpoint = 0;
};

// A transfer handle (USB_TRANSFER) points at one of these until CloseTransfer.
struct CUsbTransfer {
  std::shared_ptr<CUsbDevice> m_pDevice;
  BYTE m_byEndpoint = 0;
  DWORD m_dwFlags = 0;
  BYTE* m_pData = nullptr;
  DWORD m_dwLength = 0;
  LPTRANSFER_NOTIFY_ROUTINE m_pfnNotify = nullptr;
  LPVOID m_pParam = nullptr;
  bool m_bComplete = false;
  DWORD m_dwBytes = 0;
  DWORD m_dwError = USB_NOT_COMPLETE_ERROR;
  int m_nCallbacksDue = 0;              // completions whose notify routine has not returned yet
  CUsbTransfer* m_pNextDone = nullptr;  // the next completion whose routine is to run after this one's
  uint32_t m_nSerial = 0;               // the device's count of IN transfers when this one was issued
  bool m_bPumped = false;               // its waiter receives the bytes itself (m_pPump is attached)
  // Made for the first IN transfer left pending on an event, kept with the object after that.
  std::unique_ptr<CUsbWaitPump> m_pPump;
};

class CUsbDevice : public std::enable_shared_from_this<CUsbDevice> {
 public:
  struct EndpointSpec {
    BYTE m_byAddress = 0;
    USHORT m_nMaxPacketSize = 512;
  };
  struct InterfaceSpec {
    BYTE m_byInterfaceClass = 0;
    BYTE m_byInterfaceSubClass = 0;
    BYTE m_byInterfaceProtocol = 0;
    std::vector<EndpointSpec> m_Endpoints;
  };
  struct DeviceSpec {
    USHORT m_nVendorId = 0;
    USHORT m_nProductId = 0;
    USHORT m_nRelease = 0;
    BYTE m_byDeviceClass = 0;
    BYTE m_byDeviceSubClass = 0;
    BYTE m_byDeviceProtocol = 0;
    std::vector<InterfaceSpec> m_Interfaces;
  };
  explicit CUsbDevice(const DeviceSpec& desc);
  virtual ~CUsbDevice();
  CUsbDevice(const CUsbDevice&) = delete;
  CUsbDevice& operator=(const CUsbDevice&) = delete;

  LPCUSB_DEVICE GetDeviceInfo() const { return &m_Device; }

  // ---- the function table's operations
  BOOL RegisterNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param);
  BOOL UnRegisterNotification(LPDEVICE_NOTIFY_ROUTINE routine, LPVOID param);
  CUsbPipe* OpenPipe(LPCUSB_ENDPOINT_DESCRIPTOR endpoint);
  static BOOL ClosePipe(CUsbPipe* pipe);
  static CUsbTransfer* IssueBulkTransfer(CUsbPipe* pipe, LPTRANSFER_NOTIFY_ROUTINE notify, LPVOID param,
                                         DWORD flags, DWORD size, LPVOID data);
  static BOOL IsTransferComplete(CUsbTransfer* transfer);
  static BOOL GetTransferStatus(CUsbTransfer* transfer, LPDWORD bytes, LPDWORD error);
  static BOOL AbortTransfer(CUsbTransfer* transfer);
  static BOOL CloseTransfer(CUsbTransfer* transfer);
  // DisableDevice with the reset: the backend makes the device go away and come back, and returns
  // without waiting for either. FALSE for a device that cannot be reset.
  virtual BOOL Reenumerate();

  // ---- the backend's side
  // Pending IN transfers of the endpoint take what the backend has for them now.
  void ServeIn(BYTE endpoint);
  struct BackendWait {
    // The backend's thread is to watch the IN endpoint for bytes and call ServeIn: a transfer
    // waits that no waiter receives for itself. When false, a transfer left pending afterwards
    // that needs the backend calls WakeBackend.
    bool m_bRead = false;
    // Some transfer waits for bytes, whoever is to receive them.
    bool m_bTransfersWait = false;
  };
  // The backend's thread is about to sleep on the device.
  BackendWait BeginBackendWait(BYTE endpoint);
  // True once ReceiveIn said that the bytes came to their end: the device is about to go.
  bool InEnded() const;
  // A stalled endpoint fails every transfer on it with USB_STALL_ERROR until cleared.
  void SetStall(BYTE endpoint, bool stalled);
  // The device went away: pending transfers fail, new ones cannot be issued.
  void MarkGone();
  bool IsGone() const;
  // Calls the registered notification routine with USB_CLOSE_DEVICE (TRUE when one ran).
  BOOL NotifyClose();
  // Tests: called by every thread that comes to receive the device's bytes while it waits for a
  // transfer's event, before it looks for them (nullptr: none).
  void SetPumpHook(std::function<void()> hook);

 protected:
  // Sends OUT data on the issuing thread; the bytes sent, or 0 with *error set.
  virtual DWORD SendOut(BYTE endpoint, const BYTE* data, DWORD length, DWORD* error) = 0;
  // Every transfer that was issued, before it is served.
  virtual void OnTransferIssued(BYTE endpoint, DWORD length, DWORD flags);
  // Called by one receiver at a time (m_ReceiveLock), which holds up the endpoint's transfers
  // meanwhile, so never blocks: moves up to length bytes waiting on the IN endpoint into data and
  // returns their count; 0 when none wait, with *ended set when none ever will again (the link
  // closed).
  virtual DWORD ReceiveIn(BYTE endpoint, BYTE* data, DWORD length, bool* ended) = 0;
  // One buffer of ReceiveInParts.
  struct InPart {
    BYTE* m_pData;
    DWORD m_dwLength;
  };
  // The most buffers one ReceiveInParts is given: more than a driver keeps transfers pending.
  static constexpr size_t kMaxInParts = 16;
  // As ReceiveIn, over several buffers filled in order (the transfers waiting one behind the
  // other, at most kMaxInParts): the count of bytes moved into them all. By default one ReceiveIn each, up to the
  // first buffer left short; a device that can move them at once overrides it.
  virtual DWORD ReceiveInParts(BYTE endpoint, const InPart* parts, size_t count, bool* ended);
  // A transfer waits that the backend's thread, asleep without watching for bytes, is to serve.
  virtual void WakeBackend();
  // What a waiter polls for the IN bytes of ReceiveIn, -1 when there is nothing to poll (then the
  // backend alone serves the transfers).
  virtual int InPollFd() const;

 private:
  struct InEndpoint {
    // Oldest first. A driver keeps a few transfers pending: a vector that never shrinks queues
    // them without allocating.
    std::vector<CUsbTransfer*> m_Pending;
    // The backend's thread sleeps watching for the bytes (BeginBackendWait said so).
    bool m_bBackendReads = false;
    int m_nPumping = 0;           // waiters inside a pump, receiving the bytes themselves
    uint32_t m_nPumpEntries = 0;  // times a waiter came into a pump
    // What the backend saw at its last look: the oldest pending transfer and the pump entries.
    uint32_t m_nSeenSerial = 0;
    uint32_t m_nSeenEntries = 0;
  };
  // Transfers completed under the lock, in order, whose notify routines run after it.
  struct DoneList {
    CUsbTransfer* m_pFirst = nullptr;
    CUsbTransfer* m_pLast = nullptr;
    void Add(CUsbTransfer* t);
  };

  bool HasEndpoint(BYTE endpoint) const;
  // A transfer object for a new transfer: one closed before, or a new one.
  CUsbTransfer* TakeTransfer();
  // Completes what can complete on one IN endpoint; the caller runs the notify routines. Called
  // with m_ReceiveLock held and lock holding m_Lock, which is let go across the receive.
  void ServeInLocked(BYTE endpoint, DoneList& done, std::unique_lock<std::mutex>& lock);
  void CompleteLocked(CUsbTransfer* t, DWORD bytes, DWORD error, DoneList& done);
  void RunCallbacks(const DoneList& done);

  // ---- the waiter's side (CUsbWaitPump)
  friend class CUsbWaitPump;
  void EnterPump(BYTE endpoint);
  // Receives into the pending transfers what is there; true while the waiter is to poll for more.
  bool PumpStep(BYTE endpoint);
  void LeavePump(BYTE endpoint);
  // The backend is asleep without reading while a transfer that only it can serve waits.
  bool BackendNeededLocked(const InEndpoint& in) const;

  // Descriptor storage behind m_Device's pointers.
  std::vector<std::vector<USB_ENDPOINT>> m_Endpoints;
  std::vector<USB_INTERFACE> m_Interfaces;
  USB_CONFIGURATION m_Config{};
  USB_DEVICE m_Device{};

  // Held, before m_Lock, by whoever receives into the pending IN transfers or takes one off its
  // list; m_Lock is let go across the receive itself, so that its system call never holds up an
  // OUT transfer, the state's readers or a transfer being issued.
  std::mutex m_ReceiveLock;
  mutable std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bGone = false;
  bool m_bInEnded = false;
  uint32_t m_nInSerial = 0;  // IN transfers issued
  std::function<void()> m_PumpHook;
  std::map<BYTE, InEndpoint> m_In;
  std::map<BYTE, bool> m_Stalled;
  LPDEVICE_NOTIFY_ROUTINE m_pfnNotify = nullptr;
  LPVOID m_pNotifyParam = nullptr;
  // Closed transfer objects kept for the next transfers, so that a driver issuing transfers all
  // the time costs no allocation once as many as it keeps open were made.
  std::vector<CUsbTransfer*> m_SpareTransfers;
};

}  // namespace wce
