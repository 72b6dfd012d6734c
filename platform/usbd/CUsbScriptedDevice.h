// An in-memory device for tests: the test sets its descriptors, feeds the bytes that arrive on
// its IN endpoint, stalls endpoints and unplugs it; every transfer issued on it is recorded, and
// so is every reset asked of it (the test decides whether the device goes).
#pragma once

#include "platform/usbd/CUsbDevice.h"

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace wce {

class CUsbScriptedDevice : public CUsbDevice {
 public:
  struct Record {
    BYTE m_byEndpoint;
    DWORD m_dwLength;
    DWORD m_dwFlags;
  };

  explicit CUsbScriptedDevice(const DeviceSpec& desc);
  // Bytes that arrived on an IN endpoint; pending IN transfers complete with what there is and
  // the rest waits for the next ones. Nothing once the device is gone.
  void DeliverIn(BYTE endpoint, const BYTE* data, size_t length);
  size_t PendingInBytes(BYTE endpoint) const;
  std::vector<Record> Transfers() const;
  void ClearTransfers();
  // Everything sent on OUT endpoints, in order.
  std::vector<BYTE> Sent() const;
  int Reenumerations() const { return m_nReenumerations.load(); }
  BOOL Reenumerate() override;

 protected:
  DWORD SendOut(BYTE endpoint, const BYTE* data, DWORD length, DWORD* error) override;
  void OnTransferIssued(BYTE endpoint, DWORD length, DWORD flags) override;
  DWORD ReceiveIn(BYTE endpoint, BYTE* data, DWORD length, bool* ended) override;

 private:
  mutable std::mutex m_RecordLock;
  std::vector<Record> m_Transfers;
  std::vector<BYTE> m_Sent;
  std::map<BYTE, std::deque<BYTE>> m_Arrived;
  std::atomic<int> m_nReenumerations{0};
};

}  // namespace wce
