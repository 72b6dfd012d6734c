// A decode under way in the picture surface, for the readers of the surface on other threads (the
// console's dump, the UI's paint): the surface held a picture of kBefore bytes, and the decode has
// written the top half of a picture of kPicture bytes. The reader's first sleep finishes it, on the
// manual clock, so the test needs no second thread.
#pragma once

#include "engine/DibBmp.h"
#include "tests/support/SleepHook.h"

#include <cstddef>
#include <cstring>

class CDecodeUnderWay {
 public:
  static constexpr BYTE kBefore = 0x11;
  static constexpr BYTE kPicture = 0x22;

  explicit CDecodeUnderWay(DibBmp& surface)
      : m_Surface(surface),
        m_nSize(static_cast<size_t>(surface.GetStride()) * surface.GetHeight()),
        m_Finish(1000, [this] { Finish(); }) {
    std::memset(m_Surface.GetBits(), kBefore, m_nSize);
    m_Surface.BeginWrite();
    std::memset(m_Surface.GetBits(), kPicture, m_nSize / 2);
  }

  size_t Size() const { return m_nSize; }

 private:
  void Finish() {
    if (m_Surface.GetWrites() % 2 == 0) return;
    std::memset(m_Surface.GetBits() + m_nSize / 2, kPicture, m_nSize - m_nSize / 2);
    m_Surface.EndWrite();
  }

  DibBmp& m_Surface;
  size_t m_nSize;
  CSleepHook m_Finish;
};
