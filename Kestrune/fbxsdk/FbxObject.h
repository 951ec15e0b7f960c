#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Kestrune/fbxsdk/FbxClassId.h"
#include "Kestrune/fbxsdk/FbxProperty.h"

namespace fbxsdk {

class FbxManager;
class FbxScene;

// Base of every object of the layer: a name, properties and ordered connections to other
// objects. Source objects hang below this one (a node's children, attribute and materials, a
// skin's clusters, a layer's curve nodes, a scene's whole content); destination objects are the
// ones this object hangs below. Connection order is kept (it orders children, materials and
// layers).
//
// Ownership: the manager owns every object it made. Destroy() deletes one object after cutting
// its connections; destroying a scene deletes everything created in it; destroying the manager
// deletes whatever remains.
class FbxObject {
 public:
  static const FbxClassInfo sClassInfo;
  static const FbxClassId ClassId;
  virtual FbxClassId GetClassId() const { return ClassId; }
  static FbxObject* Create(FbxManager* manager, const char* name);
  static FbxObject* Create(FbxObject* container, const char* name);

  FbxObject(const FbxObject&) = delete;
  FbxObject& operator=(const FbxObject&) = delete;

  // Deletes this object; `recursive` also destroys the source objects that hang only below it.
  virtual void Destroy(bool recursive = false);

  const char* GetName() const { return mName.c_str(); }
  // The name without a "Class::" prefix, as files write it.
  FbxString GetNameOnly() const;
  void SetName(const char* name) { mName = name ? name : ""; }
  const std::string& Name() const { return mName; }

  FbxManager* GetFbxManager() const { return mManager; }
  // The scene this object was created in; null for objects made directly in a manager.
  FbxScene* GetScene() const { return mScene; }

  // Properties, in declaration order.
  FbxProperty FindProperty(const char* name, bool caseSensitive = true) const;
  int GetPropertyCount() const;
  FbxProperty GetPropertyAt(int index) const;
  FbxProperty GetFirstProperty() const { return GetPropertyAt(0); }

  // Object connections. Connecting twice is refused (returns false); so is connecting null.
  bool ConnectSrcObject(FbxObject* object);
  bool ConnectDstObject(FbxObject* object) { return object && object->ConnectSrcObject(this); }
  bool DisconnectSrcObject(FbxObject* object);
  bool DisconnectDstObject(FbxObject* object) { return object && object->DisconnectSrcObject(this); }
  bool IsConnectedSrcObject(const FbxObject* object) const;
  void DisconnectAllSrcObject();
  void DisconnectAllDstObject();

  int GetSrcObjectCount() const { return static_cast<int>(mSrc.size()); }
  FbxObject* GetSrcObject(int index = 0) const;
  int GetDstObjectCount() const { return static_cast<int>(mDst.size()); }
  FbxObject* GetDstObject(int index = 0) const;
  // Filtered by class (the class itself or a derived class).
  int GetSrcObjectCount(const FbxClassId& classId) const;
  FbxObject* GetSrcObject(const FbxClassId& classId, int index) const;
  int GetDstObjectCount(const FbxClassId& classId) const;
  FbxObject* GetDstObject(const FbxClassId& classId, int index) const;
  template <class T>
  int GetSrcObjectCount() const {
    return GetSrcObjectCount(T::ClassId);
  }
  template <class T>
  T* GetSrcObject(int index = 0) const {
    return static_cast<T*>(GetSrcObject(T::ClassId, index));
  }
  template <class T>
  int GetDstObjectCount() const {
    return GetDstObjectCount(T::ClassId);
  }
  template <class T>
  T* GetDstObject(int index = 0) const {
    return static_cast<T*>(GetDstObject(T::ClassId, index));
  }

  // Properties of other objects that this object is connected to (a look-at target, a curve
  // node's animated property, a material channel holding a texture).
  int GetDstPropertyCount() const { return static_cast<int>(mDstProperties.size()); }
  FbxProperty GetDstProperty(int index = 0) const;

  // Registers a new object with its manager and, for a container, with the container's scene.
  template <class T>
  static T* Adopt(T* object, FbxObject* container) {
    if (object) object->Register(container);
    return object;
  }

  // Internal: the property records, the property-connection bookkeeping.
  std::deque<FbxPropertyData>& PropertyStore() { return *mProperties; }
  std::vector<FbxPropertyData*>& DstPropertyList() { return mDstProperties; }
  FbxObject* mManagerPrev = nullptr;  // intrusive list of the manager's objects
  FbxObject* mManagerNext = nullptr;

 protected:
  FbxObject(FbxManager* manager, const char* name);
  virtual ~FbxObject();
  // Adds a property declared by the class. Used by constructors.
  FbxProperty AddStaticProperty(const FbxDataType& type, const char* name, bool animatable = false);
  // Adds an enumeration property whose values are 0 to count - 1; its limits hold that range, and
  // values read from files outside it are refused.
  FbxProperty AddStaticEnumProperty(const char* name, int count);

 private:
  friend class FbxManager;
  friend class FbxScene;
  void Register(FbxObject* container);
  void InvalidateSrcCache();
  void InvalidateDstCache();
  void AppendToSrcCache(FbxObject* object);
  const std::vector<FbxObject*>& FilteredSrc(const FbxClassId& classId) const;
  const std::vector<FbxObject*>& FilteredDst(const FbxClassId& classId) const;
  // Cuts every connection of this object (both directions, properties included).
  void CutConnections();

  struct ClassCache {
    const FbxClassInfo* info;
    std::vector<FbxObject*> objects;
  };

  FbxManager* mManager;
  FbxScene* mScene = nullptr;
  std::string mName;
  std::deque<FbxPropertyData>* mProperties;  // owned; a pointer keeps the record type out of this header
  std::vector<FbxObject*> mSrc;
  std::vector<FbxObject*> mDst;
  std::vector<FbxPropertyData*> mDstProperties;
  mutable std::vector<ClassCache> mSrcCache;
  mutable std::vector<ClassCache> mDstCache;
};

// An object whose members are its source objects (animation stacks and layers).
class FbxCollection : public FbxObject {
  FBXSDK_LAYER_OBJECT(FbxCollection)
 public:
  bool AddMember(FbxObject* member) { return ConnectSrcObject(member); }
  bool RemoveMember(FbxObject* member) { return DisconnectSrcObject(member); }
  int GetMemberCount() const { return GetSrcObjectCount(); }
  FbxObject* GetMember(int index = 0) const { return GetSrcObject(index); }
  template <class T>
  int GetMemberCount() const {
    return GetSrcObjectCount<T>();
  }
  template <class T>
  T* GetMember(int index = 0) const {
    return GetSrcObject<T>(index);
  }
  bool IsMember(const FbxObject* member) const { return IsConnectedSrcObject(member); }

 protected:
  FbxCollection(FbxManager* manager, const char* name) : FbxObject(manager, name) {}
};

// The object as a T when it is one (or derives from it), else null.
template <class T>
T* FbxCast(FbxObject* object) {
  return object && object->GetClassId().Is(T::ClassId) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* FbxCast(const FbxObject* object) {
  return object && object->GetClassId().Is(T::ClassId) ? static_cast<const T*>(object) : nullptr;
}

}  // namespace fbxsdk
