#include "bench/CBareRoad.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

void CBareEvent::Set() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bSet = true;
  }
  m_Cv.notify_one();
}

bool CBareEvent::Wait(const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(m_Lock);
  m_Cv.wait(lock, [&] { return m_bSet || stop.load(); });
  m_bSet = false;
  return !stop.load();
}

bool CBareEvent::WaitFor(int ms) {
  std::unique_lock<std::mutex> lock(m_Lock);
  const bool set = m_Cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_bSet; });
  m_bSet = false;
  return set;
}

void CBareEvent::Wake() {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_Cv.notify_all();
}

namespace bareroad {

bool LoopbackPair(int* writeFd, int* readFd, std::string* error) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (listener >= 0) close(listener);
    *error = "no loopback listener";
    return false;
  }
  *writeFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*writeFd < 0 || connect(*writeFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(listener);
    *error = "no loopback connection";
    return false;
  }
  *readFd = accept(listener, nullptr, nullptr);
  close(listener);
  if (*readFd < 0) {
    *error = "no loopback connection accepted";
    return false;
  }
  // As the USB backend sets its socket: every write goes out at once.
  const int one = 1;
  setsockopt(*writeFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  return true;
}

bool SendAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t sent = send(fd, p, n, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

bool RecvAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t got = recv(fd, p, n, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace bareroad
