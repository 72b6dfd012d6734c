// The process's handle table and the name table of named kernel objects (events and mutexes
// share one namespace, as on CE). Handle values are small multiples of 4, never reused, so a
// stale handle is refused rather than reaching a newer object.
//
// A handle is looked up without a lock: handle n (its value is 0x1000 + 4n) lives in slot
// n mod kSlots, whose state word says whether it holds an open handle and how many look-ups are
// copying its reference right now (pins). A close under the table's lock takes the handle out of
// the slot; when look-ups are still pinned there, the last of them to leave drops the table's
// reference, so no look-up ever copies a reference that is being destroyed. A new handle takes
// the next number whose slot is free; when every slot is taken the rest wait in a map under the
// lock, looked at only while it holds any.
#pragma once

#include "platform/kernel/CKernelObject.h"
#include "platform/kernel/NameTableDriver.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

class CHandleTable {
 public:
  static CHandleTable& GetInstance();

  HANDLE Insert(std::shared_ptr<CKernelObject> obj);
  // Resolves GetCurrentThread()'s pseudo handle too. nullptr for anything not open.
  std::shared_ptr<CKernelObject> Lookup(HANDLE h);
  template <class T>
  std::shared_ptr<T> LookupAs(HANDLE h, CKernelObject::Type type) {
    std::shared_ptr<CKernelObject> obj = Lookup(h);
    return obj && obj->GetType() == type ? std::static_pointer_cast<T>(obj) : nullptr;
  }
  // False when h is not an open handle. The pseudo handle closes as a no-op.
  bool Close(HANDLE h);

  // Opens the object of that name or, when there is none, makes one with `make` and names it.
  // `existed` tells which; a name held by another type gives nullptr.
  HANDLE CreateNamed(const std::u16string& name, CKernelObject::Type type,
                     const std::function<std::shared_ptr<CKernelObject>()>& make, bool& existed);
  HANDLE OpenNamed(const std::u16string& name, CKernelObject::Type type);
  void ResetNames();
  // nullptr: the bus decides (shared when CORVANE_BUS says so, else local).
  void SetNameDriver(const NameTableDriver* driver);

  static HANDLE CurrentThreadPseudoHandle();

 private:
  static constexpr uintptr_t kFirstHandle = 0x1000;
  static constexpr size_t kChunkSlots = 256;
  static constexpr size_t kChunks = 16;
  static constexpr size_t kSlots = kChunkSlots * kChunks;
  // The slot's state word.
  static constexpr uint32_t kLive = 1;         // holds the open handle m_nHandle
  static constexpr uint32_t kDropPending = 2;  // closed while pinned: the last pin drops the reference
  static constexpr uint32_t kDropClaimed = 4;  // that pin is dropping it; the slot is not free yet
  static constexpr uint32_t kPin = 8;          // one look-up inside

  struct Slot {
    std::atomic<uint32_t> m_nState{0};
    std::atomic<uintptr_t> m_nHandle{0};  // the handle's number; written only while the state is 0
    // Written under the table's lock while the state is 0 (a new handle) or by whoever drops it;
    // copied by a look-up pinned while kLive is set.
    std::shared_ptr<CKernelObject> m_pObject;
  };
  struct Chunk {
    Slot m_Slots[kChunkSlots];
  };

  CHandleTable() = default;
  HANDLE InsertLocked(std::shared_ptr<CKernelObject> obj);
  const NameTableDriver& NamesLocked() const;
  // The slot of handle number n, nullptr when its chunk was never made.
  Slot* SlotOf(uintptr_t n) const;
  // Lets go of a pin taken on slot; the last pin on a closed handle drops its reference.
  static void Unpin(Slot& slot);

  std::mutex m_Lock;
  uintptr_t m_nNext = 0;                        // the next handle's number; guarded by m_Lock
  std::atomic<Chunk*> m_pChunks[kChunks] = {};  // made under m_Lock, never freed
  std::unordered_map<uintptr_t, std::shared_ptr<CKernelObject>> m_Overflow;  // guarded by m_Lock
  std::atomic<size_t> m_nOverflow{0};                              // m_Overflow's size, read without the lock
  std::map<std::u16string, std::weak_ptr<CKernelObject>> m_Names;  // entries live while a handle is open
  const NameTableDriver* m_pNameDriver = nullptr;
};
