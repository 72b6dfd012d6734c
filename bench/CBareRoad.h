// What the bare roads (the floors of the touch and picture figures) are built of: the cheapest
// auto-reset event, a mutex and a condition variable as the platform layer builds its events on,
// and a loopback TCP pair set as the USB backend sets its socket.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

class CBareEvent {
 public:
  void Set();
  // Waits until set (and clears it) or the road stops; false when it stopped.
  bool Wait(const std::atomic<bool>& stop);
  // Waits until set (and clears it) for ms at most; false when it was not set in time.
  bool WaitFor(int ms);
  // Wakes every waiter to look at the stop flag.
  void Wake();

 private:
  std::mutex m_Lock;
  std::condition_variable m_Cv;
  bool m_bSet = false;
};

namespace bareroad {
// A connected loopback TCP pair, TCP_NODELAY on the writing side; false with a reason otherwise.
bool LoopbackPair(int* writeFd, int* readFd, std::string* error);
bool SendAll(int fd, const uint8_t* p, size_t n);
bool RecvAll(int fd, uint8_t* p, size_t n);
int64_t NowNs();
}  // namespace bareroad
