#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <vector>

// An interned name: a 32-bit identifier standing for one string for the whole run. Identifier 0
// is the empty name. Identifiers follow the order of first allocation and are never stored in
// files (streams write the names).
class CAtom {
 public:
  static const CAtom NullAtom;

  constexpr CAtom() = default;
  constexpr explicit CAtom(uint32_t id) : _id(id) {}
  // Allocates (or finds) the atom of a name.
  explicit CAtom(const QString& name);
  explicit CAtom(const char* name);
  // Type atom: `prefix` followed by the portable form of the type's demangled name.
  CAtom(const char* prefix, const std::type_info& type);

  constexpr uint32_t GetId() const { return _id; }
  constexpr bool IsNull() const { return _id == 0; }
  // The atom's name; valid for the whole run.
  const QString& GetName() const;

  friend constexpr bool operator==(CAtom a, CAtom b) { return a._id == b._id; }
  friend constexpr bool operator!=(CAtom a, CAtom b) { return a._id != b._id; }
  // Orders by identifier, that is by order of first allocation, not alphabetically.
  friend constexpr bool operator<(CAtom a, CAtom b) { return a._id < b._id; }

 private:
  uint32_t _id = 0;
};

inline uint qHash(CAtom atom, uint seed = 0) {
  return atom.GetId() ^ seed;
}

namespace std {
template <>
struct hash<CAtom> {
  size_t operator()(CAtom a) const noexcept { return a.GetId(); }
};
}  // namespace std

// The process-wide atom table. It only grows. Any thread may allocate and find atoms: both take
// the table's lock. Reading a name takes no lock: names live in blocks that never move, and the
// block list only gains entries, each published before any identifier inside it is handed out.
class CAtomManager {
 public:
  static CAtomManager* Get();
  static CAtomManager* GetOrNot() { return _Instance.load(std::memory_order_acquire); }
  static void Release();

  // Identifier of `name`, allocating it when it is new.
  uint32_t AllocAtom(const QString& name);
  // Identifier of an existing name; 0 for a name never allocated (never allocates).
  uint32_t FindAtom(const QString& name) const;
  // The stored name of an identifier from this table (not validated); valid for the whole run.
  const QString& GetName(uint32_t id) const {
    const uint64_t slot = uint64_t(id) + FirstBlockSize;
    const int block = 63 - __builtin_clzll(slot) - FirstBlockBits;
    return _blocks[block].load(std::memory_order_acquire)[slot - (uint64_t(FirstBlockSize) << block)];
  }
  uint32_t GetCount() const { return _count.load(std::memory_order_acquire); }

  ~CAtomManager();

 private:
  // Block b holds FirstBlockSize << b names, so that 20 blocks cover every 32-bit identifier.
  static constexpr int FirstBlockBits = 12;
  static constexpr uint32_t FirstBlockSize = 1u << FirstBlockBits;
  static constexpr int BlockCount = 33 - FirstBlockBits;

  CAtomManager();
  struct Impl;
  Impl* _impl;
  std::atomic<QString*> _blocks[BlockCount] = {};
  std::atomic<uint32_t> _count{0};
  static std::atomic<CAtomManager*> _Instance;
};

// Portable form of a demangled type name: "std::" for the standard namespace whatever the
// library's inline namespace, "<class " before every template argument.
QString PortableTypeName(const char* demangled);

// The type atom of T: "class X" for class types, the bare name for fundamental and pointer types
// ("int", "CDataObject*").
template <class T>
struct CTypeAtom {
  static const CAtom& GetAtom() {
    static const CAtom StaticAtom(std::is_class_v<T> || std::is_union_v<T> ? "class " : "", typeid(T));
    return StaticAtom;
  }
};
