/*
 * Interns names: equal strings share one 32-bit identifier, so a CAtom holds only that number.
 * Constructing an atom goes through CAtomManager::Get, which creates the table on first use, then
 * AllocAtom, which finds or adds the name under a mutex. Names live in separately allocated blocks
 * that are never resized, so a stored name keeps its address until the table is destroyed.
 */
#include "objectmodel/Atom.h"

#include "objectmodel/SingletonDestruction.h"

#include <QHash>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>

const CAtom CAtom::NullAtom;

std::atomic<CAtomManager*> CAtomManager::_Instance{nullptr};
POM_SINGLETON_DESTRUCTOR(CAtomManager);

namespace {
// Guards the creation of the table, which a thread other than the one that ran the static
// initialisers may be the first to ask for.
std::mutex s_instanceMutex;
}  // namespace

struct CAtomManager::Impl {
  mutable std::mutex mutex;
  QHash<QString, uint32_t> ids;
};

CAtomManager::CAtomManager() : _impl(new Impl) {
  _impl->ids.reserve(4096);
  AllocAtom(QString());  // the empty name gets identifier 0
}

CAtomManager::~CAtomManager() {
  for (std::atomic<QString*>& block : _blocks) delete[] block.load(std::memory_order_relaxed);
  delete _impl;
}

// The second load under the lock keeps two threads that both saw null from each creating a table.
// The constructor runs with that lock held, so nothing it calls may call Get.
CAtomManager* CAtomManager::Get() {
  CAtomManager* table = _Instance.load(std::memory_order_acquire);
  if (table) return table;
  std::lock_guard<std::mutex> lock(s_instanceMutex);
  table = _Instance.load(std::memory_order_relaxed);
  if (!table) {
    table = new CAtomManager;
    _Instance.store(table, std::memory_order_release);
  }
  return table;
}

// A later Get starts an empty table, in which identifiers handed out earlier no longer name their
// strings.
void CAtomManager::Release() {
  std::lock_guard<std::mutex> lock(s_instanceMutex);
  delete _Instance.exchange(nullptr, std::memory_order_acq_rel);
}

uint32_t CAtomManager::AllocAtom(const QString& name) {
  std::lock_guard<std::mutex> lock(_impl->mutex);
  auto it = _impl->ids.constFind(name);
  if (it != _impl->ids.constEnd()) return it.value();
  const uint32_t id = _count.load(std::memory_order_relaxed);
  const uint64_t slot = uint64_t(id) + FirstBlockSize;
  // Block b holds FirstBlockSize << b names. Identifier FirstBlockSize gives slot 2 *
  // FirstBlockSize, hence block 1, position 0.
  const int block = 63 - __builtin_clzll(slot) - FirstBlockBits;
  QString* names = _blocks[block].load(std::memory_order_relaxed);
  if (!names) {
    names = new QString[size_t(FirstBlockSize) << block];
    _blocks[block].store(names, std::memory_order_release);
  }
  names[slot - (uint64_t(FirstBlockSize) << block)] = name;
  _impl->ids.insert(name, id);
  // Published last: a thread that sees the new count also sees the name.
  _count.store(id + 1, std::memory_order_release);
  return id;
}

// An unknown name gives 0, the same result as the empty name.
uint32_t CAtomManager::FindAtom(const QString& name) const {
  std::lock_guard<std::mutex> lock(_impl->mutex);
  return _impl->ids.value(name, 0);
}

CAtom::CAtom(const QString& name) : _id(CAtomManager::Get()->AllocAtom(name)) {}

CAtom::CAtom(const char* name) : CAtom(QString::fromUtf8(name)) {}

CAtom::CAtom(const char* prefix, const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  // When demangling fails, the atom is named by the prefix alone.
  const QString name = status == 0 && demangled ? PortableTypeName(demangled.get()) : QString();
  _id = CAtomManager::Get()->AllocAtom(QString::fromLatin1(prefix) + name);
}

const QString& CAtom::GetName() const {
  return CAtomManager::Get()->GetName(_id);
}

// Drops the standard library's inline namespaces and marks each opening bracket:
// std::__1::vector<int> becomes std::vector<class int>.
QString PortableTypeName(const char* demangled) {
  QString name = QString::fromLatin1(demangled);
  name.replace(QLatin1String("std::__cxx11::"), QLatin1String("std::"));
  name.replace(QLatin1String("std::__1::"), QLatin1String("std::"));
  name.replace(QLatin1String("<"), QLatin1String("<class "));
  return name;
}
