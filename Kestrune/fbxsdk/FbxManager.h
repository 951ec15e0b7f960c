#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fbxsdk {

class FbxObject;
class FbxIOSettings;
class FbxIOPluginRegistry;

// Owner of every object of the layer. Made with Create and ended with Destroy, which deletes
// every object still alive.
class FbxManager {
 public:
  // A new manager; never null in practice (null only if memory runs out).
  static FbxManager* Create();
  // Deletes every remaining object and the manager.
  void Destroy();

  // The layer's version text: "Kestrune FBX layer 1.0.0", with the supported file versions when
  // `full` is set.
  static const char* GetVersion(bool full = true);

  void SetIOSettings(FbxIOSettings* settings) { mIOSettings = settings; }
  FbxIOSettings* GetIOSettings() const { return mIOSettings; }
  FbxIOPluginRegistry* GetIOPluginRegistry() const { return mRegistry.get(); }

  // Number of live objects.
  int GetObjectCount() const { return mObjectCount; }

  // Deletes many objects at once, cutting their links to the objects that stay; linear in the
  // number of links, whatever the number of objects.
  void DestroyObjects(const std::vector<FbxObject*>& objects);

  // Internal: the object list, and a pool of texts that live as long as the manager (type names
  // of properties read from files).
  void AddObject(FbxObject* object);
  void RemoveObject(FbxObject* object);
  FbxObject* FirstObject() const { return mFirst; }
  const char* InternText(std::string_view text);

 private:
  FbxManager();
  ~FbxManager();
  struct TextPool;

  FbxObject* mFirst = nullptr;
  FbxObject* mLast = nullptr;
  int mObjectCount = 0;
  FbxIOSettings* mIOSettings = nullptr;
  std::unique_ptr<FbxIOPluginRegistry> mRegistry;
  std::unique_ptr<TextPool> mTexts;
};

}  // namespace fbxsdk
