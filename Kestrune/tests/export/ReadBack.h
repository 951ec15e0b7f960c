#pragma once

// Reading a written file back for inspection: through the FBX object layer (nodes, meshes,
// deformers, materials, animation) and through the file layer (the records as written).
#include <memory>
#include <string>

#include "Kestrune/fbxfile/Document.h"

namespace fbxsdk {
class FbxManager;
class FbxScene;
class FbxNode;
}  // namespace fbxsdk

namespace exporttest {

class ReadBack {
 public:
  explicit ReadBack(const std::string& path);
  ~ReadBack();
  ReadBack(const ReadBack&) = delete;
  ReadBack& operator=(const ReadBack&) = delete;

  bool ok = false;
  std::string error;
  fbxsdk::FbxScene* scene = nullptr;
  fbxfile::Document document;

  // The first node of that name below the root, or null.
  fbxsdk::FbxNode* Node(const char* name) const;

 private:
  fbxsdk::FbxManager* mManager = nullptr;
};

// A new empty folder for one test (path ending in "/").
std::string ScratchFolder(const std::string& stem);
// The whole content of a file ("" when it cannot be read).
std::string FileBytes(const std::string& path);
// Names of the entries of a folder, sorted.
std::string FolderListing(const std::string& folder);

}  // namespace exporttest
