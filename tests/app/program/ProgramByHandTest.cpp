// Both programs as a person starts them: from a directory of their own choice, with nothing but the
// phone's address set. The program's directory is then the directory its executable lies in,
// where the build laid out what it reads (packs, font, the driver, the helper files); nothing
// lands where it was started from. What stops a start, or the phone, is said in one plain line on
// standard error, beside the log.
#include "tests/app/program/ProgramE2E.h"

#include "tests/support/LoopbackSocket.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::kReplyMs;
using e2e::Occurrences;
using e2e::SLayer;
using e2e::SLayers;

const int kPictureMs = 30000;

class ProgramStartedByHand : public e2e::ProgramE2E {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProgramE2E::SetUp());
    // The directory a person starts the program from.
    m_Here = m_Root / "here";
    fs::create_directories(m_Here);
    // The children inherit this process's environment: only what a case sets may reach them.
    unsetenv("CORVANE_ROOT");
    unsetenv("CORVANE_BUS");
    unsetenv("CORVANE_PHONE");
  }

  void TearDown() override {
    if (m_nRefusing >= 0) close(m_nRefusing);
    ProgramE2E::TearDown();
  }

  // A port on which nothing listens and nobody else gets one while the test holds it: a
  // connection to it is refused.
  int RefusingPort() {
    uint16_t port = 0;
    m_nRefusing = e2e::BindLoopback(false, &port);
    return m_nRefusing < 0 ? 0 : port;
  }

  // Gives the refusing port back, for a phone to listen on.
  void FreeRefusingPort() {
    close(m_nRefusing);
    m_nRefusing = -1;
  }

  // The program from m_Here with these arguments and only these variables of the case's own.
  void StartByHand(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    m_Engine.SetWorkDir(m_Here.string());
    ASSERT_TRUE(m_Engine.Start(args, env, m_EngineErr.string()));
  }

  std::vector<std::string> PhoneEnv(const std::string& address) const { return {"CORVANE_PHONE=" + address}; }
  std::string PhoneAt(int port) const { return "tcp:127.0.0.1:" + std::to_string(port); }

  fs::path m_Here;
  int m_nRefusing = -1;
};

// ---- started by hand: the picture, an orderly quit, nothing left behind ----

struct SByHandCase {
  const char* m_pszName;
  bool m_bProgram;  // CECorvane, else corvane-engine
};

const SByHandCase kByHandCases[] = {{"CECorvane", true}, {"Engine", false}};

class ProgramByHand : public ProgramStartedByHand, public ::testing::WithParamInterface<SByHandCase> {};

TEST_P(ProgramByHand, ShowsThePhonesPictureAndLeavesNothingWhereItWasStarted) {
  const SByHandCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartPhone());
  ASSERT_NO_FATAL_FAILURE(
      StartByHand({c.m_bProgram ? CECORVANE_PATH : ENGINE_PATH}, PhoneEnv(PhoneAt(m_nPort))));
  ASSERT_TRUE(ReadUntil("msg NMSG_CORVANE_GET_VIDEO_DATA 0 0", kPictureMs)) << "no picture shown";

  if (c.m_bProgram) {
    SLayers screen;
    ASSERT_TRUE(WaitForLayers([](const SLayers& l) { return l.Shown("video_frame"); }, kReplyMs, &screen));
    uint32_t shown = 0;
    EXPECT_EQ(ClosestPhonePicture(*screen.Find("video_frame"), 32, "by-hand", &shown), 0)
        << "closest to frame " << shown;
  } else {
    EXPECT_TRUE(SurfaceShowsAPictureSentAfter(0, kReplyMs));
  }
  EXPECT_EQ(Quit(), 0);

  std::vector<std::string> left;
  for (const fs::directory_entry& e : fs::directory_iterator(m_Here))
    left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << "left where it was started: " << ::testing::PrintToString(left);
  // Its files are in its own directory.
  EXPECT_TRUE(
      fs::exists(fs::path(c.m_bProgram ? CECORVANE_PATH : ENGINE_PATH).parent_path() / "Connect.log"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramByHand, ::testing::ValuesIn(kByHandCases),
                         [](const ::testing::TestParamInfo<SByHandCase>& info) {
                           return info.param.m_pszName;
                         });

// ---- what a person is told on standard error ----

enum ERootKind { kEmptyRoot, kWholeRoot, kRootWithoutDriver, kRootWithABrokenPack };
enum EPhoneKind { kMalformedAddress, kRefusedAddress };

struct SLineCase {
  const char* m_pszName;
  bool m_bProgram;  // CECorvane, else corvane-engine
  ERootKind m_Root;
  EPhoneKind m_Phone;
  int m_nStatus;  // the status it ends with by itself, or -1: it runs on until quit
  // The line, with ROOT for the root's path and ADDRESS for the phone's address.
  const char* m_pszLine;
  // The start of the system's own log line that stays beside it (nullptr: none to look for).
  const char* m_pszLogLine;
};

const SLineCase kLineCases[] = {
    {"CECorvaneInAnEmptyRoot", true, kEmptyRoot, kRefusedAddress, 1,
     "CECorvane: cannot start: corvane_res.pack and Marlow.ttf are missing in ROOT "
     "(the program's directory)",
     nullptr},
    {"CECorvaneWithABrokenPack", true, kRootWithABrokenPack, kRefusedAddress, 1,
     "CECorvane: the connection screen could not be made from corvane_res.pack in ROOT (see the log above)",
     "In CWceUiLayerCtrl::CreateDlg, Create "},
    {"EngineWithoutTheDriver", false, kRootWithoutDriver, kRefusedAddress, -1,
     "corvane-engine: the driver kavlink.dll is missing in ROOT (the program's directory); no phone can be "
     "reached",
     "!!!!!!!!!!!!!!!Get adb driver Error ("},
    {"CECorvaneWithoutTheDriver", true, kRootWithoutDriver, kRefusedAddress, -1,
     "CECorvane: the driver kavlink.dll is missing in ROOT (the program's directory); no phone can be "
     "reached",
     "!!!!!!!!!!!!!!!Get adb driver Error ("},
    {"EngineWithAMalformedAddress", false, kWholeRoot, kMalformedAddress, -1,
     "corvane-engine: CORVANE_PHONE is \"ADDRESS\", not a phone address (tcp:HOST:PORT expected); "
     "waiting for no phone",
     "USBD: bad phone address"},
    {"CECorvaneWithAMalformedAddress", true, kWholeRoot, kMalformedAddress, -1,
     "CECorvane: CORVANE_PHONE is \"ADDRESS\", not a phone address (tcp:HOST:PORT expected); "
     "waiting for no phone",
     "USBD: bad phone address"},
    {"EngineWithARefusedAddress", false, kWholeRoot, kRefusedAddress, -1,
     "corvane-engine: the phone at ADDRESS cannot be reached (Connection refused); trying again", nullptr},
    {"CECorvaneWithARefusedAddress", true, kWholeRoot, kRefusedAddress, -1,
     "CECorvane: the phone at ADDRESS cannot be reached (Connection refused); trying again", nullptr},
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

class ProgramLines : public ProgramStartedByHand, public ::testing::WithParamInterface<SLineCase> {};

TEST_P(ProgramLines, SaysWhatIsWrongInOneLineOnStandardError) {
  const SLineCase& c = GetParam();
  const fs::path root = m_Root / "root";
  if (c.m_Root == kEmptyRoot) {
    fs::create_directories(root);
  } else {
    fs::copy(m_Dir, root, fs::copy_options::recursive);
    if (c.m_Root == kRootWithoutDriver) fs::remove(root / "kavlink.dll");
    if (c.m_Root == kRootWithABrokenPack)
      std::ofstream(root / "corvane_res.pack", std::ios::trunc) << "no pack";
  }
  const std::string address = c.m_Phone == kMalformedAddress ? "127.0.0.1:5037" : PhoneAt(RefusingPort());
  const std::string line = Replace(Replace(c.m_pszLine, "ROOT", root.string()), "ADDRESS", address);
  std::vector<std::string> args = {c.m_bProgram ? CECORVANE_PATH : ENGINE_PATH, "--dir", root.string()};
  if (c.m_bProgram) args.push_back("hide");
  ASSERT_NO_FATAL_FAILURE(StartByHand(args, PhoneEnv(address)));

  if (c.m_nStatus >= 0) {
    EXPECT_EQ(m_Engine.Wait(kReplyMs), c.m_nStatus);
  } else {
    EXPECT_TRUE(WaitForEngineLog(line + "\n", 1, kReplyMs)) << line;
    // The program goes on: it still reads its input.
    EXPECT_TRUE(Ping());
    EXPECT_EQ(Quit(), 0);
  }
  EXPECT_EQ(Occurrences(EngineLog(), line + "\n"), 1u) << EngineLog();
  if (c.m_pszLogLine != nullptr)
    EXPECT_NE(EngineLog().find(c.m_pszLogLine), std::string::npos) << EngineLog();
  EXPECT_TRUE(fs::is_empty(m_Here));
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramLines, ::testing::ValuesIn(kLineCases),
                         [](const ::testing::TestParamInfo<SLineCase>& info) {
                           return info.param.m_pszName;
                         });

// A refused address is said once, however often the link tries again; again when the phone was
// reached in between and is lost, and the reach itself once.
TEST_F(ProgramStartedByHand, SaysARefusedAddressOnceAndAgainWhenItChanges) {
  const fs::path root = m_Root / "root";
  fs::copy(m_Dir, root, fs::copy_options::recursive);
  const int port = RefusingPort();
  ASSERT_GT(port, 0);
  const std::string address = PhoneAt(port);
  const std::string refused =
      "corvane-engine: the phone at " + address + " cannot be reached (Connection refused); trying again\n";
  const std::string reached = "corvane-engine: the phone at " + address + " is reached\n";
  ASSERT_NO_FATAL_FAILURE(StartByHand({ENGINE_PATH, "--dir", root.string()}, PhoneEnv(address)));
  ASSERT_TRUE(WaitForEngineLog(refused, 1, kReplyMs));

  // The phone comes on that port: plugged in, and the link runs up to its picture.
  FreeRefusingPort();
  m_nPort = port;
  ASSERT_NO_FATAL_FAILURE(StartPhone());
  ASSERT_TRUE(ReadUntil("msg NMSG_CORVANE_GET_VIDEO_DATA 0 0", kPictureMs));
  // The phone goes: unplugged, and refused again.
  StopPhone();
  ASSERT_TRUE(ReadUntil("msg WMMSG_CORVANE_USB_OUT 0 0", kReplyMs));
  ASSERT_TRUE(WaitForEngineLog(refused, 2, kReplyMs));
  EXPECT_EQ(Quit(), 0);

  const std::string log = EngineLog();
  EXPECT_EQ(Occurrences(log, refused), 2u) << log;
  EXPECT_EQ(Occurrences(log, reached), 1u) << log;
  EXPECT_LT(log.find(refused), log.find(reached));
}

}  // namespace
