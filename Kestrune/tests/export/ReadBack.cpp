/*
 * Reads an exported file twice, first into raw records and then through the importer into a scene,
 * so a test can check either form. The manager made in the constructor owns the scene, so pointers
 * from Node last only as long as the ReadBack.
 */
#include "ReadBack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Kestrune/fbxfile/FbxFile.h"
#include "Kestrune/fbxsdk/FbxImporter.h"
#include "Kestrune/fbxsdk/FbxManager.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "tests/support/TestHome.h"

namespace exporttest {

ReadBack::ReadBack(const std::string& path) {
  const fbxfile::ReadStatus raw = fbxfile::ReadFbxFile(path, document);
  // A file the record reader rejects never reaches the importer; mManager and scene stay null,
  // which Node and the destructor check for.
  if (!raw) {
    error = raw.message;
    return;
  }
  mManager = fbxsdk::FbxManager::Create();
  fbxsdk::FbxImporter* importer = fbxsdk::FbxImporter::Create(mManager, "");
  scene = fbxsdk::FbxScene::Create(mManager, "read back");
  // When Initialize fails, Import is skipped, but scene is already non-null, so ok alone tells
  // success.
  ok = importer->Initialize(path.c_str(), -1, nullptr) && importer->Import(scene);
  if (!ok) error = importer->GetStatus().GetErrorString();
}

ReadBack::~ReadBack() {
  if (mManager) mManager->Destroy();
}

fbxsdk::FbxNode* ReadBack::Node(const char* name) const {
  return scene ? scene->GetRootNode()->FindChild(name, true) : nullptr;
}

std::string ScratchFolder(const std::string& stem) {
  return pomtest::MakeTempFolder(QString::fromStdString(stem)).toStdString();
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : std::string();
}

std::string FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string());
  // Directory iteration order is unspecified; sorting makes listings comparable.
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "\n";
  return out;
}

}  // namespace exporttest
