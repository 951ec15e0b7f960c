#pragma once

#include <limits>
#include <string>
#include <type_traits>

#include "Kestrune/fbxsdk/FbxClassId.h"
#include "Kestrune/fbxsdk/FbxDataType.h"
#include "Kestrune/fbxsdk/FbxString.h"
#include "Kestrune/fbxsdk/FbxTime.h"
#include "Kestrune/fbxsdk/FbxVector4.h"

namespace fbxsdk {

class FbxObject;
class FbxAnimLayer;
class FbxAnimCurve;
class FbxAnimCurveNode;
struct FbxPropertyData;

// A handle to one named, typed value of an object. Properties belong to their object and live as
// long as it; a default-constructed handle is invalid and every operation on it does nothing
// (getters answer zero values). Numbers of every kind, vectors and colours are read and written
// as doubles; enumerations, integers and booleans convert to and from them.
class FbxProperty {
 public:
  FbxProperty() = default;
  explicit FbxProperty(FbxPropertyData* data) : mData(data) {}

  // Adds a property to one object (a dynamic property). With `checkForDuplicate` an existing
  // property of that name is returned instead. Null object: an invalid handle.
  static FbxProperty Create(FbxObject* object, const FbxDataType& type, const char* name,
                            bool checkForDuplicate = true);

  bool IsValid() const { return mData != nullptr; }
  FbxString GetName() const;
  const char* GetNameAsCStr() const;
  FbxDataType GetPropertyDataType() const;
  FbxObject* GetFbxObject() const;

  bool GetFlag(FbxPropertyFlags::EFlags flag) const;
  void ModifyFlag(FbxPropertyFlags::EFlags flag, bool value);
  // Numeric limits: later writes are clamped into them.
  void SetMinLimit(double value);
  void SetMaxLimit(double value);
  bool HasMinLimit() const;
  bool HasMaxLimit() const;
  double GetMinLimit() const;
  double GetMaxLimit() const;
  // True when `value` can be this enumeration's value: a whole number within the limits, or
  // within the int range when the property has none.
  bool IsEnumValueInRange(double value) const;

  template <class T>
  T Get() const;
  template <class T>
  bool Set(const T& value);

  // Raw access: component i (0..3) of the numeric value, the 64-bit integer (times, long
  // integers), the text.
  double GetNumber(int i = 0) const;
  void SetNumber(int i, double value);
  long long GetLongLong() const;
  void SetLongLong(long long value);
  const std::string& GetText() const;
  void SetText(const std::string& value);
  // Number of numeric components of the data type (1, 2, 3, 4 or 0 for texts and blobs).
  int GetComponentCount() const;

  // Objects connected to this property (textures of a material channel, curve nodes, look-at
  // targets), in connection order.
  bool ConnectSrcObject(FbxObject* object);
  bool DisconnectSrcObject(FbxObject* object);
  bool IsConnectedSrcObject(const FbxObject* object) const;
  int GetSrcObjectCount() const;
  FbxObject* GetSrcObject(int index = 0) const;
  int GetSrcObjectCount(const FbxClassId& classId) const;
  FbxObject* GetSrcObject(const FbxClassId& classId, int index) const;
  template <class T>
  int GetSrcObjectCount() const {
    return GetSrcObjectCount(T::ClassId);
  }
  template <class T>
  T* GetSrcObject(int index = 0) const {
    return static_cast<T*>(GetSrcObject(T::ClassId, index));
  }

  // Animation of this property in one layer. Lookups without `create` never change anything;
  // with it, the curve node (channels X, Y, Z for vectors, one channel named after the property
  // otherwise) and the curve are made and connected. Null for an invalid property or layer.
  FbxAnimCurveNode* GetCurveNode(FbxAnimLayer* layer, bool create = false);
  FbxAnimCurve* GetCurve(FbxAnimLayer* layer, bool create = false);
  FbxAnimCurve* GetCurve(FbxAnimLayer* layer, const char* component, bool create = false);
  // True when a curve node is connected (in `layer`, or in any layer when null).
  bool IsAnimated(FbxAnimLayer* layer = nullptr) const;

  // The value at `time` with the layers of the scene's current animation stack blended; the
  // static value at the infinite time or when nothing animates the property.
  template <class T>
  T EvaluateValue(const FbxTime& time = FBXSDK_TIME_INFINITE) const;
  // The blended numbers at `time` into out[0..3]; returns the component count.
  int EvaluateNumbers(const FbxTime& time, double out[4]) const;

  FbxPropertyData* Data() const { return mData; }
  bool operator==(const FbxProperty& o) const { return mData == o.mData; }
  bool operator!=(const FbxProperty& o) const { return mData != o.mData; }

 private:
  template <class T>
  static T FromNumbers(const double* n, long long l, const std::string& s);
  // An enumeration's number that lies in its range: `value` when it is a whole number within
  // the limits (within the int range when there are none), else the stored value when that one
  // does, else the lowest value.
  double EnumNumber(double value) const;

  FbxPropertyData* mData = nullptr;
};

// A property whose value type is fixed by the class that declares it.
template <class T>
class FbxPropertyT : public FbxProperty {
 public:
  FbxPropertyT() = default;
  FbxPropertyT(const FbxProperty& p) : FbxProperty(p) {}  // NOLINT(google-explicit-constructor)
  T Get() const { return FbxProperty::Get<T>(); }
  bool Set(const T& value) { return FbxProperty::Set<T>(value); }
  FbxPropertyT& operator=(const T& value) {
    Set(value);
    return *this;
  }
  T EvaluateValue(const FbxTime& time = FBXSDK_TIME_INFINITE) const {
    return FbxProperty::EvaluateValue<T>(time);
  }
};

using FbxReference = FbxObject*;

template <class T>
T FbxProperty::FromNumbers(const double* n, long long l, const std::string& s) {
  if constexpr (std::is_same_v<T, FbxDouble3>) {
    return FbxDouble3(n[0], n[1], n[2]);
  } else if constexpr (std::is_same_v<T, FbxDouble4>) {
    return FbxDouble4(n[0], n[1], n[2], n[3]);
  } else if constexpr (std::is_same_v<T, FbxDouble2>) {
    return FbxDouble2(n[0], n[1]);
  } else if constexpr (std::is_same_v<T, FbxVector4>) {
    return FbxVector4(n[0], n[1], n[2], n[3]);
  } else if constexpr (std::is_same_v<T, FbxString>) {
    return FbxString(s);
  } else if constexpr (std::is_same_v<T, FbxTime>) {
    return FbxTime(l);
  } else if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
                       std::is_same_v<T, long> || std::is_same_v<T, unsigned long>) {
    return static_cast<T>(l);
  } else if constexpr (std::is_same_v<T, bool>) {
    return n[0] != 0.0;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(static_cast<int>(n[0]));  // the callers bring n[0] into range first
  } else if constexpr (std::is_integral_v<T>) {
    // Saturates: a number out of the type's range gives its nearest end, NaN gives 0.
    if (!(n[0] == n[0])) return T(0);
    if (n[0] <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (n[0] >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(n[0]);
  } else {
    static_assert(std::is_arithmetic_v<T>, "unsupported property value type");
    return static_cast<T>(n[0]);
  }
}

template <class T>
T FbxProperty::Get() const {
  double n[4] = {GetNumber(0), GetNumber(1), GetNumber(2), GetNumber(3)};
  if constexpr (std::is_enum_v<T>) n[0] = EnumNumber(n[0]);
  return FromNumbers<T>(n, GetLongLong(), GetText());
}

template <class T>
T FbxProperty::EvaluateValue(const FbxTime& time) const {
  double n[4] = {0, 0, 0, 0};
  EvaluateNumbers(time, n);
  if constexpr (std::is_enum_v<T>) n[0] = EnumNumber(n[0]);
  return FromNumbers<T>(n, GetLongLong(), GetText());
}

template <class T>
bool FbxProperty::Set(const T& value) {
  if (!mData) return false;
  if constexpr (std::is_same_v<T, FbxDouble3>) {
    for (int i = 0; i < 3; ++i) SetNumber(i, value[i]);
  } else if constexpr (std::is_same_v<T, FbxDouble4> || std::is_same_v<T, FbxVector4>) {
    for (int i = 0; i < 4; ++i) SetNumber(i, value[i]);
  } else if constexpr (std::is_same_v<T, FbxDouble2>) {
    for (int i = 0; i < 2; ++i) SetNumber(i, value[i]);
  } else if constexpr (std::is_same_v<T, FbxString>) {
    SetText(value.Str());
  } else if constexpr (std::is_same_v<T, FbxTime>) {
    SetLongLong(value.Get());
  } else if constexpr (std::is_same_v<T, long long> || std::is_same_v<T, unsigned long long> ||
                       std::is_same_v<T, long> || std::is_same_v<T, unsigned long>) {
    SetLongLong(static_cast<long long>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    SetNumber(0, value ? 1.0 : 0.0);
  } else if constexpr (std::is_enum_v<T>) {
    SetNumber(0, static_cast<double>(static_cast<int>(value)));
  } else {
    static_assert(std::is_arithmetic_v<T>, "unsupported property value type");
    SetNumber(0, static_cast<double>(value));
  }
  return true;
}

}  // namespace fbxsdk
