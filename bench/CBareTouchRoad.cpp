#include "bench/CBareTouchRoad.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const size_t kHeaderSize = 24;
const int kPollMs = 100;
using bareroad::NowNs;
using bareroad::RecvAll;
using bareroad::SendAll;
}  // namespace

CBareTouchRoad::CBareTouchRoad(size_t payload) : m_nPayload(payload), m_Packet(kHeaderSize + payload, 0x5A) {}

CBareTouchRoad::~CBareTouchRoad() {
  Stop();
}

bool CBareTouchRoad::Start(std::string* error) {
  if (!bareroad::LoopbackPair(&m_nWriteFd, &m_nReadFd, error)) return false;
  m_bStop = false;
  m_Window = std::thread(&CBareTouchRoad::WindowThread, this);
  m_Writer = std::thread(&CBareTouchRoad::WriterThread, this);
  m_Phone = std::thread(&CBareTouchRoad::PhoneThread, this);
  return true;
}

double CBareTouchRoad::Pass(double* toWindowUs) {
  uint64_t before;
  {
    std::lock_guard<std::mutex> lock(m_DoneLock);
    before = m_nDone;
  }
  const int64_t t0 = NowNs();
  m_Post.Set();
  std::unique_lock<std::mutex> lock(m_DoneLock);
  if (!m_DoneCv.wait_for(lock, std::chrono::seconds(1), [&] { return m_nDone > before; })) return -1;
  if (toWindowUs != nullptr) *toWindowUs = static_cast<double>(m_nWindowNs.load() - t0) / 1000.0;
  return static_cast<double>(m_nReadNs - t0) / 1000.0;
}

void CBareTouchRoad::Stop() {
  m_bStop = true;
  m_Post.Wake();
  m_Queued.Wake();
  if (m_nReadFd >= 0) shutdown(m_nReadFd, SHUT_RDWR);
  if (m_nWriteFd >= 0) shutdown(m_nWriteFd, SHUT_RDWR);
  for (std::thread* t : {&m_Window, &m_Writer, &m_Phone}) {
    if (t->joinable()) t->join();
  }
  for (int* fd : {&m_nReadFd, &m_nWriteFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void CBareTouchRoad::WindowThread() {
  while (m_Post.Wait(m_bStop)) {
    m_nWindowNs = NowNs();
    m_Queued.Set();
  }
}

void CBareTouchRoad::WriterThread() {
  while (m_Queued.Wait(m_bStop)) {
    if (!SendAll(m_nWriteFd, m_Packet.data(), kHeaderSize)) break;
    if (!SendAll(m_nWriteFd, m_Packet.data() + kHeaderSize, m_nPayload)) break;
  }
}

void CBareTouchRoad::PhoneThread() {
  std::vector<uint8_t> in(m_Packet.size());
  while (!m_bStop) {
    pollfd p{m_nReadFd, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    if (!RecvAll(m_nReadFd, in.data(), kHeaderSize) ||
        !RecvAll(m_nReadFd, in.data() + kHeaderSize, m_nPayload))
      break;
    const int64_t now = NowNs();
    {
      std::lock_guard<std::mutex> lock(m_DoneLock);
      ++m_nDone;
      m_nReadNs = now;
    }
    m_DoneCv.notify_one();
  }
}
