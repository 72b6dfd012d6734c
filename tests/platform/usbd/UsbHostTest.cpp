// The host stack's own rules: where client settings are kept, how bulk transfers on a device
// complete, are cancelled and fail, and what a reset of a device does.
#include "phonelink/AdbPhoneSpec.h"

#include "platform/kernel/filesys.h"
#include "platform/registry/registry.h"
#include "platform/registry/RegistryHooks.h"
#include "platform/usbd/CUsbHost.h"
#include "platform/usbd/CUsbScriptedDevice.h"
#include "platform/usbd/CUsbTcpBackend.h"
#include "platform/kernel/KernelHooks.h"
#include "tests/support/LoopbackSocket.h"
#include "platform/kernel/kernel.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using wce::CUsbDevice;
using wce::CUsbScriptedDevice;
using wce::CUsbTcpDevice;

const int kGiveUpMs = 10000;

// The phone's end of the backend's connections: a listening socket on the loopback.
class CPhoneSocket {
 public:
  CPhoneSocket() { m_nListen = e2e::BindLoopback(true, &m_nPort); }
  ~CPhoneSocket() {
    if (m_nListen >= 0) close(m_nListen);
  }
  uint16_t Port() const { return m_nPort; }
  // The next connection of the host, -1 when none came in time.
  int Accept(int ms) {
    pollfd p{m_nListen, POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return -1;
    return accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC);
  }
  // True when the host ended the connection (end of stream) in time.
  static bool Ended(int fd, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) != 1) return false;
      char c;
      const ssize_t n = recv(fd, &c, 1, 0);
      // Bytes the host had not read yet may end the connection with a reset instead.
      if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
      if (n < 0) return false;
    }
  }

 private:
  int m_nListen = -1;
  uint16_t m_nPort = 0;
};

// The handle of the attached device that passes the test, nullptr when there is none.
template <class Pred>
USB_HANDLE FindHandle(Pred pred) {
  for (uintptr_t id = 1; id < 1000; ++id) {
    USB_HANDLE h = reinterpret_cast<USB_HANDLE>(id);
    std::shared_ptr<CUsbDevice> dev = wce::CUsbHost::GetInstance().Find(h);
    if (dev && pred(dev)) return h;
  }
  return nullptr;
}

// The threads that ran transfers' notify routines, in order.
class CCompletionLog {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Threads;
  }

 private:
  mutable std::mutex m_Lock;
  std::vector<std::thread::id> m_Threads;
};

DWORD LogCompletion(LPVOID param) {
  static_cast<CCompletionLog*>(param)->Add();
  return 0;
}

// The notify routine a driver gives with an event of its own: the event is the param, so the
// threads are logged here.
CCompletionLog& EventCompletions() {
  static CCompletionLog log;
  return log;
}
DWORD SetEventAndLog(LPVOID param) {
  EventCompletions().Add();
  SetEvent(static_cast<HANDLE>(param));
  return 0;
}

bool WaitUntil(const std::function<bool()>& pred, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class UsbHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = std::filesystem::temp_directory_path().string() + "/usbdtest-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_root = tmpl;
    wce::SetRootDir(m_root);
    wce::ResetRegistry();
    m_device = std::make_shared<CUsbScriptedDevice>(AdbPhoneSpec());
    // No client is registered: the device stays attached without one.
    EXPECT_FALSE(wce::CUsbHost::GetInstance().AttachDevice(m_device));
    m_funcs = wce::CUsbHost::GetFuncs();
    m_handle = reinterpret_cast<USB_HANDLE>(static_cast<uintptr_t>(1));
    for (uintptr_t id = 1; id < 1000 && wce::CUsbHost::GetInstance().Find(m_handle) != m_device; ++id)
      m_handle = reinterpret_cast<USB_HANDLE>(id);
    ASSERT_EQ(wce::CUsbHost::GetInstance().Find(m_handle), m_device);
    LPCUSB_DEVICE info = m_funcs->lpGetDeviceInfo(m_handle);
    ASSERT_NE(info, nullptr);
    m_in = m_funcs->lpOpenPipe(m_handle, &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
    m_out = m_funcs->lpOpenPipe(m_handle, &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[1].Descriptor);
    ASSERT_NE(m_in, nullptr);
    ASSERT_NE(m_out, nullptr);
  }
  void TearDown() override {
    m_funcs->lpClosePipe(m_in);
    m_funcs->lpClosePipe(m_out);
    wce::CUsbTcpBackend::GetInstance().Stop();
    wce::CUsbTcpBackend::GetInstance().SetConnectObserver(nullptr);
    wce::CUsbHost::GetInstance().Reset();
    wce::ResetRegistry();
    std::filesystem::remove_all(m_root);
  }

  static DWORD Count(LPVOID param) {
    static_cast<std::atomic<int>*>(param)->fetch_add(1);
    return 0;
  }
  // The notification routine that counts a device's USB_CLOSE_DEVICE in its param.
  static BOOL CountCloses(LPVOID param, DWORD code, LPDWORD*, LPDWORD*, LPDWORD*, LPDWORD*) {
    if (code == USB_CLOSE_DEVICE) static_cast<std::atomic<int>*>(param)->fetch_add(1);
    return TRUE;
  }
  // True once the device is detached and its client was told (the last step of a detach), once.
  static bool GoneAndTold(USB_HANDLE h, const std::atomic<int>& closes) {
    return WaitUntil([&] { return closes.load() > 0; }, kGiveUpMs) &&
           wce::CUsbHost::GetInstance().Find(h) == nullptr && closes.load() == 1;
  }

  // The backend's connection to the phone as a test drives it: the phone's end of the socket, the
  // device attached for it and the device's IN pipe.
  struct TcpPlug {
    int m_nPhoneFd = -1;
    USB_HANDLE m_hDevice = nullptr;
    std::shared_ptr<CUsbTcpDevice> m_pDevice;
    USB_PIPE m_In = nullptr;
    std::atomic<int> m_nCloses{0};  // the device's USB_CLOSE_DEVICE notifications
  };
  // Starts the backend (stopped) towards phone and waits for its device.
  void PlugTcp(CPhoneSocket& phone, TcpPlug* plug) {
    ASSERT_NE(phone.Port(), 0);
    ASSERT_TRUE(wce::CUsbTcpBackend::GetInstance().Start("tcp:127.0.0.1:" + std::to_string(phone.Port()),
                                                         AdbPhoneSpec()));
    plug->m_nPhoneFd = phone.Accept(kGiveUpMs);
    ASSERT_GE(plug->m_nPhoneFd, 0) << "no connection from the backend";
    ASSERT_TRUE(WaitUntil(
        [&] {
          return (plug->m_hDevice = FindHandle([](const std::shared_ptr<CUsbDevice>& d) {
                    return dynamic_cast<CUsbTcpDevice*>(d.get()) != nullptr;
                  })) != nullptr;
        },
        kGiveUpMs));
    plug->m_pDevice =
        std::dynamic_pointer_cast<CUsbTcpDevice>(wce::CUsbHost::GetInstance().Find(plug->m_hDevice));
    ASSERT_NE(plug->m_pDevice, nullptr);
    LPCUSB_DEVICE info = m_funcs->lpGetDeviceInfo(plug->m_hDevice);
    ASSERT_NE(info, nullptr);
    plug->m_In = m_funcs->lpOpenPipe(plug->m_hDevice,
                                     &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
    ASSERT_NE(plug->m_In, nullptr);
    ASSERT_TRUE(m_funcs->lpRegisterNotificationRoutine(plug->m_hDevice, CountCloses, &plug->m_nCloses));
  }
  void Unplug(TcpPlug* plug) {
    if (plug->m_In) m_funcs->lpClosePipe(plug->m_In);
    if (plug->m_nPhoneFd >= 0) close(plug->m_nPhoneFd);
    plug->m_In = nullptr;
    plug->m_nPhoneFd = -1;
    wce::CUsbTcpBackend::GetInstance().Stop();
  }
  // A device the test makes on the host's end of a socket pair, attached with no backend thread at
  // all: the phone's end of the pair and the device's IN and OUT pipes.
  struct PairPlug {
    int m_nPhoneFd = -1;
    std::shared_ptr<CUsbDevice> m_pDevice;
    USB_PIPE m_In = nullptr;
    USB_PIPE m_Out = nullptr;
  };
  // make: the device on the host's end of the pair.
  void PlugPair(const std::function<std::shared_ptr<CUsbDevice>(int fd)>& make, PairPlug* plug) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    plug->m_nPhoneFd = sv[1];
    plug->m_pDevice = make(sv[0]);
    wce::CUsbHost::GetInstance().AttachDevice(plug->m_pDevice);
    USB_HANDLE h = FindHandle([&](const std::shared_ptr<CUsbDevice>& d) { return d == plug->m_pDevice; });
    ASSERT_NE(h, nullptr);
    LPCUSB_DEVICE info = m_funcs->lpGetDeviceInfo(h);
    plug->m_In = m_funcs->lpOpenPipe(h, &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
    plug->m_Out = m_funcs->lpOpenPipe(h, &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[1].Descriptor);
    ASSERT_NE(plug->m_In, nullptr);
    ASSERT_NE(plug->m_Out, nullptr);
  }
  void UnplugPair(PairPlug* plug) {
    m_funcs->lpClosePipe(plug->m_In);
    m_funcs->lpClosePipe(plug->m_Out);
    wce::CUsbHost::GetInstance().DetachDevice(plug->m_pDevice);
    close(plug->m_nPhoneFd);
  }

  // The bytes waiting in the host's end of the device's socket.
  static int Unread(const CUsbTcpDevice& device) {
    int n = -1;
    return ioctl(device.Fd(), FIONREAD, &n) == 0 ? n : -1;
  }

  std::string m_root;
  std::shared_ptr<CUsbScriptedDevice> m_device;
  LPCUSB_FUNCS m_funcs = nullptr;
  USB_HANDLE m_handle = nullptr;
  USB_PIPE m_in = nullptr;
  USB_PIPE m_out = nullptr;
};

TEST_F(UsbHostTest, ClientSettingsAreKeptByGroup) {
  struct Case {
    USB_DRIVER_SETTINGS s;
    const char16_t* key;
  } cases[] = {
      {{40, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, 255, 66, 1},
       u"Drivers\\USB\\LoadClients\\Default\\Default\\255_66_1\\Kavlink"},
      {{40, 6353, USB_NO_INFO, USB_NO_INFO, 0, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO,
        USB_NO_INFO},
       u"Drivers\\USB\\LoadClients\\6353\\0\\Default\\Kavlink"},
      {{40, 6353, 20199, 256, USB_NO_INFO, USB_NO_INFO, USB_NO_INFO, 8, 6, USB_NO_INFO},
       u"Drivers\\USB\\LoadClients\\6353_20199_256\\Default\\8_6\\Kavlink"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WceWideToUtf8(c.key));
    ASSERT_TRUE(RegisterClientSettings(u"kavlink.dll", u"Kavlink", nullptr, &c.s));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.key, 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ASSERT_TRUE(RegisterClientDriverID(u"Kavlink"));
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\USB\\ClientDrivers\\Kavlink", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_FALSE(RegisterClientDriverID(u"A\\B"));
}

TEST_F(UsbHostTest, InTransfersTakeWhatArrivedInOrder) {
  std::atomic<int> done{0};
  BYTE a[8] = {}, b[8] = {};
  USB_TRANSFER ta = m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_IN_TRANSFER, 8, a, 0);
  USB_TRANSFER tb = m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_IN_TRANSFER, 8, b, 0);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  EXPECT_FALSE(m_funcs->lpIsTransferComplete(ta));
  const BYTE first[3] = {1, 2, 3};
  m_device->DeliverIn(0x81, first, 3);
  const BYTE second[10] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  m_device->DeliverIn(0x81, second, 10);
  EXPECT_EQ(done.load(), 2);
  DWORD bytes = 0, error = 99;
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(ta, &bytes, &error));
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(error, USB_NO_ERROR);
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(tb, &bytes, &error));
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(std::vector<BYTE>(b, b + 8), (std::vector<BYTE>{4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(m_device->PendingInBytes(0x81), 2u);
  m_funcs->lpCloseTransfer(ta);
  m_funcs->lpCloseTransfer(tb);
}

// One delivery that completes several transfers runs their routines in the order they were
// issued; a transfer issued after others were closed starts from nothing, however its object
// was made.
TEST_F(UsbHostTest, TransfersCompleteInIssueOrderAndStartFromNothing) {
  struct Done {
    std::vector<int>* order;
    int id;
  };
  auto record = [](LPVOID param) -> DWORD {
    Done* d = static_cast<Done*>(param);
    d->order->push_back(d->id);
    return 0;
  };
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<int> order;
    Done done[3] = {{&order, 0}, {&order, 1}, {&order, 2}};
    BYTE buffers[3][4] = {};
    USB_TRANSFER t[3];
    for (int i = 0; i < 3; ++i) {
      t[i] = m_funcs->lpIssueBulkTransfer(m_in, record, &done[i], USB_IN_TRANSFER, 4, buffers[i], 0);
      ASSERT_NE(t[i], nullptr);
      DWORD bytes = 99, error = 0;
      EXPECT_FALSE(m_funcs->lpIsTransferComplete(t[i]));
      EXPECT_FALSE(m_funcs->lpGetTransferStatus(t[i], &bytes, &error));
      EXPECT_EQ(bytes, 0u);
      EXPECT_EQ(error, USB_NOT_COMPLETE_ERROR);
    }
    const BYTE data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    m_device->DeliverIn(0x81, data, 10);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    const DWORD expected[3] = {4, 4, 2};
    for (int i = 0; i < 3; ++i) {
      DWORD bytes = 0, error = 99;
      ASSERT_TRUE(m_funcs->lpGetTransferStatus(t[i], &bytes, &error));
      EXPECT_EQ(bytes, expected[i]) << i;
      EXPECT_EQ(error, USB_NO_ERROR);
      EXPECT_EQ(buffers[i][0], 1 + 4 * i);
      m_funcs->lpCloseTransfer(t[i]);
    }
  }
}

TEST_F(UsbHostTest, ClosedPendingTransferTakesNothing) {
  std::atomic<int> done{0};
  BYTE a[8] = {};
  USB_TRANSFER ta = m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_IN_TRANSFER, 8, a, 0);
  ASSERT_TRUE(m_funcs->lpCloseTransfer(ta));
  const BYTE data[4] = {1, 2, 3, 4};
  m_device->DeliverIn(0x81, data, 4);
  EXPECT_EQ(done.load(), 0);
  EXPECT_EQ(m_device->PendingInBytes(0x81), 4u);
}

TEST_F(UsbHostTest, StallAndUnplugFailTransfers) {
  std::atomic<int> done{0};
  BYTE buf[8] = {};
  DWORD bytes = 0, error = 0;
  m_device->SetStall(0x02, true);
  USB_TRANSFER t = m_funcs->lpIssueBulkTransfer(m_out, Count, &done, USB_OUT_TRANSFER, 8, buf, 0);
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
  EXPECT_EQ(bytes, 0u);
  EXPECT_EQ(error, USB_STALL_ERROR);
  m_funcs->lpCloseTransfer(t);

  // Direction must match the pipe.
  EXPECT_EQ(m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_OUT_TRANSFER, 8, buf, 0), nullptr);

  t = m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_IN_TRANSFER, 8, buf, 0);
  wce::CUsbHost::GetInstance().DetachDevice(m_device);
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
  EXPECT_EQ(error, USB_DEVICE_NOT_RESPONDING_ERROR);
  m_funcs->lpCloseTransfer(t);
  EXPECT_EQ(m_funcs->lpIssueBulkTransfer(m_in, Count, &done, USB_IN_TRANSFER, 8, buf, 0), nullptr);
  EXPECT_EQ(m_funcs->lpGetDeviceInfo(m_handle), nullptr);
}

// Only the reset is offered; the device stays attached until its backend lets it go.
TEST_F(UsbHostTest, DisableDeviceResetsTheDeviceOnlyWithTheReset) {
  ASSERT_EQ(m_funcs->dwCount, sizeof(USB_FUNCS));
  EXPECT_FALSE(m_funcs->lpDisableDevice(m_handle, FALSE, 0));
  EXPECT_EQ(m_device->Reenumerations(), 0);
  EXPECT_TRUE(m_funcs->lpDisableDevice(m_handle, TRUE, 0));
  EXPECT_EQ(m_device->Reenumerations(), 1);
  EXPECT_EQ(wce::CUsbHost::GetInstance().Find(m_handle), m_device);
  wce::CUsbHost::GetInstance().DetachDevice(m_device);
  EXPECT_FALSE(m_funcs->lpDisableDevice(m_handle, TRUE, 0)) << "a device gone is not reset";
  EXPECT_EQ(m_device->Reenumerations(), 1);
}

// A TCP device that is reset goes away as on an unplug (its pending transfer fails, its client is
// told) and the backend connects again: the phone sees its connection end and a new one come. So
// too while the host reads nothing from a phone that TCP holds back (no transfer waits for its
// bytes: they fill the connection until the phone can send no more).
TEST_F(UsbHostTest, ResetOfATcpDeviceDetachesItAndTheBackendConnectsAgain) {
  CPhoneSocket phone;
  ASSERT_NE(phone.Port(), 0);
  wce::CUsbTcpBackend& backend = wce::CUsbTcpBackend::GetInstance();
  ASSERT_TRUE(backend.Start("tcp:127.0.0.1:" + std::to_string(phone.Port()), AdbPhoneSpec()));
  auto isTcp = [](const std::shared_ptr<CUsbDevice>& d) {
    return dynamic_cast<CUsbTcpDevice*>(d.get()) != nullptr;
  };
  std::atomic<int> closes{0};
  const struct {
    const char* m_pszName;
    bool m_bFlood;
  } cases[] = {{"a quiet phone", false}, {"a phone held back by TCP", true}};
  USB_HANDLE previous = nullptr;
  int fd = phone.Accept(kGiveUpMs);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    ASSERT_GE(fd, 0) << "no connection from the backend";
    USB_HANDLE h = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (h = FindHandle(isTcp)) != nullptr; }, kGiveUpMs));
    EXPECT_NE(h, previous) << "the device is enumerated anew";
    previous = h;
    closes = 0;
    ASSERT_TRUE(m_funcs->lpRegisterNotificationRoutine(h, CountCloses, &closes));
    LPCUSB_DEVICE info = m_funcs->lpGetDeviceInfo(h);
    ASSERT_NE(info, nullptr);
    USB_PIPE in = m_funcs->lpOpenPipe(h, &info->lpActiveConfig->lpInterfaces[0].lpEndpoints[0].Descriptor);
    ASSERT_NE(in, nullptr);
    std::atomic<int> done{0};
    BYTE buf[8] = {};
    USB_TRANSFER t = nullptr;
    if (c.m_bFlood) {
      const std::vector<char> flood(64 * 1024, 'F');
      ASSERT_TRUE(WaitUntil(
          [&] {
            const ssize_t n = send(fd, flood.data(), flood.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
          },
          kGiveUpMs))
          << "the host went on reading with no transfer waiting";
    } else {
      t = m_funcs->lpIssueBulkTransfer(in, Count, &done, USB_IN_TRANSFER, 8, buf, 0);
      ASSERT_NE(t, nullptr);
    }

    EXPECT_TRUE(m_funcs->lpDisableDevice(h, TRUE, 0));
    EXPECT_TRUE(CPhoneSocket::Ended(fd, kGiveUpMs)) << "the connection was not ended";
    EXPECT_TRUE(GoneAndTold(h, closes));
    if (t) {
      EXPECT_EQ(done.load(), 1);
      DWORD bytes = 99, error = 0;
      ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
      EXPECT_EQ(bytes, 0u);
      EXPECT_EQ(error, USB_DEVICE_NOT_RESPONDING_ERROR);
      m_funcs->lpCloseTransfer(t);
    }
    m_funcs->lpClosePipe(in);
    close(fd);
    fd = phone.Accept(kGiveUpMs);
  }
  EXPECT_GE(fd, 0) << "the backend did not connect again";
  backend.Stop();
  if (fd >= 0) close(fd);
}

// Bytes the phone sent while no transfer waited stay in the socket (TCP holds the phone back);
// a transfer issued then takes them straight away, on the issuing thread, before the call returns.
TEST_F(UsbHostTest, BytesAlreadyThereCompleteATransferOnTheIssuingThread) {
  CPhoneSocket phone;
  TcpPlug plug;
  ASSERT_NO_FATAL_FAILURE(PlugTcp(phone, &plug));
  const BYTE sent[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ASSERT_EQ(send(plug.m_nPhoneFd, sent, sizeof(sent), MSG_NOSIGNAL), 12);
  ASSERT_TRUE(WaitUntil([&] { return Unread(*plug.m_pDevice) == 12; }, kGiveUpMs))
      << "the host read the bytes with no transfer waiting for them";

  CCompletionLog log;
  BYTE a[8] = {}, b[8] = {};
  USB_TRANSFER ta = m_funcs->lpIssueBulkTransfer(plug.m_In, LogCompletion, &log, USB_IN_TRANSFER, 8, a, 0);
  USB_TRANSFER tb = m_funcs->lpIssueBulkTransfer(plug.m_In, LogCompletion, &log, USB_IN_TRANSFER, 8, b, 0);
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(log.Threads(),
            (std::vector<std::thread::id>{std::this_thread::get_id(), std::this_thread::get_id()}));
  DWORD bytes = 0, error = 99;
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(ta, &bytes, &error));
  EXPECT_EQ(bytes, 8u);
  EXPECT_EQ(error, USB_NO_ERROR);
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(tb, &bytes, &error));
  EXPECT_EQ(bytes, 4u);
  EXPECT_EQ(std::vector<BYTE>(a, a + 8), std::vector<BYTE>(sent, sent + 8));
  EXPECT_EQ(std::vector<BYTE>(b, b + 4), std::vector<BYTE>(sent + 8, sent + 12));
  m_funcs->lpCloseTransfer(ta);
  m_funcs->lpCloseTransfer(tb);
  Unplug(&plug);
}

// The phone closing its end is an unplug, whatever waits: the device goes, its client is told,
// a pending transfer fails; bytes the phone sent before it closed still reach a transfer that
// waited for them.
TEST_F(UsbHostTest, ThePhoneClosingUnplugsTheDevice) {
  const struct {
    const char* m_pszName;
    int m_nTransfers;  // issued before the phone sends and closes
    int m_nLastBytes;  // sent by the phone just before it closes
  } cases[] = {
      {"no transfer waits", 0, 0},
      {"no transfer waits for the last bytes", 0, 5},
      {"a transfer waits", 1, 0},
      {"a transfer waits for the last bytes", 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CPhoneSocket phone;
    TcpPlug plug;
    ASSERT_NO_FATAL_FAILURE(PlugTcp(phone, &plug));
    std::atomic<int> done{0};
    BYTE buf[2][8] = {};
    USB_TRANSFER t[2] = {};
    for (int i = 0; i < c.m_nTransfers; ++i) {
      t[i] = m_funcs->lpIssueBulkTransfer(plug.m_In, Count, &done, USB_IN_TRANSFER, 8, buf[i], 0);
      ASSERT_NE(t[i], nullptr);
    }
    const BYTE last[5] = {9, 8, 7, 6, 5};
    if (c.m_nLastBytes) {
      ASSERT_EQ(send(plug.m_nPhoneFd, last, c.m_nLastBytes, MSG_NOSIGNAL), c.m_nLastBytes);
    }
    shutdown(plug.m_nPhoneFd, SHUT_WR);
    EXPECT_TRUE(GoneAndTold(plug.m_hDevice, plug.m_nCloses));
    EXPECT_EQ(done.load(), c.m_nTransfers);
    for (int i = 0; i < c.m_nTransfers; ++i) {
      DWORD bytes = 99, error = 0;
      ASSERT_TRUE(m_funcs->lpGetTransferStatus(t[i], &bytes, &error));
      const bool takesLast = i == 0 && c.m_nLastBytes > 0;
      EXPECT_EQ(bytes, takesLast ? 5u : 0u) << i;
      EXPECT_EQ(error, takesLast ? USB_NO_ERROR : USB_DEVICE_NOT_RESPONDING_ERROR) << i;
      if (takesLast) {
        EXPECT_EQ(std::vector<BYTE>(buf[i], buf[i] + 5), std::vector<BYTE>(last, last + 5));
      }
      m_funcs->lpCloseTransfer(t[i]);
    }
    Unplug(&plug);
  }
}

// Counts the receives that moved bytes, to show how many the pending transfers took.
class CCountingTcpDevice : public CUsbTcpDevice {
 public:
  using CUsbTcpDevice::CUsbTcpDevice;
  int Receives() const { return m_nReceives.load(); }

 protected:
  DWORD ReceiveInParts(BYTE endpoint, const InPart* parts, size_t count, bool* ended) override {
    const DWORD n = CUsbTcpDevice::ReceiveInParts(endpoint, parts, count, ended);
    if (n > 0) ++m_nReceives;
    return n;
  }

 private:
  std::atomic<int> m_nReceives{0};
};

// A transfer pending on an event of its own is received by the thread that waits for the event:
// here no backend thread exists at all, so the wait ends only if the waiter takes the phone's
// bytes itself. It fills every transfer pending behind in order with the same receive, whether
// the bytes came before the transfers were issued or after: transfers issued one after the other
// cost one receive, not one each.
TEST_F(UsbHostTest, TheWaiterReceivesItsPendingTransfersItselfInOneReceive) {
  for (const bool bytesFirst : {false, true}) {
    SCOPED_TRACE(bytesFirst ? "the bytes came before the transfers" : "the bytes came after");
    std::shared_ptr<CCountingTcpDevice> device;
    PairPlug plug;
    ASSERT_NO_FATAL_FAILURE(PlugPair(
        [&](int fd) { return device = std::make_shared<CCountingTcpDevice>(fd, AdbPhoneSpec()); }, &plug));
    const BYTE sent[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    if (bytesFirst) {
      ASSERT_EQ(send(plug.m_nPhoneFd, sent, sizeof(sent), MSG_NOSIGNAL), 20);
    }
    const size_t before = EventCompletions().Threads().size();
    HANDLE ev[3] = {};
    BYTE buf[3][8] = {};
    USB_TRANSFER t[3];
    for (int i = 0; i < 3; ++i) {
      ev[i] = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      t[i] = m_funcs->lpIssueBulkTransfer(plug.m_In, SetEventAndLog, ev[i], USB_IN_TRANSFER, 8, buf[i], 0);
      ASSERT_NE(t[i], nullptr);
      EXPECT_FALSE(m_funcs->lpIsTransferComplete(t[i])) << i;
    }
    if (!bytesFirst) {
      ASSERT_EQ(send(plug.m_nPhoneFd, sent, sizeof(sent), MSG_NOSIGNAL), 20);
    }
    ASSERT_EQ(WaitForSingleObject(ev[0], kGiveUpMs), WAIT_OBJECT_0) << "nobody received the bytes";
    EXPECT_EQ(WaitForSingleObject(ev[1], 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(ev[2], 0), WAIT_OBJECT_0);
    EXPECT_EQ(device->Receives(), 1);
    const std::vector<std::thread::id> threads = EventCompletions().Threads();
    EXPECT_EQ(
        std::vector<std::thread::id>(threads.begin() + static_cast<std::ptrdiff_t>(before), threads.end()),
        std::vector<std::thread::id>(3, std::this_thread::get_id()));
    const DWORD expected[3] = {8, 8, 4};
    for (int i = 0; i < 3; ++i) {
      DWORD bytes = 0, error = 99;
      ASSERT_TRUE(m_funcs->lpGetTransferStatus(t[i], &bytes, &error));
      EXPECT_EQ(bytes, expected[i]) << i;
      EXPECT_EQ(error, USB_NO_ERROR);
      EXPECT_EQ(std::vector<BYTE>(buf[i], buf[i] + bytes),
                std::vector<BYTE>(sent + 8 * i, sent + 8 * i + bytes));
      m_funcs->lpCloseTransfer(t[i]);
      CloseHandle(ev[i]);
    }
    UnplugPair(&plug);
  }
}

// Holds the thread that receives inside its receive, once armed, until let go.
class CHeldTcpDevice : public CUsbTcpDevice {
 public:
  using CUsbTcpDevice::CUsbTcpDevice;
  void Arm() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bArmed = true;
  }
  bool WaitHeld(int ms) {
    std::unique_lock<std::mutex> lock(m_Lock);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bHeld; });
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_bArmed = false;
    m_Changed.notify_all();
  }

 protected:
  DWORD ReceiveInParts(BYTE endpoint, const InPart* parts, size_t count, bool* ended) override {
    {
      std::unique_lock<std::mutex> lock(m_Lock);
      if (m_bArmed) {
        m_bHeld = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return !m_bArmed; });
      }
    }
    return CUsbTcpDevice::ReceiveInParts(endpoint, parts, count, ended);
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Changed;
  bool m_bArmed = false;
  bool m_bHeld = false;
};

// A receive is a system call, made without the device's lock: while one is held inside it, an
// OUT transfer still goes out and a transfer's state can still be read, as the writer of a link
// does while its reader receives.
TEST_F(UsbHostTest, AReceiveInItsCallHoldsUpNoOutTransfer) {
  std::shared_ptr<CHeldTcpDevice> device;
  PairPlug plug;
  ASSERT_NO_FATAL_FAILURE(
      PlugPair([&](int fd) { return device = std::make_shared<CHeldTcpDevice>(fd, AdbPhoneSpec()); }, &plug));
  HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  BYTE buf[8] = {};
  USB_TRANSFER t = m_funcs->lpIssueBulkTransfer(plug.m_In, SetEventAndLog, ev, USB_IN_TRANSFER, 8, buf, 0);
  ASSERT_NE(t, nullptr);
  device->Arm();
  std::thread waiter([&] { EXPECT_EQ(WaitForSingleObject(ev, kGiveUpMs), WAIT_OBJECT_0); });
  ASSERT_TRUE(device->WaitHeld(kGiveUpMs)) << "the waiter did not come to receive";

  std::mutex lock;
  std::condition_variable changed;
  bool sent = false;
  std::thread writer([&] {
    EXPECT_FALSE(m_funcs->lpIsTransferComplete(t));
    BYTE okay[4] = {'O', 'K', 'A', 'Y'};
    USB_TRANSFER o = m_funcs->lpIssueBulkTransfer(plug.m_Out, nullptr, nullptr, USB_OUT_TRANSFER, 4, okay, 0);
    DWORD bytes = 0, error = 99;
    EXPECT_TRUE(m_funcs->lpGetTransferStatus(o, &bytes, &error));
    EXPECT_EQ(bytes, 4u);
    m_funcs->lpCloseTransfer(o);
    std::lock_guard<std::mutex> g(lock);
    sent = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> g(lock);
    EXPECT_TRUE(changed.wait_for(g, std::chrono::milliseconds(kGiveUpMs), [&] { return sent; }))
        << "the OUT transfer waited for the receive";
  }
  BYTE got[4] = {};
  EXPECT_EQ(recv(plug.m_nPhoneFd, got, sizeof(got), MSG_DONTWAIT), 4);
  const BYTE phone[3] = {7, 8, 9};
  ASSERT_EQ(send(plug.m_nPhoneFd, phone, sizeof(phone), MSG_NOSIGNAL), 3);
  device->LetGo();
  writer.join();
  waiter.join();
  DWORD bytes = 0, error = 99;
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 3), std::vector<BYTE>(phone, phone + 3));
  m_funcs->lpCloseTransfer(t);
  CloseHandle(ev);
  UnplugPair(&plug);
}

// A waiter that sleeps on several objects at once does not receive the bytes itself: the backend
// still completes its transfer.
TEST_F(UsbHostTest, ATransferWhoseWaiterDoesNotReceiveIsCompletedByTheBackend) {
  CPhoneSocket phone;
  TcpPlug plug;
  ASSERT_NO_FATAL_FAILURE(PlugTcp(phone, &plug));
  const size_t before = EventCompletions().Threads().size();
  HANDLE ev[2] = {CreateEventW(nullptr, FALSE, FALSE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  BYTE buf[8] = {};
  USB_TRANSFER t = m_funcs->lpIssueBulkTransfer(plug.m_In, SetEventAndLog, ev[0], USB_IN_TRANSFER, 8, buf, 0);
  ASSERT_NE(t, nullptr);
  const BYTE sent[3] = {7, 8, 9};
  ASSERT_EQ(send(plug.m_nPhoneFd, sent, sizeof(sent), MSG_NOSIGNAL), 3);
  EXPECT_EQ(WaitForMultipleObjects(2, ev, FALSE, kGiveUpMs), WAIT_OBJECT_0);
  DWORD bytes = 0, error = 99;
  ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 3), std::vector<BYTE>(sent, sent + 3));
  const std::vector<std::thread::id> threads = EventCompletions().Threads();
  ASSERT_EQ(threads.size(), before + 1);
  EXPECT_NE(threads.back(), std::this_thread::get_id());
  m_funcs->lpCloseTransfer(t);
  CloseHandle(ev[0]);
  CloseHandle(ev[1]);
  Unplug(&plug);
}

// The phone closing, or a reset, while the waiter is inside its wait receiving for itself: the
// device goes as on any unplug, and the wait ends with the transfer failed.
TEST_F(UsbHostTest, AnUnplugEndsAWaitThatReceives) {
  const struct {
    const char* m_pszName;
    bool m_bReset;
  } cases[] = {{"the phone closes", false}, {"the host resets the device", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_pszName);
    CPhoneSocket phone;
    TcpPlug plug;
    ASSERT_NO_FATAL_FAILURE(PlugTcp(phone, &plug));
    // The unplug comes once the waiter is inside its wait, receiving.
    std::atomic<int> entered{0};
    plug.m_pDevice->SetPumpHook([&] {
      if (entered.fetch_add(1) != 0) return;
      if (c.m_bReset) {
        m_funcs->lpDisableDevice(plug.m_hDevice, TRUE, 0);
      } else {
        shutdown(plug.m_nPhoneFd, SHUT_WR);
      }
    });
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    BYTE buf[8] = {};
    USB_TRANSFER t = m_funcs->lpIssueBulkTransfer(plug.m_In, SetEventAndLog, ev, USB_IN_TRANSFER, 8, buf, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(ev, kGiveUpMs), WAIT_OBJECT_0);
    EXPECT_GE(entered.load(), 1) << "the waiter did not receive for itself";
    EXPECT_TRUE(GoneAndTold(plug.m_hDevice, plug.m_nCloses));
    DWORD bytes = 99, error = 0;
    ASSERT_TRUE(m_funcs->lpGetTransferStatus(t, &bytes, &error));
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(error, USB_DEVICE_NOT_RESPONDING_ERROR);
    m_funcs->lpCloseTransfer(t);
    CloseHandle(ev);
    plug.m_pDevice->SetPumpHook(nullptr);
    Unplug(&plug);
  }
}

}  // namespace

// The backend tells the outcome of every try, on its connection thread: refused at each try while
// nothing listens, connected once the phone's socket listens.
TEST_F(UsbHostTest, TheBackendTellsTheOutcomeOfEveryTry) {
  std::mutex lock;
  std::condition_variable told;
  std::vector<int> errors;  // under lock
  wce::CUsbTcpBackend& backend = wce::CUsbTcpBackend::GetInstance();
  backend.SetConnectObserver([&](int nError, const std::string& what) {
    EXPECT_EQ(what.empty(), nError == 0);
    std::lock_guard<std::mutex> guard(lock);
    errors.push_back(nError);
    told.notify_all();
  });
  auto waitFor = [&](size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return told.wait_for(guard, std::chrono::milliseconds(kGiveUpMs), [&] { return errors.size() >= count; });
  };

  uint16_t refusing = 0;
  const int fd = e2e::BindLoopback(false, &refusing);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(backend.Start("tcp:127.0.0.1:" + std::to_string(refusing), AdbPhoneSpec()));
  EXPECT_TRUE(waitFor(2)) << "the backend did not try again";
  backend.Stop();
  close(fd);
  {
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0], ECONNREFUSED);
    EXPECT_EQ(errors[1], ECONNREFUSED);
    errors.clear();
  }

  CPhoneSocket phone;
  ASSERT_TRUE(backend.Start("tcp:127.0.0.1:" + std::to_string(phone.Port()), AdbPhoneSpec()));
  EXPECT_TRUE(waitFor(1));
  backend.Stop();
  backend.SetConnectObserver(nullptr);
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(errors, std::vector<int>{0});
}
