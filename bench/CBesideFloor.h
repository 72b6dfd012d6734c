// The floor of the picture road measured beside the program, in the very seconds the program is
// counted, on a thread of the benchmark's own. On a shared virtual machine the CPU's speed moves by
// a factor of two to five from one stretch of seconds to the next, so a floor measured after the
// program divides by another machine than the one the program ran on; measured beside it, both see
// the same. The thread goes round the floor's steps until stopped, each counted on thread clocks:
// a pause as long as the phone's frame interval, then a decode and one copy of it onto a window
// (as the video thread makes them), the same pictures decoded back to back, alone and each with its
// copy (as the video thread makes them when pictures come faster than it decodes), and a batch of
// bare hand-offs of one WRTE each. It takes a small part of one CPU; the program has the others.
#pragma once

#include "bench/CBareDecoder.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

class CBesideFloor {
 public:
  // CPU microseconds of each step, means over every round made.
  struct Figures {
    double m_dPausedDecodeUs = -1;  // a decode after the pause
    double m_dCopyUs = -1;          // the copy onto the window right after it
    double m_dDecodeUs = -1;        // a decode back to back
    double m_dDecodeCopyUs = -1;    // a decode and its copy, back to back
    double m_dHandOffUs = -1;       // one bare hand-off (the three threads)
    size_t m_nRounds = 0;
  };

  // The pictures are the phone's; payload is the mean bytes of its WRTEs.
  CBesideFloor(int width, int height, std::vector<std::vector<uint8_t>> jpegs, size_t payload, int pauseMs);
  ~CBesideFloor();
  CBesideFloor(const CBesideFloor&) = delete;
  CBesideFloor& operator=(const CBesideFloor&) = delete;

  void Start();
  // Ends the round under way first, so the figures hold only whole rounds.
  Figures Stop();

 private:
  void Run();

  CBareDecoder m_Decoder;
  std::vector<std::vector<uint8_t>> m_Jpegs;
  std::vector<uint8_t> m_Window;
  size_t m_nPayload;
  int m_nPauseMs;
  std::atomic<bool> m_bStop{false};
  std::thread m_Thread;
  Figures m_Figures;
};
