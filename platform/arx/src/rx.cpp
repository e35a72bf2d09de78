// Run-time classes, the system registry and the dynamic linker.
#include <arx/rx.h>
#include <arx/standin.h>

#include <map>
#include <mutex>
#include <set>
#include <string>

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent) : m_Name(name), m_Parent(parent) {}

// Walks up the parents from this class itself, so a class counts as derived from itself. Classes
// are compared by address, which needs exactly one AcRxClass object per class; a null argument
// gives false.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const {
  for (const AcRxClass* c = this; c; c = c->m_Parent)
    if (c == other) return true;
  return false;
}

AcRxObject::~AcRxObject() = default;

AcRxClass* AcRxObject::desc() {
  // Built on the first call and shared by later ones, which gives the class the single address
  // that isDerivedFrom compares.
  static AcRxClass theClass(L"AcRxObject", nullptr);
  return &theClass;
}

AcRxClass* AcRxObject::isA() const { return AcRxObject::desc(); }

// The entries are plain pointers: replacing, removing or destroying the dictionary does not delete
// the objects.
struct AcRxDictionary::Impl {
  mutable std::mutex mutex;
  std::map<std::wstring, AcRxObject*> entries;
};

ARX_DEFINE_CLASS(AcRxDictionary, AcRxObject)

AcRxDictionary::AcRxDictionary() : m_Impl(new Impl) {}
AcRxDictionary::~AcRxDictionary() { delete m_Impl; }

AcRxObject* AcRxDictionary::at(const ACHAR* key) const {
  if (!key) return nullptr;
  std::lock_guard<std::mutex> lock(m_Impl->mutex);
  auto it = m_Impl->entries.find(key);
  return it == m_Impl->entries.end() ? nullptr : it->second;
}

AcRxObject* AcRxDictionary::atPut(const ACHAR* key, AcRxObject* object) {
  if (!key) return nullptr;
  std::lock_guard<std::mutex> lock(m_Impl->mutex);
  // A new key gets a null slot here, so the returned old value is null for it. A replaced object
  // is handed back for the caller to deal with.
  AcRxObject*& slot = m_Impl->entries[key];
  AcRxObject* old = slot;
  slot = object;
  return old;
}

AcRxObject* AcRxDictionary::remove(const ACHAR* key) {
  if (!key) return nullptr;
  std::lock_guard<std::mutex> lock(m_Impl->mutex);
  auto it = m_Impl->entries.find(key);
  if (it == m_Impl->entries.end()) return nullptr;
  AcRxObject* old = it->second;
  m_Impl->entries.erase(it);
  return old;
}

// A key stored with a null object counts as absent.
bool AcRxDictionary::has(const ACHAR* key) const { return at(key) != nullptr; }

namespace arxsim {
namespace detail {
// Registers the host's services in the registry; defined next to each service.
void RegisterCommandStack(AcRxDictionary* registry);
}  // namespace detail
}  // namespace arxsim

namespace {

// Two independent marks per application id, both guarded by the one mutex.
struct LinkerState {
  std::mutex mutex;
  std::set<void*> unlocked;
  std::set<void*> mdiAware;
};

LinkerState& Linker() {
  // Never deleted, so that it can still be used while other static objects are destroyed at exit.
  static LinkerState* state = new LinkerState;
  return *state;
}

}  // namespace

AcRxDictionary* acrxSysRegistry() {
  // The lambda runs once, and no caller sees the registry before it is filled.
  // RegisterCommandStack gets the pointer as an argument; calling acrxSysRegistry from inside
  // would re-enter this initialisation.
  static AcRxDictionary* registry = [] {
    auto* r = new AcRxDictionary;
    r->atPut(L"DynamicLinker", new AcRxDynamicLinker);
    arxsim::detail::RegisterCommandStack(r);
    return r;
  }();
  return registry;
}

ARX_DEFINE_CLASS(AcRxDynamicLinker, AcRxObject)

bool AcRxDynamicLinker::unlockApplication(void* appId) const {
  if (!appId) return false;
  std::lock_guard<std::mutex> lock(Linker().mutex);
  // Unlocking twice changes nothing, and one lockApplication undoes it: ids are kept in a set, not
  // counted.
  Linker().unlocked.insert(appId);
  return true;
}

bool AcRxDynamicLinker::lockApplication(void* appId) const {
  if (!appId) return false;
  std::lock_guard<std::mutex> lock(Linker().mutex);
  Linker().unlocked.erase(appId);
  return true;
}

// Does not consult the unlocked set; IsApplicationUnlocked does.
bool AcRxDynamicLinker::isApplicationLocked(const ACHAR*) const { return false; }

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) const {
  if (!appId) return false;
  std::lock_guard<std::mutex> lock(Linker().mutex);
  Linker().mdiAware.insert(appId);
  return true;
}

bool AcRxDynamicLinker::registerAppNotMDIAware(void* appId) const {
  if (!appId) return false;
  std::lock_guard<std::mutex> lock(Linker().mutex);
  Linker().mdiAware.erase(appId);
  return true;
}

namespace arxsim {

bool IsApplicationUnlocked(void* appId) {
  std::lock_guard<std::mutex> lock(Linker().mutex);
  return Linker().unlocked.count(appId) > 0;
}

bool IsApplicationMdiAware(void* appId) {
  std::lock_guard<std::mutex> lock(Linker().mutex);
  return Linker().mdiAware.count(appId) > 0;
}

// Both marks go under one lock, so a later application with the same id value starts with neither.
void ForgetApplication(void* appId) {
  std::lock_guard<std::mutex> lock(Linker().mutex);
  Linker().unlocked.erase(appId);
  Linker().mdiAware.erase(appId);
}

}  // namespace arxsim
