#include "bench/CBesideFloor.h"

#include "bench/CBareVideoHandOff.h"
#include "bench/CBenchReport.h"

#include <chrono>
#include <cstring>
#include <string>
#include <utility>

namespace {

// One round: this many decodes after a pause (a round of about a quarter of a second at 30
// pictures a second), as many back to back after one that is not counted, as many again each with
// its copy, and a batch of hand-offs, which take a few milliseconds.
const size_t kPausedPerRound = 8;
const size_t kBackToBackPerRound = 8;
const int kHandOffsPerRound = 100;

}  // namespace

CBesideFloor::CBesideFloor(int width, int height, std::vector<std::vector<uint8_t>> jpegs, size_t payload,
                           int pauseMs)
    : m_Decoder(width, height),
      m_Jpegs(std::move(jpegs)),
      m_Window(static_cast<size_t>(width) * height * 4),
      m_nPayload(payload),
      m_nPauseMs(pauseMs) {}

CBesideFloor::~CBesideFloor() {
  Stop();
}

void CBesideFloor::Start() {
  if (m_Jpegs.empty() || m_Thread.joinable()) return;
  m_bStop = false;
  m_Thread = std::thread(&CBesideFloor::Run, this);
}

CBesideFloor::Figures CBesideFloor::Stop() {
  m_bStop = true;
  if (m_Thread.joinable()) m_Thread.join();
  return m_Figures;
}

void CBesideFloor::Run() {
  double pausedUs = 0, copyUs = 0, decodeUs = 0, decodeCopyUs = 0, handOffUs = 0;
  size_t rounds = 0, handOffRounds = 0, next = 0;
  while (!m_bStop) {
    double roundPaused = 0, roundCopy = 0;
    for (size_t i = 0; i < kPausedPerRound; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(m_nPauseMs));
      const double t0 = CBenchReport::ThreadCpuUs();
      m_Decoder.Decode(m_Jpegs[next++ % m_Jpegs.size()]);
      const double t1 = CBenchReport::ThreadCpuUs();
      std::memcpy(m_Window.data(), m_Decoder.Bits(), m_Window.size());
      roundPaused += t1 - t0;
      roundCopy += CBenchReport::ThreadCpuUs() - t1;
    }
    m_Decoder.Decode(m_Jpegs[next % m_Jpegs.size()]);
    const double t0 = CBenchReport::ThreadCpuUs();
    for (size_t i = 0; i < kBackToBackPerRound; ++i) m_Decoder.Decode(m_Jpegs[next++ % m_Jpegs.size()]);
    const double t1 = CBenchReport::ThreadCpuUs();
    for (size_t i = 0; i < kBackToBackPerRound; ++i) {
      m_Decoder.Decode(m_Jpegs[next++ % m_Jpegs.size()]);
      std::memcpy(m_Window.data(), m_Decoder.Bits(), m_Window.size());
    }
    const double roundDecode = t1 - t0;
    const double roundDecodeCopy = CBenchReport::ThreadCpuUs() - t1;
    CBareVideoHandOff handOff(m_nPayload);
    std::string error;
    const double roundHandOff = handOff.Start(&error) ? handOff.CpuUsPerRound(kHandOffsPerRound) : -1;
    // A round that ended after the stop ran partly outside the program's count: left out, unless
    // it is the only one.
    if (m_bStop && rounds > 0) break;
    pausedUs += roundPaused;
    copyUs += roundCopy;
    decodeUs += roundDecode;
    decodeCopyUs += roundDecodeCopy;
    if (roundHandOff > 0) {
      handOffUs += roundHandOff;
      ++handOffRounds;
    }
    ++rounds;
  }
  if (rounds == 0) return;
  m_Figures.m_nRounds = rounds;
  m_Figures.m_dPausedDecodeUs = pausedUs / static_cast<double>(rounds * kPausedPerRound);
  m_Figures.m_dCopyUs = copyUs / static_cast<double>(rounds * kPausedPerRound);
  m_Figures.m_dDecodeUs = decodeUs / static_cast<double>(rounds * kBackToBackPerRound);
  m_Figures.m_dDecodeCopyUs = decodeCopyUs / static_cast<double>(rounds * kBackToBackPerRound);
  if (handOffRounds > 0) m_Figures.m_dHandOffUs = handOffUs / static_cast<double>(handOffRounds);
}
