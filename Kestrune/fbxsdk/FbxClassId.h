#pragma once

namespace fbxsdk {

// The static description of one object class: its name and its parent class. Instances are
// constant-initialised, so class identities are usable during static initialisation.
struct FbxClassInfo {
  const char* name;
  const FbxClassInfo* parent;
};

// Identity of an object class, for "is this object a Lambert material or derived from it" tests.
class FbxClassId {
 public:
  constexpr FbxClassId() = default;
  constexpr explicit FbxClassId(const FbxClassInfo* info) : mInfo(info) {}

  bool IsValid() const { return mInfo != nullptr; }
  const char* GetName() const { return mInfo ? mInfo->name : ""; }
  FbxClassId GetParent() const { return FbxClassId(mInfo ? mInfo->parent : nullptr); }
  // True when this class is `other` or derives from it.
  bool Is(const FbxClassId& other) const {
    for (const FbxClassInfo* i = mInfo; i; i = i->parent)
      if (i == other.mInfo) return true;
    return false;
  }
  const FbxClassInfo* Info() const { return mInfo; }
  bool operator==(const FbxClassId& o) const { return mInfo == o.mInfo; }
  bool operator!=(const FbxClassId& o) const { return mInfo != o.mInfo; }

 private:
  const FbxClassInfo* mInfo = nullptr;
};

}  // namespace fbxsdk

// Declares the class identity and the two creation functions of an object class: in a manager
// (owned by it) or in a container object such as a scene (owned by the manager, member of the
// container's scene). Creation returns null when the manager or container is null.
#define FBXSDK_LAYER_OBJECT(Class)                                     \
 public:                                                               \
  static const fbxsdk::FbxClassInfo sClassInfo;                        \
  static const fbxsdk::FbxClassId ClassId;                             \
  fbxsdk::FbxClassId GetClassId() const override {                     \
    return ClassId;                                                    \
  }                                                                    \
  static Class* Create(fbxsdk::FbxManager* manager, const char* name); \
  static Class* Create(fbxsdk::FbxObject* container, const char* name);

// Defines what FBXSDK_LAYER_OBJECT declares.
#define FBXSDK_LAYER_OBJECT_IMPLEMENT(Class, Parent)                                                   \
  const fbxsdk::FbxClassInfo Class::sClassInfo{#Class, &Parent::sClassInfo};                           \
  const fbxsdk::FbxClassId Class::ClassId(&Class::sClassInfo);                                         \
  Class* Class::Create(fbxsdk::FbxManager* manager, const char* name) {                                \
    return fbxsdk::FbxObject::Adopt(manager ? new Class(manager, name) : nullptr, nullptr);            \
  }                                                                                                    \
  Class* Class::Create(fbxsdk::FbxObject* container, const char* name) {                               \
    return fbxsdk::FbxObject::Adopt(container ? new Class(container->GetFbxManager(), name) : nullptr, \
                                    container);                                                        \
  }
