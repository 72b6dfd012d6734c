#include "platform/usbd/CUsbTcpDevice.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace wce {

CUsbTcpDevice::CUsbTcpDevice(int fd, const DeviceSpec& desc) : CUsbDevice(desc), m_nFd(fd) {}

CUsbTcpDevice::~CUsbTcpDevice() {
  if (m_nFd >= 0) close(m_nFd);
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

DWORD CUsbTcpDevice::ReceiveIn(BYTE endpoint, BYTE* data, DWORD length, bool* ended) {
  const InPart part{data, length};
  return ReceiveInParts(endpoint, &part, 1, ended);
}

DWORD CUsbTcpDevice::ReceiveInParts(BYTE, const InPart* parts, size_t count, bool* ended) {
  iovec vectors[kMaxInParts];
  msghdr message = {};
  message.msg_iov = vectors;
  for (size_t i = 0; i < count && i < kMaxInParts; ++i) {
    vectors[i].iov_base = parts[i].m_pData;
    vectors[i].iov_len = parts[i].m_dwLength;
    ++message.msg_iovlen;
  }
  for (;;) {
    const ssize_t n = recvmsg(m_nFd, &message, MSG_DONTWAIT);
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
  m_Wake.Signal();
}

}  // namespace wce
