#pragma once

#include <cstddef>
#include <utility>

class CSmartStructRegBase;

namespace smartpointer {
// Destroys `pointee`, a value made by `registration`, and returns its storage to the pool.
void DestroyPointee(const CSmartStructRegBase* registration, void* pointee);
}  // namespace smartpointer

// An owning pointer to one polymorphic smart struct of class T or of a class derived from it, or
// to nothing. T (and every class derived from it) starts with the virtual accessor of its
// smart-struct registration, SmartStructRegVirtual(), keeps T as its first base (the pointee's
// address is the address of its T part) and offers CreateCopy(), a new pointee of its own class in
// pooled storage.
//
// Copying makes a deep copy through CreateCopy(); moving hands the pointee over. The pointee is
// destroyed through its own class's registration. Stored through CSerializerSmartPointer
// (SmartPointerSerializer.h) with the pointee's class, so that a vector of pointers restores every
// element with its own class.
template <class T>
class CSmartPointer {
 public:
  using PointeeType = T;

  CSmartPointer() = default;
  // Takes ownership of `pointee`, which comes from its class's registration (or is null).
  explicit CSmartPointer(T* pointee) : _pointee(pointee) {}
  CSmartPointer(const CSmartPointer& other) : _pointee(CopyOf(other._pointee)) {}
  CSmartPointer(CSmartPointer&& other) noexcept : _pointee(std::exchange(other._pointee, nullptr)) {}
  CSmartPointer& operator=(const CSmartPointer& other) {
    if (this != &other) Reset(CopyOf(other._pointee));
    return *this;
  }
  CSmartPointer& operator=(CSmartPointer&& other) noexcept {
    if (this != &other) Reset(std::exchange(other._pointee, nullptr));
    return *this;
  }
  ~CSmartPointer() { Reset(); }

  T* Get() const { return _pointee; }
  T* operator->() const { return _pointee; }
  T& operator*() const { return *_pointee; }
  explicit operator bool() const { return _pointee != nullptr; }

  // Destroys the current pointee, then owns `pointee` (null empties the pointer).
  void Reset(T* pointee = nullptr) {
    T* old = std::exchange(_pointee, pointee);
    if (old) smartpointer::DestroyPointee(old->SmartStructRegVirtual(), old);
  }
  // Gives up the pointee without destroying it; the caller owns it.
  T* Release() { return std::exchange(_pointee, nullptr); }

 private:
  static T* CopyOf(const T* pointee) { return pointee ? static_cast<T*>(pointee->CreateCopy()) : nullptr; }

  T* _pointee = nullptr;
};
