#include "platform/usbd/CUsbScriptedDevice.h"

#include <algorithm>

namespace wce {

CUsbScriptedDevice::CUsbScriptedDevice(const DeviceSpec& desc) : CUsbDevice(desc) {}

std::vector<CUsbScriptedDevice::Record> CUsbScriptedDevice::Transfers() const {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  return m_Transfers;
}

void CUsbScriptedDevice::ClearTransfers() {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  m_Transfers.clear();
  m_Sent.clear();
}

std::vector<BYTE> CUsbScriptedDevice::Sent() const {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  return m_Sent;
}

void CUsbScriptedDevice::DeliverIn(BYTE endpoint, const BYTE* data, size_t length) {
  if (IsGone()) return;
  {
    std::lock_guard<std::mutex> lock(m_RecordLock);
    std::deque<BYTE>& arrived = m_Arrived[endpoint];
    arrived.insert(arrived.end(), data, data + length);
  }
  ServeIn(endpoint);
}

size_t CUsbScriptedDevice::PendingInBytes(BYTE endpoint) const {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  auto it = m_Arrived.find(endpoint);
  return it == m_Arrived.end() ? 0 : it->second.size();
}

DWORD CUsbScriptedDevice::ReceiveIn(BYTE endpoint, BYTE* data, DWORD length, bool*) {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  std::deque<BYTE>& arrived = m_Arrived[endpoint];
  const size_t n = std::min<size_t>(length, arrived.size());
  std::copy(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(n), data);
  arrived.erase(arrived.begin(), arrived.begin() + static_cast<std::ptrdiff_t>(n));
  return static_cast<DWORD>(n);
}

BOOL CUsbScriptedDevice::Reenumerate() {
  m_nReenumerations.fetch_add(1);
  return TRUE;
}

DWORD CUsbScriptedDevice::SendOut(BYTE, const BYTE* data, DWORD length, DWORD* error) {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  m_Sent.insert(m_Sent.end(), data, data + length);
  *error = USB_NO_ERROR;
  return length;
}

void CUsbScriptedDevice::OnTransferIssued(BYTE endpoint, DWORD length, DWORD flags) {
  std::lock_guard<std::mutex> lock(m_RecordLock);
  m_Transfers.push_back({endpoint, length, flags});
}

}  // namespace wce
