// The options corvane-engine and CECorvane share, with and without words of the program's own;
// the root they choose; what a person is told about the phone's address.
#include "app/CPhoneReachReport.h"
#include "app/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ProgramOptionsResult Parse(std::vector<std::string> args, bool takesWords, ProgramOptions* options) {
  std::vector<char*> argv;
  std::string program = "prog";
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  return ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), takesWords, options);
}

TEST(ProgramOptions, ARefusedCommandLineSaysWhatWasWrong) {
  const struct {
    std::vector<std::string> m_Args;
    bool m_bTakesWords;
    const char* m_pszRefusal;
  } cases[] = {
      {{"--verbose"}, true, "unknown option --verbose"},
      {{"--dir", "/r", "-v"}, false, "unknown option -v"},
      {{"hide"}, false, "unexpected word hide"},
      {{"--dir"}, true, "--dir needs a value"},
      {{"--screen", "big"}, true, "--screen wants WIDTHxHEIGHT, not \"big\""},
  };
  for (const auto& c : cases) {
    ProgramOptions options;
    EXPECT_EQ(Parse(c.m_Args, c.m_bTakesWords, &options), kOptionsBad) << c.m_pszRefusal;
    EXPECT_EQ(options.m_strRefusal, c.m_pszRefusal);
  }
}

TEST(ProgramOptions, ReadsTheSharedOptionsAndTheProgramsWords) {
  struct Case {
    std::vector<std::string> m_Args;
    bool m_bTakesWords;
    ProgramOptionsResult m_Result;
    std::string m_strDir;
    int m_nWidth, m_nHeight, m_nBpp;
    std::string m_strDump;
    std::vector<std::string> m_Words;
  };
  const Case cases[] = {
      {{}, false, kOptionsRun, "", 800, 480, 32, "", {}},
      {{"--dir", "/r", "--screen", "1024x600", "--bpp", "16", "--dump-surface", "/s.bmp"},
       false,
       kOptionsRun,
       "/r",
       1024,
       600,
       16,
       "/s.bmp",
       {}},
      {{"hide"}, false, kOptionsBad, "", 800, 480, 32, "", {}},
      {{"-hide", "--dir", "/r", "x"}, true, kOptionsRun, "/r", 800, 480, 32, "", {"-hide", "x"}},
      {{"--screen", "big"}, true, kOptionsBad, "", 800, 480, 32, "", {}},
      {{"--dir"}, true, kOptionsBad, "", 800, 480, 32, "", {}},
      {{"--verbose"}, true, kOptionsBad, "", 800, 480, 32, "", {}},
      {{"--dir", "/r", "--help"}, true, kOptionsHelp, "/r", 800, 480, 32, "", {}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& a : c.m_Args) trace += a + " ";
    SCOPED_TRACE(trace + (c.m_bTakesWords ? "(words)" : ""));
    ProgramOptions options;
    ASSERT_EQ(Parse(c.m_Args, c.m_bTakesWords, &options), c.m_Result);
    if (c.m_Result == kOptionsBad) continue;
    EXPECT_EQ(options.m_strDir, c.m_strDir);
    EXPECT_EQ(options.m_nWidth, c.m_nWidth);
    EXPECT_EQ(options.m_nHeight, c.m_nHeight);
    EXPECT_EQ(options.m_nBpp, c.m_nBpp);
    EXPECT_EQ(options.m_strDumpFile, c.m_strDump);
    EXPECT_EQ(options.m_Words, c.m_Words);
  }
}

TEST(ProgramOptions, TheRootIsTheEnvironmentsThenTheDirectoryGivenThenTheProgramsOwn) {
  struct Case {
    const char* m_pszEnv;  // nullptr: CORVANE_ROOT unset
    std::string m_strDir;  // empty: no --dir
    std::string m_strRoot;
  };
  const Case cases[] = {
      {nullptr, "", "/opt/bin"}, {"", "", "/opt/bin"}, {nullptr, "/r", "/r"},
      {"", "/r", "/r"},          {"/e", "/r", "/e"},   {"/e", "", "/e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.m_pszEnv ? c.m_pszEnv : "(unset)") + " --dir " + c.m_strDir);
    EXPECT_EQ(ProgramRoot(c.m_pszEnv, c.m_strDir, "/opt/bin"), c.m_strRoot);
  }
}

// One try after the other, as the link's connection thread makes them: a line only when the
// outcome differs from the last try's, and none for a phone reached at the first try.
TEST(CPhoneReachReport, SaysAFailureOnceAndAgainWhenItChanges) {
  const std::string kRefused = "P: the phone at tcp:h:1 cannot be reached (Connection refused); trying again";
  const std::string kNoHost =
      "P: the phone at tcp:h:1 cannot be reached (Name or service not known); trying again";
  const std::string kReached = "P: the phone at tcp:h:1 is reached";
  struct Try {
    int m_nError;
    const char* m_pszWhat;
    std::string m_strLine;
  };
  struct Case {
    const char* m_pszName;
    std::vector<Try> m_Tries;
  };
  const Case cases[] = {
      {"reached at once, lost and reached again",
       {{0, "", ""}, {111, "Connection refused", kRefused}, {0, "", kReached}, {0, "", ""}}},
      {"refused at every try",
       {{111, "Connection refused", kRefused},
        {111, "Connection refused", ""},
        {111, "Connection refused", ""}}},
      {"the reason changes",
       {{-1, "Name or service not known", kNoHost},
        {-1, "Name or service not known", ""},
        {111, "Connection refused", kRefused},
        {111, "Connection refused", ""},
        {0, "", kReached},
        {111, "Connection refused", kRefused}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CPhoneReachReport report("P", "tcp:h:1");
    for (size_t i = 0; i < c.m_Tries.size(); ++i) {
      EXPECT_EQ(report.OnTry(c.m_Tries[i].m_nError, c.m_Tries[i].m_pszWhat), c.m_Tries[i].m_strLine)
          << "try " << i;
    }
  }
}

}  // namespace
