#include "objectmodel/Atom.h"

#include "objectmodel/SingletonDestruction.h"

#include <QHash>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

const CAtom CAtom::NullAtom;

CAtomManager* CAtomManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CAtomManager);

struct CAtomManager::Impl {
  QHash<QString, uint32_t> ids;
};

CAtomManager::CAtomManager() : _impl(new Impl) {
  _names.reserve(4096);
  _impl->ids.reserve(4096);
  AllocAtom(QString());  // the empty name gets identifier 0
}

CAtomManager::~CAtomManager() { delete _impl; }

CAtomManager* CAtomManager::Get() {
  if (!_Instance) _Instance = new CAtomManager;
  return _Instance;
}

void CAtomManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

uint32_t CAtomManager::AllocAtom(const QString& name) {
  auto it = _impl->ids.constFind(name);
  if (it != _impl->ids.constEnd()) return it.value();
  const uint32_t id = static_cast<uint32_t>(_names.size());
  _names.push_back(name);
  _impl->ids.insert(name, id);
  return id;
}

uint32_t CAtomManager::FindAtom(const QString& name) const { return _impl->ids.value(name, 0); }

CAtom::CAtom(const QString& name) : _id(CAtomManager::Get()->AllocAtom(name)) {}

CAtom::CAtom(const char* name) : CAtom(QString::fromUtf8(name)) {}

CAtom::CAtom(const char* prefix, const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  const QString name = status == 0 && demangled ? PortableTypeName(demangled.get()) : QString();
  _id = CAtomManager::Get()->AllocAtom(QString::fromLatin1(prefix) + name);
}

const QString& CAtom::GetName() const { return CAtomManager::Get()->GetName(_id); }

QString PortableTypeName(const char* demangled) {
  QString name = QString::fromLatin1(demangled);
  name.replace(QLatin1String("std::__cxx11::"), QLatin1String("std::"));
  name.replace(QLatin1String("std::__1::"), QLatin1String("std::"));
  name.replace(QLatin1String("<"), QLatin1String("<class "));
  return name;
}
