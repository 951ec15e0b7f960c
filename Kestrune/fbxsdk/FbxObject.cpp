/*
 * Keeps the object graph: creation, properties and ordered links between objects. A link is stored
 * twice, in the upper object's mSrc and the lower object's mDst; a link to a property is likewise
 * in the record's sources and the object's mDstProperties, so a change to one side must be made to
 * the other. Creation constructs an object, then passes it through Adopt to Register, which enters
 * it in the manager and, where there is one, the scene. Lookups by class read caches that are
 * filled on first use and extended or cleared as links change.
 */
#include "Kestrune/fbxsdk/FbxObject.h"

#include <strings.h>
#include <algorithm>
#include <cstring>

#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"

namespace fbxsdk {

const FbxClassInfo FbxObject::sClassInfo{"FbxObject", nullptr};
const FbxClassId FbxObject::ClassId(&FbxObject::sClassInfo);

FbxObject* FbxObject::Create(FbxManager* manager, const char* name) {
  return Adopt(manager ? new FbxObject(manager, name) : nullptr, nullptr);
}

FbxObject* FbxObject::Create(FbxObject* container, const char* name) {
  return Adopt(container ? new FbxObject(container->GetFbxManager(), name) : nullptr, container);
}

FBXSDK_LAYER_OBJECT_IMPLEMENT(FbxCollection, FbxObject)

namespace {

// Removes the first match and keeps the order of the rest. One removal is enough for the link
// lists because the connect methods refuse duplicates.
template <class T>
bool EraseOne(std::vector<T*>& list, const T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace

FbxObject::FbxObject(FbxManager* manager, const char* name)
    : mManager(manager), mName(name ? name : ""), mProperties(new std::deque<FbxPropertyData>()) {}

FbxObject::~FbxObject() {
  delete mProperties;
}

int FbxObject::GetPropertyCount() const {
  return static_cast<int>(mProperties->size());
}

void FbxObject::Register(FbxObject* container) {
  mManager->AddObject(this);
  if (!container) return;
  // The scene is the container's own, or the container itself when that is an FbxScene without
  // one. The new object is linked to the scene, not to the container: one created in a node still
  // has to be connected to that node.
  FbxScene* scene = container->GetScene();
  if (!scene && container->GetClassId().Is(FbxScene::ClassId)) scene = static_cast<FbxScene*>(container);
  if (scene && scene != this) {
    mScene = scene;
    scene->ConnectSrcObject(this);
  }
}

void FbxObject::Destroy(bool recursive) {
  if (recursive) {
    // Iterates a copy, since destroying a source runs its CutConnections, which erases it from
    // this mSrc.
    const std::vector<FbxObject*> sources = mSrc;
    for (FbxObject* s : sources) {
      // Only objects that hang below nothing else (scenes aside) go with this one.
      int owners = 0;
      for (FbxObject* d : s->mDst)
        if (!d->GetClassId().Is(FbxScene::ClassId)) ++owners;
      // Unless this object is a scene it is among the owners counted, so 1 means that nothing else
      // holds the source. A mesh shared by two nodes counts 2 and stays.
      if (owners <= 1 && s != this) s->Destroy(true);
    }
  }
  // The neighbours must drop their pointers while this object still exists; after the delete their
  // lists would point to freed memory.
  CutConnections();
  mManager->RemoveObject(this);
  delete this;
}

FbxString FbxObject::GetNameOnly() const {
  // Cuts at the first "::", so "Model::Cube" gives "Cube" and "A::B::C" gives "B::C".
  const size_t at = mName.find("::");
  return at == std::string::npos ? FbxString(mName) : FbxString(mName.substr(at + 2));
}

FbxProperty FbxObject::FindProperty(const char* name, bool caseSensitive) const {
  if (!name) return FbxProperty();
  for (const FbxPropertyData& p : *mProperties) {
    if (caseSensitive ? p.name == name : strcasecmp(p.name.c_str(), name) == 0)
      return FbxProperty(const_cast<FbxPropertyData*>(&p));
  }
  return FbxProperty();
}

FbxProperty FbxObject::GetPropertyAt(int index) const {
  if (index < 0 || index >= static_cast<int>(mProperties->size())) return FbxProperty();
  return FbxProperty(const_cast<FbxPropertyData*>(&(*mProperties)[index]));
}

FbxProperty FbxObject::AddStaticProperty(const FbxDataType& type, const char* name, bool animatable) {
  // A deque does not move its elements when it grows at the end, so record pointers held by
  // earlier FbxProperty handles and in mDstProperties lists stay valid.
  FbxPropertyData& p = mProperties->emplace_back();
  p.name = name;
  p.type = type;
  p.owner = this;
  p.flags = FbxPropertyFlags::eStatic | (animatable ? FbxPropertyFlags::eAnimatable : 0);
  return FbxProperty(&p);
}

FbxProperty FbxObject::AddStaticEnumProperty(const char* name, int count) {
  FbxProperty p = AddStaticProperty(FbxEnumDT, name);
  p.SetMinLimit(0.0);
  // A count of 3 gives the limits 0 and 2.
  p.SetMaxLimit(count - 1);
  return p;
}

bool FbxObject::ConnectSrcObject(FbxObject* object) {
  if (!object || object == this || IsConnectedSrcObject(object)) return false;
  mSrc.push_back(object);
  object->mDst.push_back(this);
  AppendToSrcCache(object);
  object->InvalidateDstCache();
  return true;
}

bool FbxObject::DisconnectSrcObject(FbxObject* object) {
  if (!object || !EraseOne(mSrc, object)) return false;
  EraseOne(object->mDst, static_cast<const FbxObject*>(this));
  InvalidateSrcCache();
  object->InvalidateDstCache();
  return true;
}

bool FbxObject::IsConnectedSrcObject(const FbxObject* object) const {
  // The shorter side is searched: a scene has many sources, an object few destinations.
  if (!object) return false;
  if (object->mDst.size() < mSrc.size())
    return std::find(object->mDst.begin(), object->mDst.end(), this) != object->mDst.end();
  return std::find(mSrc.begin(), mSrc.end(), object) != mSrc.end();
}

void FbxObject::DisconnectAllSrcObject() {
  const std::vector<FbxObject*> sources = mSrc;
  for (FbxObject* s : sources) DisconnectSrcObject(s);
}

void FbxObject::DisconnectAllDstObject() {
  // DisconnectSrcObject erases from this mDst, so the loop needs its own copy.
  const std::vector<FbxObject*> destinations = mDst;
  for (FbxObject* d : destinations) d->DisconnectSrcObject(this);
}

FbxObject* FbxObject::GetSrcObject(int index) const {
  return index >= 0 && index < static_cast<int>(mSrc.size()) ? mSrc[index] : nullptr;
}

FbxObject* FbxObject::GetDstObject(int index) const {
  return index >= 0 && index < static_cast<int>(mDst.size()) ? mDst[index] : nullptr;
}

// Returns the cached list for the class and builds it on the first request; an empty result is
// cached too. The reference points into mSrcCache, which a query for another class can reallocate
// and a disconnect clears, so it must be used before either.
const std::vector<FbxObject*>& FbxObject::FilteredSrc(const FbxClassId& classId) const {
  for (const ClassCache& c : mSrcCache)
    if (c.info == classId.Info()) return c.objects;
  ClassCache& c = mSrcCache.emplace_back();
  c.info = classId.Info();
  for (FbxObject* o : mSrc)
    if (o->GetClassId().Is(classId)) c.objects.push_back(o);
  return c.objects;
}

const std::vector<FbxObject*>& FbxObject::FilteredDst(const FbxClassId& classId) const {
  for (const ClassCache& c : mDstCache)
    if (c.info == classId.Info()) return c.objects;
  ClassCache& c = mDstCache.emplace_back();
  c.info = classId.Info();
  for (FbxObject* o : mDst)
    if (o->GetClassId().Is(classId)) c.objects.push_back(o);
  return c.objects;
}

int FbxObject::GetSrcObjectCount(const FbxClassId& classId) const {
  return static_cast<int>(FilteredSrc(classId).size());
}

FbxObject* FbxObject::GetSrcObject(const FbxClassId& classId, int index) const {
  const std::vector<FbxObject*>& list = FilteredSrc(classId);
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

int FbxObject::GetDstObjectCount(const FbxClassId& classId) const {
  return static_cast<int>(FilteredDst(classId).size());
}

FbxObject* FbxObject::GetDstObject(const FbxClassId& classId, int index) const {
  const std::vector<FbxObject*>& list = FilteredDst(classId);
  return index >= 0 && index < static_cast<int>(list.size()) ? list[index] : nullptr;
}

FbxProperty FbxObject::GetDstProperty(int index) const {
  if (index < 0 || index >= static_cast<int>(mDstProperties.size())) return FbxProperty();
  return FbxProperty(mDstProperties[index]);
}

void FbxObject::InvalidateSrcCache() {
  mSrcCache.clear();
}
void FbxObject::InvalidateDstCache() {
  mDstCache.clear();
}

void FbxObject::AppendToSrcCache(FbxObject* object) {
  // Appending keeps every filtered list in connection order, so the caches survive additions.
  const FbxClassId id = object->GetClassId();
  // One object can enter several lists: that of its own class and those of base classes queried
  // earlier.
  for (ClassCache& c : mSrcCache)
    if (id.Is(FbxClassId(c.info))) c.objects.push_back(object);
}

// Edits the neighbours' lists directly, because DisconnectSrcObject would erase from the very
// lists being iterated. This object's own lists are cleared after the loops for the same reason.
void FbxObject::CutConnections() {
  for (FbxObject* s : mSrc) {
    EraseOne(s->mDst, static_cast<const FbxObject*>(this));
    s->InvalidateDstCache();
  }
  for (FbxObject* d : mDst) {
    EraseOne(d->mSrc, static_cast<const FbxObject*>(this));
    d->InvalidateSrcCache();
  }
  for (FbxPropertyData* p : mDstProperties) EraseOne(p->sources, static_cast<const FbxObject*>(this));
  for (FbxPropertyData& p : *mProperties) {
    // Objects connected to these properties hold pointers to the records, which the destructor
    // frees.
    for (FbxObject* o : p.sources) EraseOne(o->mDstProperties, static_cast<const FbxPropertyData*>(&p));
    p.sources.clear();
  }
  mSrc.clear();
  mDst.clear();
  mDstProperties.clear();
  InvalidateSrcCache();
  InvalidateDstCache();
}

}  // namespace fbxsdk
