// The front door of every program and script a person or the build starts: --help prints the usage
// on standard output and ends with 0; an option the command does not know is named on standard
// error, the usage follows, and it ends with 2. Each runs as a person runs it (the build's programs
// from bin/, the scripts of tools/ through their "#!" line), in a directory of the test's own,
// under `timeout` in a process group of its own: a command that takes --bogus-option for work of
// its own is ended rather than left to build or install. The table is held in step with the tree:
// every program the build makes outside tests/ and bench/, and every script of tools/, is a row.
// Under qemu-user (tools/arm-tests.sh) the programs are the ARM build's, started through
// binfmt_misc, and the scripts run on the build machine's own bash and python3: every row runs.
#include "tests/support/Child.h"
#include "tests/tools/ToolDirFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class EWhere { kBin, kTools };

struct SCommand {
  const char* m_pszName;
  EWhere m_Where;
};

const SCommand kCommands[] = {
    {"CECorvane", EWhere::kBin},        {"corvane-engine", EWhere::kBin},
    {"phonesim", EWhere::kBin},         {"corvane-post", EWhere::kBin},
    {"wceui-view", EWhere::kBin},       {"phone-picture", EWhere::kBin},
    {"resgen", EWhere::kBin},           {"mkpack", EWhere::kBin},
    {"AdbKeyTextGen", EWhere::kBin},    {"corvane-protocheck", EWhere::kBin},
    {"arm-tests.sh", EWhere::kTools},   {"bench.sh", EWhere::kTools},
    {"campaign.sh", EWhere::kTools},    {"format.sh", EWhere::kTools},
    {"fuzz.sh", EWhere::kTools},        {"main-job.sh", EWhere::kTools},
    {"run-main.sh", EWhere::kTools},    {"run-tests.sh", EWhere::kTools},
    {"screens.sh", EWhere::kTools},     {"setup.sh", EWhere::kTools},
    {"soak-tests.sh", EWhere::kTools},  {"bmp2png.py", EWhere::kTools},
    {"docscheck.py", EWhere::kTools},   {"layercheck.py", EWhere::kTools},
    {"screencheck.py", EWhere::kTools}, {"testruns.py", EWhere::kTools},
};

void PrintTo(const SCommand& command, std::ostream* pOut) {
  *pOut << command.m_pszName;
}

// The scripts of tools/ that are no command: other scripts source or import them, they do nothing
// on their own, and they are not executable.
const char* const kLibraries[] = {
    "suite.sh",     // the suite's one way to run: run-tests.sh, soak-tests.sh, arm-tests.sh, .ci/run
    "packages.sh",  // the Debian packages: setup.sh, arm-tests.sh
    "options.sh",   // the scripts' front door
    "options.py",   // the Python tools' front door
};
// .ci/run takes no option: CI starts it bare, and every word it is given goes unread.

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct SRun {
  int m_nStatus = -1;  // 124 when `timeout` ended it
  std::string m_strOut;
  std::string m_strErr;
};

class CommandLineTest : public ToolDirFixture, public ::testing::WithParamInterface<SCommand> {
 protected:
  static fs::path PathOf(const SCommand& command) {
    return command.m_Where == EWhere::kBin ? fs::path(CORVANE_BIN_DIR) / command.m_pszName
                                           : fs::path(CORVANE_SOURCE_DIR) / "tools" / command.m_pszName;
  }

  SRun Run(const SCommand& command, const char* pszArg) {
    const std::string path = PathOf(command).string();
    const std::string out = (m_dir / "out").string();
    const std::string err = (m_dir / "err").string();
    const std::vector<std::string> env = e2e::SanitizerEnvironment();
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(m_dir.c_str()) != 0) _exit(127);
      for (const std::string& entry : env) putenv(const_cast<char*>(entry.c_str()));
      const int in = open("/dev/null", O_RDONLY);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || o < 0 || e < 0) _exit(127);
      dup2(in, 0);
      dup2(o, 1);
      dup2(e, 2);
      // timeout leads a process group of its own and ends the whole of it.
      execlp("timeout", "timeout", "-k", "10", "120", path.c_str(), pszArg, static_cast<char*>(nullptr));
      _exit(127);
    }
    SRun run;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.m_nStatus = WEXITSTATUS(status);
    run.m_strOut = Text(out);
    run.m_strErr = Text(err);
    return run;
  }
};

TEST_P(CommandLineTest, HelpOnStandardOutputUnknownOptionNamed) {
  const SCommand& command = GetParam();
  const SRun help = Run(command, "--help");
  EXPECT_EQ(help.m_nStatus, 0) << help.m_strErr;
  EXPECT_NE(Lower(help.m_strOut).find("usage"), std::string::npos) << help.m_strOut;
  EXPECT_EQ(e2e::SanitizerReport(help.m_strErr), "");

  const SRun bad = Run(command, "--bogus-option");
  EXPECT_EQ(bad.m_nStatus, 2) << bad.m_strErr;
  EXPECT_EQ(bad.m_strOut, "");
  EXPECT_NE(Lower(bad.m_strErr).find("usage"), std::string::npos) << bad.m_strErr;
  const std::string first = bad.m_strErr.substr(0, bad.m_strErr.find('\n'));
  EXPECT_NE(first.find("unknown option --bogus-option"), std::string::npos) << bad.m_strErr;
  EXPECT_EQ(e2e::SanitizerReport(bad.m_strErr), "");
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandLineTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<SCommand>& info) {
                           std::string name = info.param.m_pszName;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

std::set<std::string> Names(EWhere where) {
  std::set<std::string> names;
  for (const SCommand& command : kCommands) {
    if (command.m_Where == where) names.insert(command.m_pszName);
  }
  return names;
}

// Every script of tools/ is a row, or a library that is not executable; a row is an executable script.
TEST(CommandLineTable, EveryScriptOfToolsIsARowOrALibrary) {
  const std::set<std::string> rows = Names(EWhere::kTools);
  const std::set<std::string> libraries(std::begin(kLibraries), std::end(kLibraries));
  std::set<std::string> seen;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / "tools")) {
    const std::string name = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".sh" && ext != ".py")) continue;
    seen.insert(name);
    const bool bExecutable = (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
    if (libraries.count(name) != 0) {
      EXPECT_FALSE(bExecutable) << "tools/" << name << " is a library, yet executable";
    } else {
      EXPECT_EQ(rows.count(name), 1u) << "tools/" << name << " is missing from the table";
      EXPECT_TRUE(bExecutable) << "tools/" << name << " is a command, yet not executable";
    }
  }
  for (const std::string& name : rows) EXPECT_EQ(seen.count(name), 1u) << "no tools/" << name;
  for (const std::string& name : libraries) EXPECT_EQ(seen.count(name), 1u) << "no tools/" << name;
}

// Every program the build makes outside tests/ and bench/ is a row.
TEST(CommandLineTable, EveryProgramOfTheBuildIsARow) {
  const std::set<std::string> rows = Names(EWhere::kBin);
  const std::regex executable(R"(add_executable\(\s*([A-Za-z0-9_.+-]+))");
  const fs::path top(CORVANE_SOURCE_DIR);
  // The folders of the source tree, not the build directories that may stand in it.
  std::vector<fs::path> files;
  for (const fs::directory_entry& folder : fs::directory_iterator(top)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || name == "tests" || name == "bench" || name.rfind("build", 0) == 0 ||
        name[0] == '.') {
      continue;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
      if (entry.path().filename() == "CMakeLists.txt") files.push_back(entry.path());
    }
  }
  int programs = 0;
  for (const fs::path& file : files) {
    const std::string text = ToolDirFixture::Text(file);
    for (std::sregex_iterator it(text.begin(), text.end(), executable), end; it != end; ++it) {
      ++programs;
      EXPECT_EQ(rows.count((*it)[1].str()), 1u)
          << (*it)[1].str() << " (" << fs::relative(file, top).string() << ") is missing from the table";
    }
  }
  EXPECT_GE(programs, 9);
}

}  // namespace
