// The manual clock, with something done each time the code under test sleeps: Sleep moves the
// manual clock on, and the clock's listeners run on the sleeping thread. A test finishes there
// what another thread would have finished meanwhile (a decode under way, a peer's answer), so the
// order it checks needs no second thread. The real clock is back when the hook ends.
#pragma once

#include "platform/kernel/kernel.h"

#include <functional>

class CSleepHook {
 public:
  CSleepHook(DWORD start, std::function<void()> onSleep);
  ~CSleepHook();
  CSleepHook(const CSleepHook&) = delete;
  CSleepHook& operator=(const CSleepHook&) = delete;
};
