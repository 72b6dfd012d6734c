#include "bench/CBareVideoHandOff.h"

#include "bench/CBenchReport.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
const size_t kHeaderSize = 24;
// The first payload byte of a picture's last WRTE.
const uint8_t kLastWrte = 0x4C;
const uint8_t kFiller = 0x5A;
const int kPollMs = 100;
const int kRoundMs = 1000;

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
  std::vector<uint8_t> packet(kHeaderSize + m_nPayload, kFiller);
  uint8_t okay[kHeaderSize];
  for (int i = 0; i < rounds; ++i) {
    if (!bareroad::SendAll(m_nPhoneFd, packet.data(), packet.size())) return -1;
    pollfd p{m_nPhoneFd, POLLIN, 0};
    if (poll(&p, 1, kRoundMs) <= 0 || !bareroad::RecvAll(m_nPhoneFd, okay, sizeof(okay))) return -1;
  }
  Stop();
  return rounds > 0 ? static_cast<double>(m_nCpuNs.load()) / 1000.0 / rounds : -1;
}

void CBareVideoHandOff::PaintPictures(CBareDecoder* decoder, const std::vector<std::vector<uint8_t>>* jpegs) {
  if (decoder == nullptr || jpegs == nullptr || jpegs->empty()) return;
  m_pDecoder = decoder;
  m_pJpegs = jpegs;
  m_Window.assign(decoder->BitsSize(), 0);
}

std::vector<double> CBareVideoHandOff::PictureLatenciesUs(int writes, int pauseMs,
                                                          const std::atomic<bool>& stop) {
  std::vector<double> samples;
  std::vector<uint8_t> packet(kHeaderSize + m_nPayload, kFiller);
  uint8_t okay[kHeaderSize];
  bool lost = m_pDecoder == nullptr || m_nPayload == 0 || writes < 1;
  while (!stop && !lost) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    int64_t lastWrittenNs = 0;
    for (int w = 0; w < writes && !lost; ++w) {
      packet[kHeaderSize] = w + 1 == writes ? kLastWrte : kFiller;
      lastWrittenNs = bareroad::NowNs();
      pollfd p{m_nPhoneFd, POLLIN, 0};
      lost = !bareroad::SendAll(m_nPhoneFd, packet.data(), packet.size()) || poll(&p, 1, kRoundMs) <= 0 ||
             !bareroad::RecvAll(m_nPhoneFd, okay, sizeof(okay));
    }
    if (lost || !m_Painted.WaitFor(kRoundMs)) break;
    samples.push_back(static_cast<double>(m_nDecodedNs.load(std::memory_order_acquire) - lastWrittenNs) /
                      1000.0);
  }
  Stop();
  return samples;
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

void CBareVideoHandOff::CountThreadCpu(double startUs) {
  m_nCpuNs += std::llround((CBenchReport::ThreadCpuUs() - startUs) * 1000.0);
}

void CBareVideoHandOff::ReaderThread() {
  const double start = CBenchReport::ThreadCpuUs();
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
    if (m_nPayload > 0 && in[kHeaderSize] == kLastWrte) m_nLastWrtes.fetch_add(1, std::memory_order_release);
    m_Video.Set();
    m_Write.Set();
  }
  CountThreadCpu(start);
}

void CBareVideoHandOff::VideoThread() {
  const double start = CBenchReport::ThreadCpuUs();
  uint64_t decoded = 0;
  while (m_Video.Wait(m_bStop)) {
    if (m_pDecoder == nullptr) continue;
    const uint64_t last = m_nLastWrtes.load(std::memory_order_acquire);
    if (last == decoded) continue;
    m_pDecoder->Decode((*m_pJpegs)[decoded % m_pJpegs->size()]);
    decoded = last;
    m_nDecodedNs.store(bareroad::NowNs(), std::memory_order_release);
    std::memcpy(m_Window.data(), m_pDecoder->Bits(), m_Window.size());
    m_Painted.Set();
  }
  CountThreadCpu(start);
}

void CBareVideoHandOff::WriterThread() {
  const double start = CBenchReport::ThreadCpuUs();
  const std::vector<uint8_t> okay(kHeaderSize, 0x4F);
  while (m_Write.Wait(m_bStop)) {
    if (!bareroad::SendAll(m_nUnitFd, okay.data(), okay.size())) break;
  }
  CountThreadCpu(start);
}
