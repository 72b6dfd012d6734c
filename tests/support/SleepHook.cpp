#include "tests/support/SleepHook.h"

#include "platform/kernel/KernelHooks.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_Lock;
std::function<void()> g_OnSleep;

void CallHook() {
  std::function<void()> onSleep;
  {
    std::lock_guard<std::mutex> lock(g_Lock);
    onSleep = g_OnSleep;
  }
  if (onSleep) onSleep();
}

}  // namespace

CSleepHook::CSleepHook(DWORD start, std::function<void()> onSleep) {
  // The clock's listeners stay for the process's life: one is added, the first time.
  static const bool listening = (wce::AddTickListener(CallHook), true);
  (void)listening;
  wce::SetManualTick(start);
  // Only now: setting the clock calls the listeners too.
  std::lock_guard<std::mutex> lock(g_Lock);
  g_OnSleep = std::move(onSleep);
}

CSleepHook::~CSleepHook() {
  {
    std::lock_guard<std::mutex> lock(g_Lock);
    g_OnSleep = nullptr;
  }
  wce::SetTickSource(nullptr);
}
