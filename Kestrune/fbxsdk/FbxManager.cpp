#include "Kestrune/fbxsdk/FbxManager.h"

#include <new>
#include <set>
#include <string>

#include "Kestrune/fbxsdk/FbxIOPluginRegistry.h"
#include "Kestrune/fbxsdk/FbxIOSettings.h"
#include "Kestrune/fbxsdk/FbxObject.h"

namespace fbxsdk {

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
  if (object == static_cast<FbxObject*>(mIOSettings)) mIOSettings = nullptr;
}

const char* FbxManager::InternText(std::string_view text) {
  auto it = mTexts->texts.find(text);
  if (it == mTexts->texts.end()) it = mTexts->texts.emplace(text).first;
  return it->c_str();
}

}  // namespace fbxsdk
