#include "app/ProgramOptions.h"

#include "app/CEngineConsole.h"
#include "app/CPhoneReachReport.h"

#include "phonelink/AdbPhoneSpec.h"
#include "phonelink/DriverInstall.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/GdiHooks.h"
#include "platform/kernel/filesys.h"
#include "platform/kernel/KernelHooks.h"
#include "platform/kernel/wcestr.h"
#include "platform/usbd/CUsbTcpBackend.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

// The program directory is the root of the device's file system.
const char16_t kProgramCePath[] = u"\\CECorvane.exe";
const char kRootVariable[] = "CORVANE_ROOT";
const char kPhoneVariable[] = "CORVANE_PHONE";

std::string RootOf(const ProgramOptions& options) {
  return ProgramRoot(std::getenv(kRootVariable), options.m_strDir, wce::HostProgramDir());
}

}  // namespace

ProgramOptionsResult ParseProgramOptions(int argc, char** argv, bool bTakesWords, ProgramOptions* pOptions) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool bHasValue = i + 1 < argc;
    if (arg == "--help") return kOptionsHelp;
    const bool bTakesValue = arg == "--dir" || arg == "--screen" || arg == "--bpp" || arg == "--dump-surface";
    if (bTakesValue && !bHasValue) {
      pOptions->m_strRefusal = arg + " needs a value";
      return kOptionsBad;
    }
    if (arg == "--dir") {
      pOptions->m_strDir = argv[++i];
    } else if (arg == "--screen") {
      if (std::sscanf(argv[++i], "%dx%d", &pOptions->m_nWidth, &pOptions->m_nHeight) != 2) {
        pOptions->m_strRefusal = "--screen wants WIDTHxHEIGHT, not \"" + std::string(argv[i]) + "\"";
        return kOptionsBad;
      }
    } else if (arg == "--bpp") {
      pOptions->m_nBpp = std::atoi(argv[++i]);
    } else if (arg == "--dump-surface") {
      pOptions->m_strDumpFile = argv[++i];
    } else if (bTakesWords && arg.rfind("--", 0) != 0) {
      pOptions->m_Words.push_back(arg);
    } else {
      pOptions->m_strRefusal = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected word ") + arg;
      return kOptionsBad;
    }
  }
  return kOptionsRun;
}

std::string ProgramRoot(const char* pszEnvRoot, const std::string& dir, const std::string& exeDir) {
  if (pszEnvRoot != nullptr && *pszEnvRoot != 0) return pszEnvRoot;
  return dir.empty() ? exeDir : dir;
}

void SettleProgramRoot(int argc, char** argv) {
  ProgramOptions options;
  ParseProgramOptions(argc, argv, true, &options);
  const std::string root = RootOf(options);
  wce::SetEnvironmentValue(kRootVariable, root);
  wce::SetRootDir(root);
}

bool ApplyProgramOptions(const ProgramOptions& options, const char* pszProgram) {
  if (!wce::SetScreen(options.m_nWidth, options.m_nHeight, options.m_nBpp)) {
    std::fprintf(stderr, "%s: unusable screen %dx%d at %d bits\n", pszProgram, options.m_nWidth,
                 options.m_nHeight, options.m_nBpp);
    return false;
  }
  const std::string root = RootOf(options);
  if (!options.m_strDir.empty() && root != options.m_strDir) {
    std::fprintf(stderr, "%s: the root is CORVANE_ROOT (%s); --dir %s is not used\n", pszProgram,
                 root.c_str(), options.m_strDir.c_str());
  }
  wce::SetRootDir(root);
  wce::SetModuleFileName(kProgramCePath);
  return true;
}

sigset_t BlockQuitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

void StartQuitSignalThread(sigset_t signals, std::function<void()> onQuit) {
  std::thread([signals, onQuit] {
    for (;;) {
      int sig = 0;
      if (sigwait(&signals, &sig) != 0) return;
      onQuit();
    }
  }).detach();
}

int StartProgram(int argc, char** argv, bool bTakesWords, const char* pszUsage, const char* pszProgram,
                 ProgramOptions* pOptions, sigset_t* pQuitSignals) {
  switch (ParseProgramOptions(argc, argv, bTakesWords, pOptions)) {
    case kOptionsHelp:
      std::fputs(pszUsage, stdout);
      return 0;
    case kOptionsBad:
      std::fprintf(stderr, "%s: %s\n", pszProgram, pOptions->m_strRefusal.c_str());
      std::fputs(pszUsage, stderr);
      return 2;
    case kOptionsRun:
      break;
  }
  *pQuitSignals = BlockQuitSignals();
  return ApplyProgramOptions(*pOptions, pszProgram) ? kProgramRunsOn : 2;
}

void PlugPhoneFromEnvironment(const char* pszProgram) {
  wce::CUsbTcpBackend& backend = wce::CUsbTcpBackend::GetInstance();
  const char* pszAddress = std::getenv(kPhoneVariable);
  const bool bAddressSet = pszAddress != nullptr && *pszAddress != 0;
  if (bAddressSet) {
    // Only the connection thread reports, one try after the other.
    auto report = std::make_shared<CPhoneReachReport>(pszProgram, pszAddress);
    backend.SetConnectObserver([report](int nError, const std::string& what) {
      const std::string line = report->OnTry(nError, what);
      if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
    });
  }
  if (backend.StartFromEnvironment(AdbPhoneSpec())) return;
  if (!bAddressSet) {
    std::fprintf(stderr, "%s: CORVANE_PHONE is not set; waiting for no phone\n", pszProgram);
  } else {
    std::fprintf(
        stderr,
        "%s: CORVANE_PHONE is \"%s\", not a phone address (tcp:HOST:PORT expected); waiting for no phone\n",
        pszProgram, pszAddress);
  }
}

std::string ProgramDirText() {
  return wce::HostPath(wce::ProgramDirectory());
}

void ReportMissingDriver(const char* pszProgram) {
  const std::u16string driver = KavlinkDriverPath();
  if (GetFileAttributesW(driver.c_str()) != INVALID_FILE_ATTRIBUTES) return;
  std::fprintf(stderr,
               "%s: the driver %s is missing in %s (the program's directory); no phone can be reached\n",
               pszProgram, WceWideToUtf8(kKavlinkDriverFile).c_str(), ProgramDirText().c_str());
}

void WriteEndSurface(const ProgramOptions& options, const char* pszProgram) {
  if (!options.m_strDumpFile.empty()) CEngineConsole::WriteSurface(options.m_strDumpFile, pszProgram);
}
