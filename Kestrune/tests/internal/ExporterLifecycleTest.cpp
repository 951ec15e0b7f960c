// The exporter seen from inside: its hold on the FBX manager (a manager that cannot be made gives
// no exporter, each export ends with the manager released, an importer or another exporter still
// open keeps it), and what its scene holds that a written file does not show.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

#include "Kestrune/FBX_Export/MyFBXExporter.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/Kestrune.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"

namespace {

fbxsdk::FbxManager* NoManager() {
  return nullptr;
}

const NodeInfoInterface kNoNodes{};
const MeshInfoInterface kNoMeshes{};

TEST(ExporterLifecycle, ManagerThatCannotBeMadeGivesNoExporter) {
  CFbxSdkManager::SetManagerFactory(NoManager);
  EXPECT_EQ(nullptr, CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr));
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
  CFbxSdkManager::SetManagerFactory(nullptr);
  FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, exporter);
  EXPECT_NE(nullptr, static_cast<MyFBXExporter*>(exporter)->GetScene());
  exporter->DestroyExporter();
}

TEST(ExporterLifecycle, EveryExportEndsWithTheManagerReleased) {
  for (int i = 0; i < 2; ++i) {
    FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
    ASSERT_NE(nullptr, exporter);
    EXPECT_NE(nullptr, CFbxSdkManager::GetOrNot());
    exporter->DestroyExporter();
    EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
  }
  KestruneDeinitialize();  // nothing to release: nothing happens
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
}

// The manager also holds the open importer's scene: an export in between leaves it alone.
TEST(ExporterLifecycle, AnOpenImporterKeepsTheManager) {
  FBXImporter* importer = CreateImporter(QString("/usr/share/assimp/models/FBX/box.fbx"), nullptr);
  ASSERT_NE(nullptr, importer);
  FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, exporter);
  exporter->DestroyExporter();
  ASSERT_NE(nullptr, CFbxSdkManager::GetOrNot());
  importer->EnumContents();  // the importer's scene is still whole
  DeleteImporter();
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
}

// A scene table for writing: binary, 24 frames per second, no embedding.
const SceneInfoInterface kBinaryScene = {
    [](QString& name) { name = "Scene"; },
    [] { return 24u; },
    [] { return false; },
    [] { return false; },
    [](unsigned int, unsigned int) {},
    [](char** version) {
      *version = new char[4];
      std::snprintf(*version, 4, "1.0");
    },
};

// An import that ends, or another export that ends, while an exporter is open leaves the manager
// to that exporter: it still builds and writes its file.
TEST(ExporterLifecycle, UsersEndingAroundAnOpenExporterLeaveItUsable) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  enum class Other { Importer, Exporter };
  for (const Other other : {Other::Importer, Other::Exporter}) {
    SCOPED_TRACE(other == Other::Importer ? "importer" : "exporter");
    FBXImporter* importer = nullptr;
    FBXExporter* second = nullptr;
    if (other == Other::Importer) {
      importer = CreateImporter(QString("/usr/share/assimp/models/FBX/box.fbx"), nullptr);
      ASSERT_NE(nullptr, importer);
    }
    FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
    ASSERT_NE(nullptr, exporter);
    if (other == Other::Exporter) {
      second = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
      ASSERT_NE(nullptr, second);
    }
    if (importer) {
      importer->EnumContents();
      DeleteImporter();
    } else {
      second->DestroyExporter();
    }
    ASSERT_NE(nullptr, CFbxSdkManager::GetOrNot()) << "the open exporter still uses the manager";
    EXPECT_TRUE(exporter->CreateMaterials(nullptr, 0));
    const QString path = folder.filePath(other == Other::Importer ? "after-import.fbx" : "after-export.fbx");
    EXPECT_TRUE(exporter->FBXExport(path, kBinaryScene));
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    exporter->DestroyExporter();
    EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot()) << "released with its last user";
  }
}

// The manager released under a live exporter (the application's exit): the exporter refuses its
// work instead of touching destroyed objects, and can still be destroyed
// without releasing a manager that is not its own.
TEST(ExporterLifecycle, ExporterOutlivingItsManagerRefusesItsWork) {
  FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, exporter);
  KestruneDeinitialize();
  SceneInfoInterface noScene{};
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("never-written.fbx");
  EXPECT_FALSE(exporter->CreateMaterials(nullptr, 0));
  EXPECT_FALSE(exporter->CreateHierarchy(nullptr, 0, nullptr, 0));
  EXPECT_FALSE(exporter->FBXExport(path, noScene));
  EXPECT_FALSE(QFileInfo::exists(path));
  FBXExporter* next = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, next);
  exporter->DestroyExporter();
  EXPECT_NE(nullptr, CFbxSdkManager::GetOrNot()) << "the newer exporter's manager stays";
  EXPECT_NE(nullptr, static_cast<MyFBXExporter*>(next)->GetScene());
  next->DestroyExporter();
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
}

// A scene of one camera with one field-of-view key: the focal-length property the file cannot
// show (animatable, limited to 0 to 1000) is checked on the exporter's own scene.
void* g_camera = reinterpret_cast<void*>(0x2);
const NodeInfoInterface kCameraScene = {
    [](void* h) -> const char* { return h == g_camera ? "Cam" : "Scene"; },
    [](void*) {},
    [](Vector4& v) { v = Vector4(0, 0, 0, 1); },
    [](Vector4& v) { v = Vector4(0, 0, 0, 0); },
    [](Vector4& v) { v = Vector4(1, 1, 1, 0); },
    [] {},
    [](void*) -> void* { return nullptr; },
    [](void* h) -> unsigned int { return h == g_camera ? 0 : 1; },
    [](void*, unsigned int) -> void* { return g_camera; },
    [](void* h) { return h == g_camera ? 3 : 0; },
    [](void*) { return 0; },
    [](void*) { return 1.0f; },
    [](void*) { return 100.0f; },
};
const AnimationInfoInterface kOneFovKey = {
    [](void*) { return false; },
    [](void*) { return 1; },
    [](void*, int) -> void* { return nullptr; },
    [](void*, void*) -> const char* { return "Base"; },
    [](void*, void*) { return 100.0f; },
    [](void*, void*) { return false; },
    [](void*, void*) { return false; },
    [](void*, unsigned int, float*) {},
    [](void*, void*, unsigned int) -> unsigned int { return 0; },
    [](void*, void*, unsigned int, unsigned int, float&, float*, unsigned int*, float*, float*) {},
    [](void*, void*, unsigned int) -> unsigned int { return 0; },
    [](void*, void*, unsigned int, unsigned int, float&, float*) {},
    [](void*, void*, unsigned int) -> unsigned int { return 0; },
    [](void*, void*, unsigned int, unsigned int, float&, float*, unsigned int*, float*, float*) {},
    [](void*, void*, unsigned int) -> unsigned int { return 1; },
    [](void*, void*, unsigned int, unsigned int, float& time, float& fov, unsigned int& code, float& out,
       float& in) {
      time = 0.5f;
      fov = 45.0f;
      code = 0;
      out = in = 0.0f;
    },
    [](void*) -> unsigned int { return 1; },
    [](void*, unsigned int) -> void* { return g_camera; },
    [](void*, unsigned int) -> void* { return nullptr; },
};

TEST(ExporterLifecycle, AnimatedFocalLengthIsLimited) {
  FBXExporter* exporter = CreateExporter(kCameraScene, kNoMeshes, reinterpret_cast<void*>(0x1), nullptr);
  ASSERT_NE(nullptr, exporter);
  EXPECT_TRUE(exporter->CreateHierarchy(nullptr, 0, nullptr, 0));
  EXPECT_TRUE(exporter->CreateAnim(QString("Take"), nullptr, kOneFovKey));
  fbxsdk::FbxNode* node = static_cast<MyFBXExporter*>(exporter)->GetScene()->GetRootNode()->FindChild("Cam");
  ASSERT_NE(nullptr, node);
  fbxsdk::FbxCamera* camera = node->GetCamera();
  ASSERT_NE(nullptr, camera);
  EXPECT_TRUE(camera->FocalLength.GetFlag(fbxsdk::FbxPropertyFlags::eAnimatable));
  ASSERT_TRUE(camera->FocalLength.HasMinLimit() && camera->FocalLength.HasMaxLimit());
  EXPECT_EQ(0.0, camera->FocalLength.GetMinLimit());
  EXPECT_EQ(1000.0, camera->FocalLength.GetMaxLimit());
  EXPECT_TRUE(camera->FocalLength.IsAnimated());
  EXPECT_EQ(fbxsdk::FbxCamera::eFocalLength, camera->GetApertureMode());
  EXPECT_EQ(nullptr, node->GetTarget()) << "a camera without a target is not linked";
  exporter->DestroyExporter();
}

}  // namespace
