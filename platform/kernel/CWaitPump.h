// Work a waiting thread can do itself instead of sleeping: a source of events (a device's socket,
// say) that is attached to an event. A thread about to block on that one event alone, with no
// kernel lock held, calls Pump() and sleeps there instead; whoever sets the event from elsewhere
// calls Interrupt() so that a thread inside Pump() returns.
#pragma once

#include "platform/kernel/wcetypes.h"

class IWaitPump {
 public:
  virtual ~IWaitPump() = default;
  // Blocks at most ms (INFINITE allowed) until the source may have set the event, Interrupt() was
  // called, or the time is up. May run the source's completions, which set the event.
  virtual void Pump(DWORD ms) = 0;
  // Makes a Pump() in progress (or the next one to start before the waiter re-checks) return.
  virtual void Interrupt() = 0;
};
