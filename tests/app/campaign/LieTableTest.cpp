// A phone that lies: every lie phonesim can tell, at every layer the head unit reads (ADB packets,
// the channels' frames, the payloads, floods), against corvane-engine and against CECorvane. A
// lie costs what it carried: the program lives, answers its console, shows a good picture again
// within the bound its row states (on the same connection where the link is kept, after the
// link's own drop and reconnection where the stream cannot be trusted any more), and quits in
// order. Each child's standard error is checked for sanitizer reports by the fixture.
#include "tests/app/EngineSimE2E.h"
#include "tests/app/program/ProgramSimE2E.h"

#include "phonesim/app/CAppProtocol.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using e2e::SPhoneLog;

// What the head unit does with a lie: keeps the connection (no new connection progress), or
// drops the stream it can no longer read and connects anew by itself.
enum class EAfter { kKept, kReconnected };
// Where the lie is told: in the ADB packets, answering the head unit's next command on the command
// stream; in the projection protocol, at once; at the connection's start, in the ADB handshake.
enum class ELayer { kAdb, kApp, kHandshake };

struct SLie {
  const char* m_pszName;
  ELayer m_Layer;
  std::string m_strRule;  // phonesim's fault or app injection
  EAfter m_After;
};

// gtest names a case by its row.
void PrintTo(const SLie& lie, std::ostream* os) {
  *os << lie.m_pszName;
}

const std::vector<SLie>& LieTable() {
  using A = EAfter;
  using L = ELayer;
  static const std::vector<SLie> lies = {
      // ADB packets.
      {"BadMagic", L::kAdb, "bad-magic", A::kReconnected},
      {"OneByteOverTheMaximum", L::kAdb, "over-max", A::kKept},
      {"AnnouncesFiveThousandBytes", L::kAdb, "oversize", A::kKept},
      {"WrongDataCheck", L::kAdb, "bad-check", A::kKept},
      {"UnknownCommand", L::kAdb, "bad-command", A::kKept},
      {"WrteOnAStreamNeverOpened", L::kAdb, "unopened-wrte", A::kKept},
      {"OkayOnAStreamNeverOpened", L::kAdb, "unopened-okay", A::kKept},
      {"StaleWrte", L::kAdb, "stale-wrte", A::kKept},
      {"SecondCnxn", L::kAdb, "second-cnxn", A::kKept},
      {"PacketCutShort", L::kAdb, "cut-short", A::kReconnected},
      {"HugeLength", L::kAdb, "huge-length", A::kReconnected},
      {"EmptyAuthToken", L::kHandshake, "auth-token=0@cnxn", A::kKept},
      {"OversizedAuthToken", L::kHandshake, "auth-token=70000@cnxn", A::kKept},
      // The channels' frames.
      {"VideoLengthZero", L::kApp, "false-length=1:0", A::kKept},
      {"VideoLengthNegative", L::kApp, "false-length=1:0x80000000", A::kKept},
      {"VideoLengthAllOnes", L::kApp, "false-length=1:0xFFFFFFFF", A::kKept},
      {"VideoLengthHuge", L::kApp, "false-length=1:0x7FFFFFFF", A::kKept},
      {"CommandLengthLargest", L::kApp, "false-length=0:0xFFFF", A::kKept},
      {"MediaLengthHuge", L::kApp, "false-length=2:0x7FFFFFFF", A::kKept},
      {"TtsLengthNegative", L::kApp, "false-length=3:0x80000000", A::kKept},
      {"VoiceLengthAllOnes", L::kApp, "false-length=4:0xFFFFFFFF", A::kKept},
      {"GarbageBetweenCommands", L::kApp, "garbage=0:64", A::kKept},
      {"GarbageBetweenPictures", L::kApp, "garbage=1:64", A::kKept},
      {"GarbageOnMedia", L::kApp, "garbage=2:64", A::kKept},
      {"GarbageOnTts", L::kApp, "garbage=3:64", A::kKept},
      {"GarbageOnVoice", L::kApp, "garbage=4:64", A::kKept},
      {"UnknownVideoType", L::kApp, "unknown=1/0x00020077:64", A::kKept},
      {"UnknownCommandType", L::kApp, "unknown=0/0x00010099:16", A::kKept},
      {"UnknownMediaType", L::kApp, "unknown=2/0x00030077:64", A::kKept},
      // The payloads.
      {"PictureTruncated", L::kApp, "bad-picture=truncated", A::kKept},
      {"PictureOfHugeDimensions", L::kApp, "bad-picture=huge", A::kKept},
      {"PictureTiny", L::kApp, "bad-picture=tiny", A::kKept},
      {"PictureOfNoise", L::kApp, "bad-picture=noise", A::kKept},
      {"PictureTooLong", L::kApp, "oversize=1", A::kKept},
      {"CommandTooLong", L::kApp, "oversize=0", A::kKept},
      {"MessageEmpty", L::kApp, "bad-message=empty:0x00010008", A::kKept},
      {"MessageTruncated", L::kApp, "bad-message=truncated:0x00010008", A::kKept},
      {"MessageOverlong", L::kApp, "bad-message=overlong:0x0001000D", A::kKept},
      {"MessageOfWrongTypes", L::kApp, "bad-message=wrong-type:0x00010002", A::kKept},
      // Floods.
      {"FloodOfHeartbeats", L::kApp, "flood=1/5000", A::kKept},
      {"FloodOfCommands", L::kApp, "flood=0/5000", A::kKept},
      {"PicturesWithoutPause", L::kApp, "burst=40", A::kKept},
  };
  return lies;
}

// The bounds from the lie to the first good picture shown after it: a kept connection loses at
// most a picture's time; a new connection takes the monitor's second, the channels' opening and
// the sequencer's waits (a few seconds). Both allow for a loaded machine.
constexpr int kKeptMs = 3000 + e2e::kLoadSlackMs;
constexpr int kReconnectedMs = 10000 + e2e::kLoadSlackMs;
// What a message line takes to come on a loaded machine.
constexpr int kLineMs = 10000;

const char kProgress100[] = "msg CORVAN_WM_CONNECT_STEP 0 100";
const char kShown[] = "msg NMSG_CORVANE_GET_VIDEO_DATA 0 0";

template <class Fixture>
class LieRun : public Fixture, public ::testing::WithParamInterface<SLie> {
 protected:
  using Fixture::m_Sim;

  void Run() {
    const SLie& lie = this->GetParam();
    // Other programs hear of voice recognition: the voice channel's state shows as a line.
    e2e::WriteNotifyConfig(this->m_Dir);
    phonesim::SPhoneSimOptions options;
    if (lie.m_Layer == ELayer::kHandshake) {
      options.m_bAuth = true;
      options.m_Faults.push_back(lie.m_strRule);
    }
    ASSERT_NO_FATAL_FAILURE(this->StartSim(options));
    ASSERT_NO_FATAL_FAILURE(this->StartEngine());
    ASSERT_TRUE(this->ReadUntil(kProgress100, 20000)) << "no progress 100";
    ASSERT_TRUE(this->ReadUntil(kShown, kLineMs)) << "no picture shown";

    std::string error;
    if (lie.m_Layer == ELayer::kAdb) {
      // The connect statistics are the connection's last command of its own; the feature query's
      // answer is then the next.
      ASSERT_TRUE(m_Sim.App().WaitFor(
          [&] { return !m_Sim.App().Received(phonesim::HUMSG_CONNECT_STATISTICS).empty(); }, kLineMs));
      ASSERT_TRUE(m_Sim.AddFault(lie.m_strRule + "@wrte:tcp:7240", &error)) << error;
      ASSERT_TRUE(m_Sim.App().Inject("feature-query", &error)) << error;
    } else if (lie.m_Layer == ELayer::kApp) {
      ASSERT_TRUE(m_Sim.App().Inject(lie.m_strRule, &error)) << error;
    }
    // The lie's record: "fault RULE at STEP" for a packet, "app inject RULE" for the app. A packet's
    // lie is told when its rule meets the packet, not at the app's answer injected to carry it: a
    // picture that began in between went out whole before the lie.
    const std::string lieMark = lie.m_Layer == ELayer::kApp ? "app inject " : "fault ";
    auto lieEvent = [&lieMark](const SPhoneLog& l) -> const e2e::SEvent* {
      for (const e2e::SEvent& e : l.m_Events) {
        if (e.m_strText.rfind(lieMark, 0) == 0) return &e;
      }
      return nullptr;
    };
    SPhoneLog log;
    ASSERT_TRUE(this->WaitForLog([&](const SPhoneLog& l) { return lieEvent(l) != nullptr; }, kLineMs, &log))
        << "the phone never told the lie";
    int64_t lieUs = lieEvent(log)->m_nUs;
    if (lie.m_Layer == ELayer::kApp) {
      // The app tells its lie on the test's thread, whole before Inject returns: the bound counts
      // from its end (a burst's pictures are made first), the newest record read after it.
      for (const e2e::SEvent& e : log.m_Events) lieUs = std::max(lieUs, e.m_nUs);
      for (const e2e::SPicture& p : log.m_Pictures) lieUs = std::max(lieUs, p.m_nUs);
    }

    const int bound = lie.m_After == EAfter::kKept ? kKeptMs : kReconnectedMs;
    e2e::SPicture shown;
    ASSERT_TRUE(this->SurfaceShowsAPictureSentAfter(lieUs, bound, &shown))
        << "no good picture within " << bound << " ms of the lie";
    // The console still answers, and every line written so far is read.
    ASSERT_TRUE(this->Ping());
    const size_t connections = this->Count(kProgress100);
    std::printf("lie %s: %s; the first picture shown after it was sent %lld ms after it\n", lie.m_pszName,
                connections > 1 ? "reconnected" : "kept the link",
                static_cast<long long>((shown.m_nUs - lieUs) / 1000));
    if (lie.m_After == EAfter::kKept)
      EXPECT_EQ(connections, 1u) << "the connection was not kept";
    else
      EXPECT_GT(connections, 1u) << "the picture came back without a new connection";

    // Every channel that carries the phone's news still reads in step: the command channel (the
    // app goes to the background and comes back) and the voice channel (recognition starts).
    const size_t background = this->Count("msg MESSAGE_CMD_REV 0 65564");
    ASSERT_TRUE(m_Sim.App().Inject("background", &error)) << error;
    EXPECT_TRUE(this->ReadUntilCount("msg MESSAGE_CMD_REV 0 65564", background + 1, kLineMs))
        << "the command channel lost its step";
    const size_t voice = this->Count("msg N_WMMSG_CORVANE_TTS_STATE 2 1");
    ASSERT_TRUE(m_Sim.App().Inject("vr-start", &error)) << error;
    EXPECT_TRUE(this->ReadUntilCount("msg N_WMMSG_CORVANE_TTS_STATE 2 1", voice + 1, kLineMs))
        << "the voice channel lost its step";
    EXPECT_EQ(this->Quit(), 0);
  }
};

std::string LieName(const ::testing::TestParamInfo<SLie>& info) {
  return info.param.m_pszName;
}

using EngineLies = LieRun<e2e::EngineSimE2E>;
using ProgramLies = LieRun<e2e::ProgramSimE2E>;

TEST_P(EngineLies, CostOnlyWhatTheyCarried) {
  Run();
}
TEST_P(ProgramLies, CostOnlyWhatTheyCarried) {
  Run();
}

INSTANTIATE_TEST_SUITE_P(Table, EngineLies, ::testing::ValuesIn(LieTable()), LieName);
INSTANTIATE_TEST_SUITE_P(Table, ProgramLies, ::testing::ValuesIn(LieTable()), LieName);

}  // namespace
