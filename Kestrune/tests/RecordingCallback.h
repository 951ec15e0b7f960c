#pragma once

// An FBXImporterCallback that records every call, and helpers to import test files through the
// library's exported functions only.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "Kestrune/Kestrune/Kestrune.h"

namespace kestrunetest {

// One created object. Its address is the handle given back to the library.
struct Created {
  std::string kind;  // "bone", "dummy", "mesh", "camera", "target"
  Created* parent = nullptr;
  void* fbxNode = nullptr;
  void* mesh = nullptr;
  QString name;
  Vector4 t{0, 0, 0, 0}, r{0, 0, 0, 0}, s{0, 0, 0, 0};
  int noScaleInheritance = -1;
  bool hasSkeletonBelow = false;
  bool fromOtherAttribute = false;
  float nearPlane = 0, farPlane = 0;
  Created* target = nullptr;  // of a camera
};

// A material as reported, with its strings copied.
struct Reported {
  void* handle = nullptr;
  MaterialPhongInfo info;
  bool unknownType = false;
  std::string name;
};

class RecordingCallback : public FBXImporterCallback {
 public:
  void* AddBone(void* parent, void* node, const QString& name, Vector4 t, Vector4 r, Vector4 s,
                int noScale) override;
  void AddCameraAndTargetAndHideJoint(void* parent, void* node, void*& camera, const QString& name, Vector4 t,
                                      Vector4 r, Vector4 s, float nearPlane, float farPlane, int noScale,
                                      void* targetNode, void*& target, const QString& targetName, Vector4 tt,
                                      Vector4 tr, Vector4 ts, int targetNoScale) override;
  void AddDefaultCameraTarget(void*) override { ++unexpectedCalls; }
  AnimImport* CreateAnim(const QString&) override { return nullptr; }
  int CreateLayeredAnim(const QString&, int& animation) override { return animation = 0; }
  AnimImport* AddLayerToAnim(int, const QString&) override { return nullptr; }
  void AddMaterial(void* material, const MaterialPhongInfo& info, bool unknownType) override;
  void* AddMesh(void* parent, const QString& name, void* mesh, Vector4 t, Vector4 r, Vector4 s,
                int noScale) override;
  void* AddDummy(void* parent, const QString& name, Vector4 t, Vector4 r, Vector4 s, int noScale,
                 bool hasSkeletonBelow, bool fromOtherAttribute) override;
  void UpdateProgress(float percent, const QString& status) override;
  void* GetBlendshapeController(void*) override { return nullptr; }

  // The first created object of that name, or null.
  const Created* Find(const QString& name) const;
  const Reported* FindMaterial(const std::string& name) const;
  // Names of created objects, in creation order.
  std::vector<std::string> Names() const;

  std::deque<Created> created;
  std::vector<Reported> materials;
  std::vector<float> progress;
  std::vector<QString> statuses;
  int unexpectedCalls = 0;
  // Called from UpdateProgress when set (to try calls into the library from there).
  void (*onProgress)(RecordingCallback&) = nullptr;
  // Calls in the order they came, by operation name.
  std::vector<std::string> log;
};

// The folder of the generated test files (written once per process by kestrune_testgen), ending
// in "/".
std::string GeneratedFolder();
// A fresh scratch folder, ending in "/".
std::string ScratchFolder(const std::string& stem);
// The Blender script's files, ending in "/".
std::string DataFolder();

// Runs `script` (a file of the data folder) in Blender, headless with factory settings, with
// `folder` as its argument, and returns the JSON object that it printed on a line of its own.
// Blender missing or the script failing is a test failure (an empty object is returned).
QJsonObject RunBlenderScript(const std::string& script, const std::string& folder);

// The whole file (a test failure when it cannot be read), and a file written anew.
QByteArray ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const QByteArray& bytes);
// `bytes` with one to eight bytes set to random values.
QByteArray Mutate(const QByteArray& bytes, std::mt19937& random);

// A scene table whose frame rate is `rate`; dialog calls are recorded in the two globals.
SceneInfoInterface SceneTable(unsigned int rate);
extern std::vector<std::pair<unsigned int, unsigned int>> g_dialogs;

// Imports a file and walks it; the importer stays open until DeleteImporter. Null on failure.
FBXImporter* ImportAndWalk(const std::string& path, RecordingCallback& callback);

}  // namespace kestrunetest
