// The default backend of the host stack: the phone's ADB device side is reached at
// tcp:HOST:PORT (the environment variable CORVANE_PHONE). A connection is a plug, the peer
// closing is an unplug, and the connection is tried again every second, which is a re-plug. A
// reset of the device ends the connection from our side: an unplug and a re-plug.
#pragma once

#include "platform/usbd/CUsbTcpDevice.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace wce {

class CUsbTcpBackend {
 public:
  static CUsbTcpBackend& GetInstance();
  ~CUsbTcpBackend();

  // "tcp:HOST:PORT"; FALSE (and a log line) for anything else or when already running. Every
  // connection attaches a device with the descriptors of desc.
  BOOL Start(const std::string& address, const CUsbDevice::DeviceSpec& desc);
  // Start(getenv("CORVANE_PHONE"), desc); FALSE when the variable is not set.
  BOOL StartFromEnvironment(const CUsbDevice::DeviceSpec& desc);
  // Unplugs the device (if any) and ends the connection thread.
  void Stop();
  bool IsRunning() const;

  static bool ParseAddress(const std::string& address, std::string* host, uint16_t* port);

  // What became of one try to reach the phone: error 0 when the connection stands, else the
  // system's error number (kNoHost when the host name does not resolve), and the same in words.
  using ConnectObserver = std::function<void(int nError, const std::string& what)>;
  static constexpr int kNoHost = -1;
  // Called on the connection thread after every try (nullptr: nobody), from the next try on.
  void SetConnectObserver(ConnectObserver observer);

 private:
  CUsbTcpBackend() = default;
  void Run(std::string host, uint16_t port, CUsbDevice::DeviceSpec desc);
  // The connected socket, or -1 with the error in *pnError and *pWhat.
  int Connect(const std::string& host, uint16_t port, int* pnError, std::string* pWhat);
  void Report(int nError, const std::string& what);
  // Sleeps up to ms; false when Stop came meanwhile.
  bool Pause(int ms);

  mutable std::mutex m_Lock;
  std::condition_variable m_Wake;
  bool m_bStop = false;
  std::thread m_Thread;
  ConnectObserver m_fnObserver;  // under m_Lock
};

}  // namespace wce
