#include "platform/usbd/CUsbTcpDevice.h"

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wce {

CUsbTcpDevice::CUsbTcpDevice(int fd, const DeviceSpec& desc)
    : CUsbDevice(desc), m_nFd(fd), m_nWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CUsbTcpDevice::~CUsbTcpDevice() {
  if (m_nFd >= 0) close(m_nFd);
  if (m_nWakeFd >= 0) close(m_nWakeFd);
}

void CUsbTcpDevice::Shutdown() {
  shutdown(m_nFd, SHUT_RDWR);
}

BOOL CUsbTcpDevice::Reenumerate() {
  m_bResetAsked.store(true);
  // The socket stays open until the device goes: the backend's thread still polls it.
  Shutdown();
  return TRUE;
}

DWORD CUsbTcpDevice::SendOut(BYTE, const BYTE* data, DWORD length, DWORD* error) {
  std::lock_guard<std::mutex> lock(m_SendLock);
  DWORD sent = 0;
  while (sent < length) {
    const ssize_t n = send(m_nFd, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = USB_DEVICE_NOT_RESPONDING_ERROR;
      return sent;
    }
    sent += static_cast<DWORD>(n);
  }
  *error = USB_NO_ERROR;
  return sent;
}

DWORD CUsbTcpDevice::ReceiveIn(BYTE, BYTE* data, DWORD length, bool* ended) {
  for (;;) {
    const ssize_t n = recv(m_nFd, data, length, MSG_DONTWAIT);
    if (n > 0) return static_cast<DWORD>(n);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    // The phone closed or reset the connection (or we did): an unplug, which the backend's thread
    // carries out.
    *ended = true;
    WakeBackend();
    return 0;
  }
}

void CUsbTcpDevice::WakeBackend() {
  const uint64_t one = 1;
  // A full counter already wakes the backend.
  while (write(m_nWakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

void CUsbTcpDevice::TakeWake() {
  uint64_t count = 0;
  while (read(m_nWakeFd, &count, sizeof(count)) < 0 && errno == EINTR) {
  }
}

}  // namespace wce
