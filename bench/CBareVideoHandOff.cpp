#include "bench/CBareVideoHandOff.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const size_t kHeaderSize = 24;
const int kPollMs = 100;
const int kRoundMs = 1000;

int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}
}  // namespace

CBareVideoHandOff::CBareVideoHandOff(size_t payload) : m_nPayload(payload) {}

CBareVideoHandOff::~CBareVideoHandOff() {
  Stop();
}

bool CBareVideoHandOff::Start(std::string* error) {
  if (!bareroad::LoopbackPair(&m_nPhoneFd, &m_nUnitFd, error)) return false;
  m_bStop = false;
  m_Reader = std::thread(&CBareVideoHandOff::ReaderThread, this);
  m_VideoThread = std::thread(&CBareVideoHandOff::VideoThread, this);
  m_Writer = std::thread(&CBareVideoHandOff::WriterThread, this);
  return true;
}

double CBareVideoHandOff::CpuUsPerRound(int rounds) {
  std::vector<uint8_t> packet(kHeaderSize + m_nPayload, 0x5A);
  uint8_t okay[kHeaderSize];
  for (int i = 0; i < rounds; ++i) {
    if (!bareroad::SendAll(m_nPhoneFd, packet.data(), packet.size())) return -1;
    pollfd p{m_nPhoneFd, POLLIN, 0};
    if (poll(&p, 1, kRoundMs) <= 0 || !bareroad::RecvAll(m_nPhoneFd, okay, sizeof(okay))) return -1;
  }
  Stop();
  return rounds > 0 ? static_cast<double>(m_nCpuNs.load()) / 1000.0 / rounds : -1;
}

void CBareVideoHandOff::Stop() {
  m_bStop = true;
  m_Video.Wake();
  m_Write.Wake();
  for (int fd : {m_nPhoneFd, m_nUnitFd}) {
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread* t : {&m_Reader, &m_VideoThread, &m_Writer}) {
    if (t->joinable()) t->join();
  }
  for (int* fd : {&m_nPhoneFd, &m_nUnitFd}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void CBareVideoHandOff::CountThreadCpu(int64_t startNs) {
  m_nCpuNs += ThreadCpuNs() - startNs;
}

void CBareVideoHandOff::ReaderThread() {
  const int64_t start = ThreadCpuNs();
  std::vector<uint8_t> in(kHeaderSize + m_nPayload);
  while (!m_bStop) {
    pollfd p{m_nUnitFd, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    if (!bareroad::RecvAll(m_nUnitFd, in.data(), kHeaderSize) ||
        !bareroad::RecvAll(m_nUnitFd, in.data() + kHeaderSize, m_nPayload))
      break;
    m_Video.Set();
    m_Write.Set();
  }
  CountThreadCpu(start);
}

void CBareVideoHandOff::VideoThread() {
  const int64_t start = ThreadCpuNs();
  while (m_Video.Wait(m_bStop)) {
  }
  CountThreadCpu(start);
}

void CBareVideoHandOff::WriterThread() {
  const int64_t start = ThreadCpuNs();
  const std::vector<uint8_t> okay(kHeaderSize, 0x4F);
  while (m_Write.Wait(m_bStop)) {
    if (!bareroad::SendAll(m_nUnitFd, okay.data(), okay.size())) break;
  }
  CountThreadCpu(start);
}
