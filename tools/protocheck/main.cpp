#include "tools/protocheck/CProtoCheck.h"

#include "platform/kernel/CommandLine.h"

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: corvane-protocheck\n"
    "  checks that every protocol schema is registered under its name with the descriptor the\n"
    "  phone side compiles, and that a filled message of each type survives the payload paths;\n"
    "  exit status 0 all hold, 1 one does not (each fault a line)\n";

}  // namespace

int main(int argc, char** argv) {
  const int nStatus = wce::CheckCommandLine(argc, argv, "corvane-protocheck", kUsage);
  if (nStatus != wce::kCommandLineRun) return nStatus;
  return CProtoCheck::Run(stdout) == 0 ? 0 : 1;
}
