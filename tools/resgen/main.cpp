// resgen: writes the tree of one resource pack from the authored tree (app/resources), for one
// screen size and depth, ready for mkpack.
//   resgen SRC_DIR OUT_DIR WIDTHxHEIGHT BITS
#include "tools/resgen/CResStager.h"

#include "platform/kernel/CommandLine.h"

#include <cstdio>

namespace {

const char kUsage[] =
    "usage: resgen SRC_DIR OUT_DIR WIDTHxHEIGHT BITS\n"
    "  writes into OUT_DIR the tree of one resource pack of the authored tree SRC_DIR for a screen\n"
    "  of WIDTHxHEIGHT at BITS bits, ready for mkpack\n";

}  // namespace

int main(int argc, char** argv) {
  const int nStatus = wce::CheckCommandLine(argc, argv, "resgen", kUsage);
  if (nStatus != wce::kCommandLineRun) return nStatus;
  int nWidth = 0;
  int nHeight = 0;
  int nBits = 0;
  if (argc != 5 || std::sscanf(argv[3], "%dx%d", &nWidth, &nHeight) != 2 || nWidth <= 0 || nHeight <= 0 ||
      std::sscanf(argv[4], "%d", &nBits) != 1) {
    std::fputs(kUsage, stderr);
    return wce::kCommandLineUsage;
  }
  CResStager stager(argv[1], argv[2], nWidth, nHeight, nBits);
  std::string error;
  if (!stager.Run(&error)) {
    std::fprintf(stderr, "resgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
