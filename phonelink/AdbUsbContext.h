// The USB side of the link: the device "ADB1:" with the generation of each open, the monitor and
// the reader of its connections, the events they wait on, the reader's one packet block and its
// wait for a payload, which the monitor watches.
#pragma once

#include "phonelink/AdbPacket.h"

#include "platform/kernel/kernel.h"

#include <atomic>
#include <cstdint>

class AdbUsbContext {
 public:
  AdbUsbContext() = default;
  AdbUsbContext(const AdbUsbContext&) = delete;
  AdbUsbContext& operator=(const AdbUsbContext&) = delete;

  // StartUsb: the lock (once), the events and the read block; false when one could not be made.
  bool Create();
  // usb_close, once the monitor and the reader have ended: the read block and the events go.
  void Release();

  // The device of this generation, or INVALID_HANDLE_VALUE once it was closed or replaced.
  HANDLE DeviceOf(uint32_t generation);
  // The device as it is now (the writer), INVALID_HANDLE_VALUE before the first start.
  HANDLE Device();
  // Closes the device once, whoever comes first; with a generation only that device.
  void CloseDevice(bool anyGeneration, uint32_t generation = 0);
  // Asks the driver to reset the phone when the device of this generation is still the open one.
  void ResetDevice(uint32_t generation);

  // The reader, around each wait for a payload its header announced.
  void BeginPayloadWait();
  void EndPayloadWait();
  // The monitor: true once for a payload waited on for more than limitMs.
  bool TakeOverduePayload(DWORD limitMs);

  // Made by the first Create and kept for the process: the writer still reads the device under it
  // after usb_close, until Corvane_Adb_Close stops the writer.
  CRITICAL_SECTION m_cs;
  std::atomic<bool> m_bLockMade{false};
  // Under m_cs: the open "ADB1:", and how many times the monitor opened it, so that a reader ends
  // with its own device and never closes a newer one.
  HANDLE m_hDevice = INVALID_HANDLE_VALUE;
  uint32_t m_nGeneration = 0;
  // Set under m_cs by usb_close, cleared by Create; the monitor reads it under m_cs before it opens.
  std::atomic<uint8_t> m_bStop{0};
  // Made by Create and freed by Release; used by the reader of the moment only.
  AdbPacket* m_pReadBlock = nullptr;
  // Replaced by the monitor (the reader) and by StartUsb (the monitor); joined and cleared by
  // usb_close; read for their priority by setUsbThreadPriority.
  HANDLE m_hReader = nullptr;
  HANDLE m_hMonitor = nullptr;
  // Made by Create, closed by Release. The reader sets m_hReaderEnded at its end; the driver sets
  // the named m_hUsbOut; usb_close sets m_hMonitorStop; the monitor waits on all three.
  HANDLE m_hReaderEnded = nullptr;
  HANDLE m_hUsbOut = nullptr;  // "EVENT_ADB_USB_OUT"
  HANDLE m_hUsbIn = nullptr;   // "EVENT_ADB_USB_IN", opened to share the driver's, never waited on
  HANDLE m_hMonitorStop = nullptr;
  // The tick at which the reader began to wait for a payload, 0 while it waits for none (a start
  // at tick 0 is kept as 1). Written by the reader, read and cleared by the monitor.
  std::atomic<DWORD> m_dwPayloadSince{0};
};
