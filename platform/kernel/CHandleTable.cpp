#include "platform/kernel/CHandleTable.h"

#include "platform/kernel/CThreadObject.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/KernelHooks.h"

CHandleTable& CHandleTable::GetInstance() {
  // Never destroyed: threads that outlive main may still close handles during exit.
  static CHandleTable* instance = new CHandleTable();
  return *instance;
}

HANDLE CHandleTable::CurrentThreadPseudoHandle() {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}

CHandleTable::Slot* CHandleTable::SlotOf(uintptr_t n) const {
  const size_t index = n % kSlots;
  Chunk* chunk = m_pChunks[index / kChunkSlots].load(std::memory_order_acquire);
  return chunk == nullptr ? nullptr : &chunk->m_Slots[index % kChunkSlots];
}

HANDLE CHandleTable::InsertLocked(std::shared_ptr<CKernelObject> obj) {
  ++obj->m_nOpenHandles;
  // The next number whose slot is free; a look-up passing through a free slot only delays it.
  for (size_t tries = 0; tries < kSlots; ++tries) {
    const uintptr_t n = m_nNext++;
    const size_t chunkIndex = n % kSlots / kChunkSlots;
    if (m_pChunks[chunkIndex].load(std::memory_order_relaxed) == nullptr) {
      m_pChunks[chunkIndex].store(new Chunk(), std::memory_order_release);
    }
    Slot& slot = *SlotOf(n);
    if (slot.m_nState.load(std::memory_order_acquire) != 0) continue;
    slot.m_pObject = std::move(obj);
    slot.m_nHandle.store(n, std::memory_order_relaxed);
    slot.m_nState.fetch_or(kLive, std::memory_order_release);
    return reinterpret_cast<HANDLE>(kFirstHandle + 4 * n);
  }
  const uintptr_t n = m_nNext++;
  m_Overflow.emplace(n, std::move(obj));
  m_nOverflow.store(m_Overflow.size(), std::memory_order_release);
  return reinterpret_cast<HANDLE>(kFirstHandle + 4 * n);
}

HANDLE CHandleTable::Insert(std::shared_ptr<CKernelObject> obj) {
  std::lock_guard<std::mutex> lock(m_Lock);
  return InsertLocked(std::move(obj));
}

void CHandleTable::Unpin(Slot& slot) {
  uint32_t state = slot.m_nState.load(std::memory_order_relaxed);
  uint32_t next;
  bool drop;
  do {
    next = state - kPin;
    drop = state / kPin == 1 && (state & (kDropPending | kDropClaimed)) == kDropPending;
    if (drop) next |= kDropClaimed;
  } while (!slot.m_nState.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                                std::memory_order_relaxed));
  if (!drop) return;
  std::shared_ptr<CKernelObject> released = std::move(slot.m_pObject);
  slot.m_nState.fetch_and(~(kDropPending | kDropClaimed), std::memory_order_release);
}

std::shared_ptr<CKernelObject> CHandleTable::Lookup(HANDLE h) {
  if (h == CurrentThreadPseudoHandle()) return CThreadObject::Current();
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  if (value < kFirstHandle || value % 4 != 0) return nullptr;
  const uintptr_t n = (value - kFirstHandle) / 4;
  std::shared_ptr<CKernelObject> found;
  if (Slot* slot = SlotOf(n)) {
    const uint32_t state = slot->m_nState.fetch_add(kPin, std::memory_order_acquire);
    if ((state & kLive) != 0 && slot->m_nHandle.load(std::memory_order_relaxed) == n) found = slot->m_pObject;
    Unpin(*slot);
  }
  if (found || m_nOverflow.load(std::memory_order_acquire) == 0) return found;
  std::lock_guard<std::mutex> lock(m_Lock);
  auto it = m_Overflow.find(n);
  return it == m_Overflow.end() ? nullptr : it->second;
}

bool CHandleTable::Close(HANDLE h) {
  if (h == CurrentThreadPseudoHandle()) return true;
  const uintptr_t value = reinterpret_cast<uintptr_t>(h);
  if (value < kFirstHandle || value % 4 != 0) return false;
  const uintptr_t n = (value - kFirstHandle) / 4;
  std::shared_ptr<CKernelObject> released;  // dropped after the lock: a file closes its descriptor
  std::lock_guard<std::mutex> lock(m_Lock);
  CKernelObject* obj = nullptr;
  Slot* slot = SlotOf(n);
  uint32_t state = slot == nullptr ? 0 : slot->m_nState.load(std::memory_order_acquire);
  if ((state & kLive) != 0 && slot->m_nHandle.load(std::memory_order_relaxed) == n) {
    // A reference of our own first: once the handle is out, a pinned look-up may drop the table's.
    released = slot->m_pObject;
    obj = released.get();
    uint32_t next;
    do {
      next = state & ~kLive;
      if (state >= kPin) next |= kDropPending;
    } while (!slot->m_nState.compare_exchange_weak(state, next, std::memory_order_acq_rel,
                                                   std::memory_order_acquire));
    // Unpinned, the table's reference is ours to drop; else the last look-up to leave drops it.
    if (state < kPin) slot->m_pObject.reset();
  } else {
    auto it = m_Overflow.find(n);
    if (it == m_Overflow.end()) return false;
    released = std::move(it->second);
    obj = released.get();
    m_Overflow.erase(it);
    m_nOverflow.store(m_Overflow.size(), std::memory_order_release);
  }
  if (--obj->m_nOpenHandles == 0 && !obj->m_strName.empty()) {
    auto named = m_Names.find(obj->m_strName);
    if (named != m_Names.end() && named->second.lock().get() == obj) {
      m_Names.erase(named);
      NamesLocked().m_pfnRelease(obj->m_strName);
    }
    obj->m_strName.clear();
  }
  return true;
}

HANDLE CHandleTable::CreateNamed(const std::u16string& name, CKernelObject::Type type,
                                 const std::function<std::shared_ptr<CKernelObject>()>& make, bool& existed) {
  std::lock_guard<std::mutex> lock(m_Lock);
  auto named = m_Names.find(name);
  std::shared_ptr<CKernelObject> current = named == m_Names.end() ? nullptr : named->second.lock();
  if (current) {
    existed = true;
    return current->GetType() == type ? InsertLocked(std::move(current)) : nullptr;
  }
  std::shared_ptr<CKernelObject> obj = make();
  if (!obj) return nullptr;
  // Another program's object of the name is not reachable from here; this process gets its own,
  // and the creator learns that the name was taken.
  existed = NamesLocked().m_pfnClaim(name);
  obj->m_strName = name;
  m_Names[name] = obj;
  return InsertLocked(std::move(obj));
}

HANDLE CHandleTable::OpenNamed(const std::u16string& name, CKernelObject::Type type) {
  std::lock_guard<std::mutex> lock(m_Lock);
  auto named = m_Names.find(name);
  std::shared_ptr<CKernelObject> current = named == m_Names.end() ? nullptr : named->second.lock();
  return current && current->GetType() == type ? InsertLocked(std::move(current)) : nullptr;
}

void CHandleTable::ResetNames() {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (auto& named : m_Names) {
    if (std::shared_ptr<CKernelObject> obj = named.second.lock()) obj->m_strName.clear();
    NamesLocked().m_pfnRelease(named.first);
  }
  m_Names.clear();
}

void CHandleTable::SetNameDriver(const NameTableDriver* driver) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_pNameDriver = driver;
}

const NameTableDriver& CHandleTable::NamesLocked() const {
  if (m_pNameDriver != nullptr) return *m_pNameDriver;
  return wce::IsBusShared() ? *SharedNameTableDriver() : *LocalNameTableDriver();
}
