// The floor of the picture road's hand-offs: what one WRTE of a picture costs the head unit by
// design, done bare. A thread woken by poll (the link's reader) reads the packet's 24-byte header
// and its payload off a loopback TCP connection, then wakes two threads by events: the video
// thread, which only wakes, and the writer, which writes the 24-byte OKAY back. The calling thread
// plays the phone: it writes the packet and reads the OKAY before the next round. Only the three
// head-unit threads' CPU time is counted, each read from its own thread clock.
// The same road also gives the floor of a picture's latency: the video thread then decodes the
// picture when the last of its WRTEs is read, and copies it onto a window, as the head unit's video
// thread does to show it.
#pragma once

#include "bench/CBareDecoder.h"
#include "bench/CBareRoad.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CBareVideoHandOff {
 public:
  explicit CBareVideoHandOff(size_t payload);
  ~CBareVideoHandOff();
  CBareVideoHandOff(const CBareVideoHandOff&) = delete;
  CBareVideoHandOff& operator=(const CBareVideoHandOff&) = delete;

  // Connects the loopback pair and starts the three threads; false with a reason otherwise.
  bool Start(std::string* error);
  // Runs the rounds and stops: the three threads' CPU time per round in microseconds, or a
  // negative number when a round did not come back within a second.
  double CpuUsPerRound(int rounds);

  // Before Start: from then on the video thread decodes a picture of jpegs (in turn) and copies
  // it onto a window of its own each time the last WRTE of a picture was read.
  void PaintPictures(CBareDecoder* decoder, const std::vector<std::vector<uint8_t>>* jpegs);
  // Until stop, the calling thread plays a phone at a frame rate: it sleeps pauseMs, then writes
  // a picture as writes WRTEs, each after the OKAY of the one before. Microseconds from the last
  // WRTE written to the picture decoded (the moment the head unit's surface holds it, before it
  // is copied onto the window), a sample a picture, until stop or a round that did not come back
  // within a second. Stops the road.
  std::vector<double> PictureLatenciesUs(int writes, int pauseMs, const std::atomic<bool>& stop);

 private:
  void ReaderThread();
  void VideoThread();
  void WriterThread();
  void Stop();
  // Adds the calling thread's CPU time since it started to the total.
  void CountThreadCpu(double startUs);

  size_t m_nPayload;
  int m_nPhoneFd = -1;
  int m_nUnitFd = -1;
  std::atomic<bool> m_bStop{false};
  CBareEvent m_Video;
  CBareEvent m_Write;
  std::atomic<int64_t> m_nCpuNs{0};
  // The painting video thread: what it paints, the last WRTEs the reader has read and the moment
  // the last picture was decoded.
  CBareDecoder* m_pDecoder = nullptr;
  const std::vector<std::vector<uint8_t>>* m_pJpegs = nullptr;
  std::vector<uint8_t> m_Window;
  std::atomic<uint64_t> m_nLastWrtes{0};
  std::atomic<int64_t> m_nDecodedNs{0};
  CBareEvent m_Painted;
  std::thread m_Reader;
  std::thread m_VideoThread;
  std::thread m_Writer;
};
