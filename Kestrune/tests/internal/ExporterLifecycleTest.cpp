// The exporter's hold on the FBX manager: a manager that cannot be made gives no exporter, each
// export ends with the manager released, and an importer still open keeps it.
#include <gtest/gtest.h>

#include <QString>

#include "Kestrune/FBX_Export/MyFBXExporter.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/Kestrune.h"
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

// The manager released under a live exporter (the application's exit, an importer's end): the
// exporter refuses its work instead of touching destroyed objects, and can still be destroyed
// without releasing a manager that is not its own.
TEST(ExporterLifecycle, ExporterOutlivingItsManagerRefusesItsWork) {
  FBXExporter* exporter = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, exporter);
  KestruneDeinitialize();
  SceneInfoInterface noScene{};
  EXPECT_FALSE(exporter->CreateMaterials(nullptr, 0));
  EXPECT_FALSE(exporter->CreateHierarchy(nullptr, 0, nullptr, 0));
  EXPECT_FALSE(exporter->FBXExport(QString("/tmp/never-written.fbx"), noScene));
  FBXExporter* next = CreateExporter(kNoNodes, kNoMeshes, nullptr, nullptr);
  ASSERT_NE(nullptr, next);
  exporter->DestroyExporter();
  EXPECT_NE(nullptr, CFbxSdkManager::GetOrNot()) << "the newer exporter's manager stays";
  EXPECT_NE(nullptr, static_cast<MyFBXExporter*>(next)->GetScene());
  next->DestroyExporter();
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
}

}  // namespace
