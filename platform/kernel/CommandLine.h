// The front door of our command-line tools (the build's generators, corvane-post, wceui-view and
// the like): --help or -h prints the tool's usage on standard output and the tool ends with 0; an
// option the tool does not know is named on standard error, the usage follows, and the tool ends
// with kCommandLineUsage. A word that starts with '-' and a digit is a number (a negative LPARAM),
// not an option.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace wce {

constexpr int kCommandLineUsage = 2;
// CheckCommandLine's answer when the tool goes on with its work.
constexpr int kCommandLineRun = -1;

struct CommandLineOption {
  const char* m_pszName;
  bool m_bTakesValue;  // the next word is its value, whatever it looks like
};

inline bool IsHelpOption(const char* pszArg) {
  return std::strcmp(pszArg, "--help") == 0 || std::strcmp(pszArg, "-h") == 0;
}

inline bool IsOptionWord(const char* pszArg) {
  return pszArg[0] == '-' && pszArg[1] != 0 && !std::isdigit(static_cast<unsigned char>(pszArg[1]));
}

// The refusal of an option: its line, then the usage; kCommandLineUsage.
inline int RefuseOption(const char* pszTool, const char* pszOption, const char* pszUsage) {
  std::fprintf(stderr, "%s: unknown option %s\n", pszTool, pszOption);
  std::fputs(pszUsage, stderr);
  return kCommandLineUsage;
}

// kCommandLineRun when every option word is one of `known`; else the status the tool ends with,
// --help answered or the first unknown option refused.
inline int CheckCommandLine(int argc, char** argv, const char* pszTool, const char* pszUsage,
                            std::initializer_list<CommandLineOption> known = {}) {
  for (int i = 1; i < argc; ++i) {
    if (IsHelpOption(argv[i])) {
      std::fputs(pszUsage, stdout);
      return 0;
    }
    if (!IsOptionWord(argv[i])) continue;
    const CommandLineOption* pFound = nullptr;
    for (const CommandLineOption& option : known) {
      if (std::strcmp(argv[i], option.m_pszName) == 0) pFound = &option;
    }
    if (pFound == nullptr) return RefuseOption(pszTool, argv[i], pszUsage);
    if (pFound->m_bTakesValue) ++i;
  }
  return kCommandLineRun;
}

}  // namespace wce
