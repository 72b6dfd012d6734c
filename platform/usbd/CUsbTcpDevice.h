// A phone reached over TCP (the ADB device side listening on a port): one connected socket is
// one attached device with the descriptors the plugging code gives (the phone's ADB interface);
// OUT transfers are sent on the socket, IN transfers receive from it straight into their buffers,
// on the thread that issues them or, while they wait, on the thread that waits for them.
#pragma once

#include "platform/usbd/CUsbDevice.h"
#include "platform/usbd/CWakeFd.h"

#include <atomic>
#include <mutex>

namespace wce {

class CUsbTcpDevice : public CUsbDevice {
 public:
  static const BYTE kEndpointIn = 0x81;
  static const BYTE kEndpointOut = 0x02;

  CUsbTcpDevice(int fd, const DeviceSpec& desc);
  ~CUsbTcpDevice() override;
  int Fd() const { return m_nFd; }
  // Readable when the backend's thread is to look at the device again (WakeBackend); the backend
  // empties it with TakeWake.
  int WakeFd() const { return m_Wake.Fd(); }
  void TakeWake() { m_Wake.Drain(); }
  // Wakes a blocked send; the socket itself is closed with the device.
  void Shutdown();
  // Ends the connection: the backend sees it end, detaches the device and connects again after
  // its pause, which is the phone's enumeration anew.
  BOOL Reenumerate() override;
  // Set once a reset was asked for: the backend ends the connection even while it does not read.
  bool ResetAsked() const { return m_bResetAsked.load(); }

 protected:
  DWORD SendOut(BYTE endpoint, const BYTE* data, DWORD length, DWORD* error) override;
  DWORD ReceiveIn(BYTE endpoint, BYTE* data, DWORD length, bool* ended) override;
  // One recvmsg for all the buffers.
  DWORD ReceiveInParts(BYTE endpoint, const InPart* parts, size_t count, bool* ended) override;
  void WakeBackend() override;
  int InPollFd() const override { return m_nFd; }

 private:
  int m_nFd;
  CWakeFd m_Wake;
  std::mutex m_SendLock;
  // Set by whoever resets the device (a client's thread), read by the backend's thread.
  std::atomic<bool> m_bResetAsked{false};
};

}  // namespace wce
