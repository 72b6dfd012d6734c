// The real program, CECorvane, as a child process against phonesim, at each screen size of the
// head units it runs on. For each:
//   (p)   last byte of a picture sent by phonesim until the program has it on its window's pixels
//         (the moment its draw callback ends), median minus a bare decode of the very same JPEGs;
//   (p')  the whole program's CPU time (every thread: link, receive threads, decode, drawing, the
//         UI) per picture shown, over the bare decode's CPU time per picture;
//         The same CPU time is also given over the road's floor: what the design itself needs
//         for a picture, measured bare on the phone's pictures (the decode after 30 ms asleep,
//         one copy of the decoded surface onto the window right after it, and for each of the
//         picture's WRTEs a bare hand-off: the reader woken by poll, the video thread and the
//         writer's OKAY). Both floors are measured beside the program while it is counted, so
//         that a machine whose speed moves over seconds moves both sides of the ratio alike;
//   (p'') the program's resident memory while it projects (the largest of samples taken through
//         the run);
//   (w)   the program's context switches (all its threads) per picture shown: the wake-ups.
// A moment is matched to the newest picture whose last byte went out before it: the program
// reads every complete picture in a read step and shows the last, so that is the one shown as
// long as a picture takes less than the phone's frame interval to reach the screen.
#include "bench/CBareDecoder.h"
#include "bench/CBareVideoHandOff.h"
#include "bench/CBesideFloor.h"
#include "bench/CBenchProgram.h"
#include "bench/CBenchReport.h"
#include "bench/CVideoStreams.h"

#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>

namespace {

struct Settings {
  int m_nFps = 30;
  int m_nSeconds = 10;
};

struct Screen {
  int m_nWidth;
  int m_nHeight;
};
const Screen kScreens[] = {{800, 480}, {1024, 600}};

const int kStartMs = 60000;
// Resident memory is sampled this often while the pictures are counted.
const DWORD kSampleMs = 100;
// Pictures sent this long before the counting began may be the first ones shown in it.
const int64_t kSentBeforeUs = 1000000;
const int kBareRounds = 5;
// The program's video thread decodes a picture after sleeping until it came: at 30 a second,
// about this long.
const int kPauseBeforeDecodeMs = 30;
const size_t kPausedDecodes = 60;
// The phone's pictures are made before the count starts, so that its encoder does not share the
// cores with the program while it is measured.
const int kPreEncoded = 32;
const int kHandOffRounds = 2000;
const int kSurfaceCopies = 50;

// What one thread's reading grew by between two per-thread readings (a thread new since the first
// counts from 0, one gone by the second not at all).
double Grown(const std::map<int, double>& before, const std::map<int, double>& after, int tid) {
  auto now = after.find(tid);
  if (now == after.end()) return 0;
  auto then = before.find(tid);
  return now->second - (then != before.end() ? then->second : 0);
}

// The same summed over the threads of the second reading.
double GrownInAll(const std::map<int, double>& before, const std::map<int, double>& after) {
  double total = 0;
  for (const auto& entry : after) total += Grown(before, after, entry.first);
  return total;
}

// One copy of a screen-size 32-bit surface repeated back to back, from warm caches: CPU
// microseconds per copy (the floor counts the copy as the program makes it, after a decode).
double SurfaceCopyCpuUs(int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * height * 4;
  std::vector<uint8_t> from(bytes, 0x5A), to(bytes, 0);
  const double t0 = CBenchReport::ThreadCpuUs();
  for (int i = 0; i < kSurfaceCopies; ++i) {
    std::memcpy(to.data(), from.data(), bytes);
    from[static_cast<size_t>(i)] = to[bytes - 1 - static_cast<size_t>(i)];  // kept from being folded away
  }
  return (CBenchReport::ThreadCpuUs() - t0) / kSurfaceCopies;
}

// Per thread of the program, most CPU first: the CPU microseconds it spent per picture between two
// readings, with its context switches per picture and how many of those were preemptions.
struct ThreadReadings {
  std::map<int, double> m_Cpu;
  std::map<int, double> m_Switches;
  std::map<int, double> m_Preempted;
};

ThreadReadings ReadThreads(const CBenchProgram& program) {
  return {program.ThreadCpuSeconds(), program.ThreadContextSwitches(), program.ThreadPreemptions()};
}

std::string ByThread(const ThreadReadings& before, const ThreadReadings& after, double pictures) {
  struct Row {
    double m_dCpuUs, m_dSwitches, m_dPreempted;
  };
  std::vector<Row> rows;
  for (const auto& entry : after.m_Cpu) {
    const int tid = entry.first;
    const double us = Grown(before.m_Cpu, after.m_Cpu, tid) * 1e6 / pictures;
    if (us > 0) {
      rows.push_back({us, Grown(before.m_Switches, after.m_Switches, tid) / pictures,
                      Grown(before.m_Preempted, after.m_Preempted, tid) / pictures});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.m_dCpuUs > b.m_dCpuUs; });
  std::string text;
  for (const Row& r : rows)
    text += CBenchReport::Format(" %.0f/%.1f/%.1f", r.m_dCpuUs, r.m_dSwitches, r.m_dPreempted);
  return text.empty() ? " none measurable" : text;
}

// The floor beside the program, on the phone's pictures so far and the mean bytes of its WRTEs;
// none when the phone has sent no picture yet.
std::unique_ptr<CBesideFloor> StartBesideFloor(const Screen& screen, phonesim::CPhoneSim& phone) {
  CVideoStreams::Sample sample = CVideoStreams::SampleFrom(CVideoStreams::Read(phone), 0);
  if (sample.m_Jpegs.empty() || sample.m_nPayload == 0) return nullptr;
  auto beside = std::make_unique<CBesideFloor>(screen.m_nWidth, screen.m_nHeight, std::move(sample.m_Jpegs),
                                               sample.m_nPayload, kPauseBeforeDecodeMs);
  beside->Start();
  return beside;
}

void MeasureScreen(const Screen& screen, const Settings& s) {
  const std::string size = std::to_string(screen.m_nWidth) + "x" + std::to_string(screen.m_nHeight);
  std::printf("(p) CECorvane at %s, 32 bits, phonesim at %d pictures a second, %d s\n", size.c_str(),
              s.m_nFps, s.m_nSeconds);
  CBenchProgram program;
  phonesim::SPhoneAppOptions app;
  app.m_nFps = s.m_nFps;
  app.m_nPreEncode = kPreEncoded;
  std::string error;
  if (!program.Start(screen.m_nWidth, screen.m_nHeight, app, kStartMs, &error)) {
    CBenchReport::Note("the program did not come up: " + error);
    return;
  }
  // A second of projection first: the first pictures' decoder and surface set-up are not counted.
  Sleep(1000);
  const int64_t fromPhoneUs = program.Phone().Record().NowUs();
  // The floor is measured beside the program while it is counted, on the pictures and WRTEs the
  // phone sent in that first second (its cycle of pictures made before).
  std::unique_ptr<CBesideFloor> beside = StartBesideFloor(screen, program.Phone());
  const uint64_t shown0 = program.Shown().Count();
  const double cpu0 = program.CpuSeconds();
  const ThreadReadings threads0 = ReadThreads(program);
  const double t0 = CBenchReport::NowSeconds();
  double residentKb = 0;
  while (CBenchReport::NowSeconds() - t0 < s.m_nSeconds) {
    Sleep(kSampleMs);
    residentKb = std::max(residentKb, program.StatusKb("VmRSS"));
  }
  const double cpu1 = program.CpuSeconds();
  const ThreadReadings threads1 = ReadThreads(program);
  const CBesideFloor::Figures floor = beside ? beside->Stop() : CBesideFloor::Figures();
  const uint64_t shown1 = program.Shown().Count();
  const double seconds = CBenchReport::NowSeconds() - t0;
  const double peakKb = program.StatusKb("VmHWM");
  const double threads = program.StatusKb("Threads");
  std::vector<int64_t> moments;
  for (uint64_t n = shown0; n < shown1; ++n) moments.push_back(program.Shown().At(n));
  // The pictures whose last byte left before the last moment have reached phonesim's records.
  const std::vector<CVideoStreams::Stream> streams = CVideoStreams::Read(program.Phone());
  const std::vector<CVideoStreams::Picture> sent =
      CVideoStreams::Pictures(streams, fromPhoneUs - kSentBeforeUs);
  // The phone's writes while counting: each is a wake-up of the link's threads and the video thread.
  size_t bytes = 0;
  const size_t writeCount = CVideoStreams::WritesBetween(streams, fromPhoneUs, INT64_MAX, &bytes);
  const double writes = static_cast<double>(writeCount);
  program.Stop();

  std::vector<int64_t> lastByte;
  for (const CVideoStreams::Picture& p : sent) lastByte.push_back(program.PhoneToSteadyUs(p.m_nLastByteUs));
  std::vector<size_t> order(sent.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return lastByte[a] < lastByte[b]; });
  std::vector<int64_t> sortedLastByte;
  for (size_t i : order) sortedLastByte.push_back(lastByte[i]);

  std::vector<double> latency;
  std::vector<std::vector<uint8_t>> jpegs;
  size_t matchedTwice = 0;
  size_t previous = sent.size();
  for (int64_t at : moments) {
    auto it = std::upper_bound(sortedLastByte.begin(), sortedLastByte.end(), at);
    if (it == sortedLastByte.begin()) continue;
    const size_t k = static_cast<size_t>(it - sortedLastByte.begin()) - 1;
    if (k == previous) ++matchedTwice;
    previous = k;
    latency.push_back(static_cast<double>(at - sortedLastByte[k]));
    jpegs.push_back(sent[order[k]].m_Jpeg);
  }
  if (latency.empty()) {
    CBenchReport::Note("no picture shown was matched to one the phone sent");
    return;
  }

  CBareDecoder bare(screen.m_nWidth, screen.m_nHeight);
  const double decodeUs = bare.MedianUs(jpegs, kBareRounds);
  const double decodeCpuUs = bare.CpuUsPerPicture(jpegs, kBareRounds);
  std::vector<uint8_t> window(static_cast<size_t>(screen.m_nWidth) * screen.m_nHeight * 4);
  double copyCpuUs = 0;
  const double pausedCpuUs =
      bare.CpuUsAfterPause(jpegs, kPauseBeforeDecodeMs, kPausedDecodes, window.data(), &copyCpuUs);
  const double pausedUs = bare.MedianAfterPauseUs(jpegs, kPauseBeforeDecodeMs, kPausedDecodes);
  const double median = CBenchReport::Median(latency);
  const double shown = static_cast<double>(moments.size());
  const double programCpuUs = cpu0 >= 0 && cpu1 >= 0 && shown > 0 ? (cpu1 - cpu0) * 1e6 / shown : -1;

  CBenchReport::Result("p", "last-byte-to-pixels-median-" + size, median, "us", "");
  CBenchReport::Result("p", "last-byte-to-pixels-minus-bare-decode-" + size, median - decodeUs, "us",
                       "<=500");
  CBenchReport::Result("p", "last-byte-to-pixels-minus-decode-after-30ms-asleep-" + size, median - pausedUs,
                       "us", "");
  // Both p' figures divide by floors measured beside the program, in the seconds it was counted;
  // the same measured after it are noted, to show how far the machine moved meanwhile.
  const double writesPerPicture = shown > 0 ? writes / shown : 0;
  const double besideFloorUs =
      floor.m_dPausedDecodeUs + floor.m_dCopyUs + writesPerPicture * floor.m_dHandOffUs;
  if (programCpuUs <= 0) {
    CBenchReport::Note("the program's CPU time could not be read from /proc");
  } else if (floor.m_nRounds == 0 || floor.m_dHandOffUs <= 0) {
    CBenchReport::Note("the road's floor could not be measured beside the program");
  } else {
    CBenchReport::Result("p'", "program-cpu-per-picture/bare-decode-" + size,
                         programCpuUs / floor.m_dDecodeUs, "ratio", "<=1.3");
    CBenchReport::Result("p'", "program-cpu-per-picture/road-floor-" + size, programCpuUs / besideFloorUs,
                         "ratio", "<=1.3");
    CBenchReport::Note(
        CBenchReport::Format("the road's floor beside the program (%.0f rounds): %.0f us a picture = "
                             "decode after 30 ms asleep %.0f + surface copy after it %.0f + %.1f WRTEs x "
                             "bare hand-off %.1f",
                             static_cast<double>(floor.m_nRounds), besideFloorUs, floor.m_dPausedDecodeUs,
                             floor.m_dCopyUs, writesPerPicture, floor.m_dHandOffUs));
    CBenchReport::Note(CBenchReport::Format("a decode back to back beside the program: CPU %.0f us a picture",
                                            floor.m_dDecodeUs));
  }
  // The same floor after the program: it is gone, so the bare steps have the machine to themselves.
  const double warmCopyCpuUs = SurfaceCopyCpuUs(screen.m_nWidth, screen.m_nHeight);
  CBareVideoHandOff handOff(writeCount > 0 ? bytes / writeCount : 0);
  double handOffCpuUs = -1;
  if (handOff.Start(&error)) handOffCpuUs = handOff.CpuUsPerRound(kHandOffRounds);
  if (pausedCpuUs > 0 && handOffCpuUs > 0) {
    CBenchReport::Note(CBenchReport::Format(
        "the same floor after the program: %.0f us a picture = %.0f + %.0f (%.0f back to back) + %.1f x %.1f",
        pausedCpuUs + copyCpuUs + writesPerPicture * handOffCpuUs, pausedCpuUs, copyCpuUs, warmCopyCpuUs,
        writesPerPicture, handOffCpuUs));
  }
  if (shown > 0 && !threads1.m_Switches.empty()) {
    CBenchReport::Result("w", "context-switches-per-picture-" + size,
                         GrownInAll(threads0.m_Switches, threads1.m_Switches) / shown, "count",
                         CBenchReport::Format("<=%.0f", 3 * writesPerPicture + 3));
  }
  if (residentKb > 0) {
    CBenchReport::Result("p''", "resident-while-projecting-" + size, residentKb / 1024, "MiB", "<=48");
  }
  CBenchReport::Note(
      CBenchReport::Format("%.0f pictures shown in %.2f s (%.0f matched, %.0f matched to the picture "
                           "before them too); p99 last byte -> pixels %.0f us",
                           shown, seconds, static_cast<double>(latency.size()),
                           static_cast<double>(matchedTwice), CBenchReport::Percentile(latency, 0.99)));
  CBenchReport::Note(CBenchReport::Format(
      "bare decode of the same JPEGs: median %.0f us (%.0f us after 30 ms asleep), CPU %.0f us "
      "a picture; the program: CPU %.0f us a shown picture, %.1f%% of one CPU",
      decodeUs, pausedUs, decodeCpuUs, programCpuUs, (cpu1 - cpu0) * 100 / seconds));
  if (pausedCpuUs > 0 && programCpuUs > 0) {
    CBenchReport::Note(
        CBenchReport::Format("over the bare decode's CPU after %.0f ms asleep (%.0f us a picture, caches and "
                             "clock of a thread that just woke, as the program's video thread): %.2f",
                             kPauseBeforeDecodeMs, pausedCpuUs, programCpuUs / pausedCpuUs));
  }
  CBenchReport::Note(
      CBenchReport::Format("the phone wrote %.1f WRTEs a shown picture, %.0f bytes each (mean)",
                           writes / shown, writes > 0 ? bytes / writes : 0));
  CBenchReport::Note(
      "by thread, most CPU first, per shown picture: CPU us/context switches/of them preempted:" +
      ByThread(threads0, threads1, shown));
  CBenchReport::Note(
      CBenchReport::Format("resident memory: %.1f MiB at most while counted, peak of the run %.1f MiB; "
                           "%.0f threads",
                           residentKb / 1024, peakKb / 1024, threads));
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (argc > 1 && std::string(argv[1]) == "--quick") s.m_nSeconds = 3;
  // phonesim stands for a phone at the other end of a cable, whose threads never take a CPU from
  // the program's: this process's threads (phonesim's, started from here, among them) run as
  // SCHED_BATCH, which does not preempt a thread on waking. The program gets the default policy
  // back as it starts (SCHED_RESET_ON_FORK) and sets its own threads' from their priorities.
  const sched_param param = {};
  if (sched_setscheduler(0, SCHED_BATCH | SCHED_RESET_ON_FORK, &param) != 0) {
    CBenchReport::Note(
        "the benchmark's threads could not be set to SCHED_BATCH: phonesim's wake-ups may "
        "preempt the program's threads");
  }
  for (const Screen& screen : kScreens) MeasureScreen(screen, s);
  return 0;
}
