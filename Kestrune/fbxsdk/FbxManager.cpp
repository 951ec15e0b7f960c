/*
 * Keeps the objects of the layer in a doubly linked list threaded through the objects' own
 * mManagerPrev and mManagerNext pointers, so adding and removing one takes constant time. A
 * manager comes from Create and ends with Destroy, which takes the whole list with it.
 * DestroyObjects is the bulk path between the two: it first cuts the links that surviving objects
 * hold, then unlinks and deletes the given ones.
 */
#include "Kestrune/fbxsdk/FbxManager.h"

#include <algorithm>
#include <new>
#include <set>
#include <string>
#include <unordered_set>

#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxObject.h"
#include "Kestrune/fbxsdk/internal/PropertyData.h"

namespace fbxsdk {

// The transparent comparator lets InternText search with a string_view without building a string
// first.
struct FbxManager::TextPool {
  std::set<std::string, std::less<>> texts;
};

FbxManager* FbxManager::Create() {
  return new (std::nothrow) FbxManager();
}

FbxManager::FbxManager()
    : mRegistry(std::make_unique<FbxIOPluginRegistry>()), mTexts(std::make_unique<TextPool>()) {}

FbxManager::~FbxManager() {
  // Objects are deleted without cutting their connections one by one: everything goes at once.
  FbxObject* o = mFirst;
  // The next pointer is read before the delete because it lives inside the object. The text pool
  // is a member, so it is freed only after this body and outlasts the objects.
  while (o) {
    FbxObject* next = o->mManagerNext;
    delete o;
    o = next;
  }
}

void FbxManager::Destroy() {
  delete this;
}

const char* FbxManager::GetVersion(bool full) {
  return full ? "Kestrune FBX layer 1.0.0 (reads FBX 7100-7700 binary and ASCII, writes FBX 7400)"
              : "Kestrune FBX layer 1.0.0";
}

void FbxManager::AddObject(FbxObject* object) {
  object->mManagerPrev = mLast;
  object->mManagerNext = nullptr;
  if (mLast)
    mLast->mManagerNext = object;
  else
    mFirst = object;
  mLast = object;
  ++mObjectCount;
}

void FbxManager::RemoveObject(FbxObject* object) {
  if (object->mManagerPrev)
    object->mManagerPrev->mManagerNext = object->mManagerNext;
  else
    mFirst = object->mManagerNext;
  if (object->mManagerNext)
    object->mManagerNext->mManagerPrev = object->mManagerPrev;
  else
    mLast = object->mManagerPrev;
  object->mManagerPrev = object->mManagerNext = nullptr;
  --mObjectCount;
  // Keeps GetIOSettings from returning a removed object.
  if (object == static_cast<FbxObject*>(mIOSettings)) mIOSettings = nullptr;
}

// Each object may appear only once in the list, since every entry is unlinked and deleted.
void FbxManager::DestroyObjects(const std::vector<FbxObject*>& objects) {
  const std::unordered_set<const FbxObject*> doomed(objects.begin(), objects.end());
  auto gone = [&doomed](const FbxObject* o) { return doomed.count(o) != 0; };
  // The objects that stay and hold links to doomed ones, each cleaned once.
  std::unordered_set<FbxObject*> touched;
  for (FbxObject* o : objects) {
    for (FbxObject* s : o->mSrc)
      if (!gone(s)) touched.insert(s);
    for (FbxObject* d : o->mDst)
      if (!gone(d)) touched.insert(d);
    for (FbxPropertyData* p : o->mDstProperties)
      if (!gone(p->owner)) touched.insert(p->owner);
    for (FbxPropertyData& p : *o->mProperties)
      for (FbxObject* s : p.sources)
        if (!gone(s)) touched.insert(s);
  }
  // One filtering pass per survivor, however many links it loses: with 1000 doomed children, a
  // parent's mSrc is compacted once, not 1000 times.
  for (FbxObject* t : touched) {
    t->mSrc.erase(std::remove_if(t->mSrc.begin(), t->mSrc.end(), gone), t->mSrc.end());
    t->mDst.erase(std::remove_if(t->mDst.begin(), t->mDst.end(), gone), t->mDst.end());
    auto& dstProperties = t->mDstProperties;
    dstProperties.erase(std::remove_if(dstProperties.begin(), dstProperties.end(),
                                       [&](const FbxPropertyData* p) { return gone(p->owner); }),
                        dstProperties.end());
    for (FbxPropertyData& p : *t->mProperties)
      p.sources.erase(std::remove_if(p.sources.begin(), p.sources.end(), gone), p.sources.end());
    // The link lists were edited directly above, so what was cached from them is dropped here.
    t->InvalidateSrcCache();
    t->InvalidateDstCache();
  }
  for (FbxObject* o : objects) RemoveObject(o);
  for (FbxObject* o : objects) delete o;
}

// Equal texts give the same pointer, and it stays valid as the pool grows because set elements do
// not move.
const char* FbxManager::InternText(std::string_view text) {
  auto it = mTexts->texts.find(text);
  if (it == mTexts->texts.end()) it = mTexts->texts.emplace(text).first;
  return it->c_str();
}

}  // namespace fbxsdk
