// A descriptor that wakes a thread asleep in poll: Signal makes it readable, and it stays so
// until the woken thread drains it. A device's backend and a waiter's pump each sleep on one.
#pragma once

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace wce {

class CWakeFd {
 public:
  CWakeFd() : m_nFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~CWakeFd() {
    if (m_nFd >= 0) close(m_nFd);
  }
  CWakeFd(const CWakeFd&) = delete;
  CWakeFd& operator=(const CWakeFd&) = delete;

  // -1 when none could be made.
  int Fd() const { return m_nFd; }
  void Signal() {
    const uint64_t one = 1;
    // A full counter already wakes the sleeper.
    while (write(m_nFd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
  }
  void Drain() {
    uint64_t count = 0;
    while (read(m_nFd, &count, sizeof(count)) < 0 && errno == EINTR) {
    }
  }

 private:
  const int m_nFd;
};

}  // namespace wce
