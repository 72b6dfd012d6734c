#include "platform/usbd/CUsbTcpBackend.h"

#include "platform/kernel/kernel.h"
#include "platform/usbd/CUsbHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wce {

namespace {
const int kReplugMs = 1000;
const int kPollMs = 100;
}  // namespace

CUsbTcpBackend& CUsbTcpBackend::GetInstance() {
  static CUsbTcpBackend backend;
  return backend;
}

CUsbTcpBackend::~CUsbTcpBackend() {
  Stop();
}

bool CUsbTcpBackend::ParseAddress(const std::string& address, std::string* host, uint16_t* port) {
  if (address.compare(0, 4, "tcp:") != 0) return false;
  const std::string rest = address.substr(4);
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= rest.size()) return false;
  const std::string portText = rest.substr(colon + 1);
  if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long p = std::strtoul(portText.c_str(), nullptr, 10);
  if (p == 0 || p > 65535) return false;
  *host = rest.substr(0, colon);
  *port = static_cast<uint16_t>(p);
  return true;
}

BOOL CUsbTcpBackend::Start(const std::string& address, const CUsbDevice::DeviceSpec& desc) {
  std::string host;
  uint16_t port = 0;
  if (!ParseAddress(address, &host, &port)) {
    NKDbgPrintfW(u"USBD: bad phone address \"%hs\" (tcp:HOST:PORT)\r\n", address.c_str());
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_Thread.joinable()) return FALSE;
  m_bStop = false;
  m_Thread = std::thread(&CUsbTcpBackend::Run, this, host, port, desc);
  return TRUE;
}

BOOL CUsbTcpBackend::StartFromEnvironment(const CUsbDevice::DeviceSpec& desc) {
  const char* address = std::getenv("CORVANE_PHONE");
  if (!address || !*address) return FALSE;
  return Start(address, desc);
}

void CUsbTcpBackend::Stop() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bStop = true;
    m_Wake.notify_all();
    t = std::move(m_Thread);
  }
  if (t.joinable()) t.join();
}

bool CUsbTcpBackend::IsRunning() const {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_Thread.joinable() && !m_bStop;
}

bool CUsbTcpBackend::Pause(int ms) {
  std::unique_lock<std::mutex> lock(m_Lock);
  m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bStop; });
  return !m_bStop;
}

void CUsbTcpBackend::SetConnectObserver(ConnectObserver observer) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_fnObserver = std::move(observer);
}

void CUsbTcpBackend::Report(int nError, const std::string& what) {
  ConnectObserver observer;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    observer = m_fnObserver;
  }
  if (observer) observer(nError, what);
}

int CUsbTcpBackend::Connect(const std::string& host, uint16_t port, int* pnError, std::string* pWhat) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int resolved = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (resolved != 0) {
    *pnError = kNoHost;
    *pWhat = gai_strerror(resolved);
    return -1;
  }
  int fd = -1;
  int error = 0;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = errno;
      continue;
    }
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    *pnError = error != 0 ? error : ECONNREFUSED;
    *pWhat = std::strerror(*pnError);
    return -1;
  }
  *pnError = 0;
  pWhat->clear();
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return fd;
}

void CUsbTcpBackend::Run(std::string host, uint16_t port, CUsbDevice::DeviceSpec desc) {
  CUsbHost& usb = CUsbHost::GetInstance();
  do {
    int error = 0;
    std::string what;
    const int fd = Connect(host, port, &error, &what);
    Report(error, what);
    if (fd < 0) continue;
    auto device = std::make_shared<CUsbTcpDevice>(fd, desc);
    usb.AttachDevice(device);
    // Set once the phone has sent its last byte: what it sent before still goes to the transfers
    // that wait for it, and the device goes once none waits or the last byte was taken.
    bool peerDone = false;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_bStop) break;
      }
      if (device->ResetAsked() || device->InEnded()) break;
      // The socket is read only for a transfer that waits, and not while its waiter receives
      // for itself: a driver that reads nothing leaves the bytes in TCP, which holds the phone
      // back. The end of the connection is watched for all the time.
      const CUsbDevice::BackendWait wait = device->BeginBackendWait(CUsbTcpDevice::kEndpointIn);
      const bool read = wait.m_bRead;
      if (peerDone && !wait.m_bTransfersWait) break;
      short events = read ? static_cast<short>(POLLIN) : 0;
      if (!peerDone) events |= POLLRDHUP;
      pollfd p[2] = {{fd, events, 0}, {device->WakeFd(), POLLIN, 0}};
      const int ready = poll(p, 2, kPollMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) break;
      if (p[1].revents & POLLIN) device->TakeWake();
      if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;  // reset, or ended from our side
      if (p[0].revents & POLLRDHUP) peerDone = true;
      if (read && (p[0].revents & POLLIN)) device->ServeIn(CUsbTcpDevice::kEndpointIn);
    }
    device->Shutdown();
    usb.DetachDevice(device);
  } while (Pause(kReplugMs));
}

}  // namespace wce
