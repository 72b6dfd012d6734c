// The picture surface as the program dumps it, against phonesim's pictures made again from their
// frame numbers and decoded here, independently of the head unit.
#include "tests/app/EngineE2E.h"
#include "tests/support/BmpFile.h"

#include "phonesim/app/CPictureSource.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <map>

namespace fs = std::filesystem;

namespace e2e {

using Bytes = std::vector<uint8_t>;

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 480;

bool ReadSurfaceBmp(const fs::path& path, int* width, int* height, Bytes* bits) {
  SBmpFile bmp;
  if (!ReadBmpFile(path, &bmp) || bmp.bpp != 32 || bmp.topDown) return false;
  *width = bmp.width;
  *height = bmp.height;
  bits->assign(bmp.rows.begin(), bmp.rows.end());
  return true;
}
}  // namespace

bool DecodeAsSurface(const Bytes& jpeg, int width, int height, Bytes* bits) {
  tjhandle h = tjInitDecompress();
  if (!h) return false;
  bits->assign(static_cast<size_t>(width) * height * 4, 0);
  const int flags =
      TJFLAG_BOTTOMUP | TJFLAG_FASTUPSAMPLE | TJFLAG_NOREALLOC | TJFLAG_FASTDCT | TJFLAG_ACCURATEDCT;
  const int r = tjDecompress2(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), bits->data(), width, 0,
                              height, TJPF_BGRX, flags);
  tjDestroy(h);
  return r == 0;
}

size_t ColourDifferences(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (i % 4 != 3 && a[i] != b[i]) ++n;
  }
  return n;
}

bool EngineE2E::DumpSurface(const std::string& name, Bytes* bits) {
  const fs::path file = m_Root / name;
  // A file of an earlier dump under the same name would be read in place of this one.
  std::error_code ignored;
  fs::remove(file, ignored);
  if (!m_Engine.Write("dump " + file.string() + "\n")) return false;
  const auto end = Clock::now() + std::chrono::seconds(5);
  int w = 0, h = 0;
  while (MsLeft(end) > 0) {
    usleep(50000);
    if (fs::exists(file) && ReadSurfaceBmp(file, &w, &h, bits)) return w == kWidth && h == kHeight;
  }
  return false;
}

// The picture a dump shows went out before the dump, but the phone records a picture a moment
// after sending it, so each dump is compared with the newest pictures once the record holds one
// more picture than before it.
bool EngineE2E::SurfaceShowsAPictureSentAfter(int64_t us, int ms, SPicture* shown) {
  const size_t kNewest = 30;  // more than go out while one dump is taken on a loaded machine
  phonesim::CPictureSource source;
  std::map<uint32_t, Bytes> decoded;
  Bytes surface;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (int n = 0; MsLeft(end) > 0; ++n) {
    const size_t before = Log().m_Pictures.size();
    if (!DumpSurface("after" + std::to_string(n) + ".bmp", &surface)) return false;
    SPhoneLog log;
    WaitForLog([&](const SPhoneLog& l) { return l.m_Pictures.size() > before; }, 5000, &log);
    const std::vector<SPicture>& pictures = log.m_Pictures;
    for (size_t i = pictures.size() > kNewest ? pictures.size() - kNewest : 0; i < pictures.size(); ++i) {
      const SPicture& p = pictures[i];
      // Bytes that began to leave before the moment may have reached the head unit before it.
      if (p.m_nBeganUs <= us) continue;
      if (decoded.count(p.m_nFrame) == 0) {
        Bytes jpeg;
        if (!source.Picture(p.m_nFrame, kWidth, kHeight, &jpeg)) return false;
        if (!DecodeAsSurface(jpeg, kWidth, kHeight, &decoded[p.m_nFrame])) return false;
      }
      if (ColourDifferences(surface, decoded[p.m_nFrame]) == 0) {
        if (shown != nullptr) *shown = p;
        return true;
      }
    }
  }
  return false;
}

}  // namespace e2e
