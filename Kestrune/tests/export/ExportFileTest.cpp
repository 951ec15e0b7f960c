// The written file as a whole: its settings and header, text mode, embedded media, the FBX
// manager's lifetime, and writes that fail without touching what was there before.
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <QString>

#include "ExportScenes.h"
#include "Kestrune/fbxfile/Node.h"
#include "Kestrune/fbxsdk/FbxDocumentInfo.h"
#include "Kestrune/fbxsdk/FbxGlobalSettings.h"
#include "Kestrune/fbxsdk/FbxNode.h"
#include "Kestrune/fbxsdk/FbxScene.h"
#include "Kestrune/fbxsdk/FbxSurfaceMaterial.h"
#include "Kestrune/fbxsdk/FbxTexture.h"
#include "MockScene.h"
#include "ReadBack.h"

using namespace exporttest;

namespace {

TEST(ExportFile, BinaryFileCarriesTheSceneSettingsAndTheApplicationIdentity) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  scene.settings.frameRate = 30;
  scene.settings.version = "2026.3.1";
  const std::string path = ScratchFolder("settings") + "scène é.fbx";
  ASSERT_TRUE(scene.Export(path));
  EXPECT_EQ("Kaydara FBX Binary  ", FileBytes(path).substr(0, 20));

  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_EQ(7400u, file.document.Version());
  const fbxsdk::FbxGlobalSettings& settings = file.scene->GetGlobalSettings();
  EXPECT_EQ(fbxsdk::FbxTime::eCustom, settings.GetTimeMode());
  EXPECT_DOUBLE_EQ(30.0, settings.GetCustomFrameRate());
  const fbxsdk::FbxAxisSystem axes = settings.GetAxisSystem();
  EXPECT_EQ(1, axes.UpAxis());
  EXPECT_EQ(1, axes.UpSign());
  EXPECT_EQ(2, axes.FrontAxis());
  EXPECT_EQ(0, axes.CoordAxis());
  EXPECT_DOUBLE_EQ(1.0, settings.GetSystemUnit().GetScaleFactor());

  fbxsdk::FbxDocumentInfo* info = file.scene->GetDocumentInfo();
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(path, info->mTitle.Str());
  EXPECT_EQ("Pomelia", info->LastSaved_ApplicationName.Get().Str());
  EXPECT_EQ("Veltrisko", info->LastSaved_ApplicationVendor.Get().Str());
  EXPECT_EQ("2026.3.1", info->LastSaved_ApplicationVersion.Get().Str());
  EXPECT_EQ("Pomelia", info->Original_ApplicationName.Get().Str());
  EXPECT_EQ("Veltrisko", info->Original_ApplicationVendor.Get().Str());
  EXPECT_EQ("2026.3.1", info->Original_ApplicationVersion.Get().Str());
  EXPECT_TRUE(Called("GetSceneName"));
}

TEST(ExportFile, AsciiModeWritesText) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  scene.settings.ascii = true;
  const std::string path = ScratchFolder("ascii") + "text.fbx";
  ASSERT_TRUE(scene.Export(path));
  const std::string bytes = FileBytes(path);
  EXPECT_EQ(0u, bytes.find("; FBX 7.4.0 project file")) << bytes.substr(0, 80);
  EXPECT_NE(std::string::npos, bytes.find("Model::Hips"));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_NE(nullptr, file.Node("Hips"));
}

// The image is inside the file only when the scene asks for embedded media.
TEST(ExportFile, EmbeddingFollowsTheSceneSetting) {
  const std::string folder = ScratchFolder("embed");
  const std::string image = folder + "skin.png";
  const std::string marker = "PNG-BYTES-OF-THE-TEST-IMAGE";
  std::ofstream(image, std::ios::binary) << marker;
  for (const bool embed : {true, false}) {
    SCOPED_TRACE(embed);
    MockScene scene;
    BuildSmallScene(scene, image.c_str());
    scene.settings.embed = embed;
    const std::string path = folder + (embed ? "embedded.fbx" : "referenced.fbx");
    ASSERT_TRUE(scene.Export(path));
    EXPECT_EQ(embed, FileBytes(path).find(marker) != std::string::npos);
    ReadBack file(path);
    ASSERT_TRUE(file.ok) << file.error;
    ASSERT_EQ(1, file.scene->GetSrcObjectCount<fbxsdk::FbxFileTexture>());
  }
}

// A FIFO named as a texture is not opened: the export neither blocks on it nor embeds anything.
TEST(ExportFile, EmbeddingSkipsWhatIsNotARegularFile) {
  const std::string folder = ScratchFolder("fifo");
  const std::string fifo = folder + "pipe.png";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  MockScene scene;
  BuildSmallScene(scene, fifo.c_str());
  scene.settings.embed = true;
  const std::string path = folder + "scene.fbx";
  ASSERT_TRUE(scene.Export(path));
  ReadBack file(path);
  ASSERT_TRUE(file.ok) << file.error;
  EXPECT_EQ(1, file.scene->GetSrcObjectCount<fbxsdk::FbxFileTexture>());
}

TEST(ExportFile, EachExportHasItsOwnManager) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  testing::internal::CaptureStdout();
  const std::string folder = ScratchFolder("manager");
  ASSERT_TRUE(scene.Export(folder + "a.fbx"));
  ASSERT_TRUE(scene.Export(folder + "b.fbx"));
  KestruneDeinitialize();  // nothing left to release
  const std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (size_t at = out.find("Autodesk FBX SDK version"); at != std::string::npos;
       at = out.find("Autodesk FBX SDK version", at + 1))
    ++lines;
  EXPECT_EQ(2u, lines) << out;
}

// A call into the library from the progress callback (an event processed during the write) is
// refused instead of touching the manager under the running export.
class ReenteringProgress : public FBXExporterCallback {
 public:
  void UpdateProgress(float percent, const char*) override {
    percents.push_back(percent);
    nested = CreateExporter(MockScene::NodeTable(), MockScene::MeshTable(), nullptr, this);
    if (nested) nested->DestroyExporter();
  }
  std::vector<float> percents;
  FBXExporter* nested = reinterpret_cast<FBXExporter*>(1);
};

TEST(ExportFile, ProgressIsReportedAndCallsFromItAreRefused) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  ReenteringProgress progress;
  FBXExporter* exporter =
      CreateExporter(MockScene::NodeTable(), MockScene::MeshTable(), scene.Root(), &progress);
  ASSERT_NE(nullptr, exporter);
  exporter->CreateMaterials(scene.materials.data(), static_cast<unsigned int>(scene.materials.size()));
  exporter->CreateHierarchy(nullptr, 0, nullptr, 0);
  EXPECT_TRUE(exporter->FBXExport(QString::fromStdString(ScratchFolder("progress") + "p.fbx"),
                                  MockScene::SceneTable()));
  exporter->DestroyExporter();
  ASSERT_FALSE(progress.percents.empty());
  EXPECT_EQ(100.0f, progress.percents.back());
  EXPECT_EQ(nullptr, progress.nested);
}

// The skins are written after the whole walk, so that every joint node exists.
TEST(ExportFile, TablesAreAskedInTheOrderTheWriterNeeds) {
  MockScene scene;
  BuildSkinnedBeforeALaterNode(scene);
  ASSERT_TRUE(scene.Export(ScratchFolder("order") + "o.fbx"));
  int lastKey = -1;
  for (int at = FindCall("ComputeMRSKey"); at >= 0; at = FindCall("ComputeMRSKey", at + 1)) lastKey = at;
  EXPECT_LT(lastKey, FindCall("GetVertexWeightInfo"));
  EXPECT_LT(FindCall("HasVertexWeight"), FindCall("IsMeshExportedSkinned"));
  EXPECT_LT(FindCall("GetVertexWeightInfo"), FindCall("GetMeshBindPoseGTM"));
  EXPECT_LT(FindCall("GetMeshBindPoseGTM"), FindCall("GetJointBindPoseGTM"));
  EXPECT_LT(FindCall("GetFrameRate"), FindCall("GetVersion"));
}

TEST(ExportFile, EmptyPathFailsAndWritesNothing) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  EXPECT_FALSE(scene.Export(""));
}

// An older file at the target, the export failing for the given reason, and what must hold after.
void ExpectOlderFileKept(const std::string& folder, const std::string& path, const std::string& older) {
  EXPECT_EQ(older, FileBytes(path));
  EXPECT_EQ("old.fbx\n", FolderListing(folder)) << "no scratch file may remain";
}

TEST(ExportFile, FailedWritesLeaveTheOlderFileAndNoScratchFile) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  // A missing folder.
  EXPECT_FALSE(scene.Export(ScratchFolder("missing") + "no/such/folder/x.fbx"));

  const std::string folder = ScratchFolder("fsize");
  const std::string path = folder + "old.fbx";
  const std::string older(4096, 'o');
  std::ofstream(path, std::ios::binary) << older;
  // A file-size limit reached in the middle of the write, in a child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1024, 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    MockScene big;
    BuildSmallScene(big, nullptr);
    MockMesh* mesh = big.AddMesh(big.Root(), "Big");
    for (int i = 0; i < 20000; ++i) mesh->vertices.push_back(Vector4(float(i), 1.0f / float(i + 3), 2, 1));
    mesh->polygons = {{0, 1, 2}};
    mesh->Finish();
    _exit(big.Export(path) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the export must fail at the size limit";
  ExpectOlderFileKept(folder, path, older);
}

// Holds this process to the permission bits like any user: root overrides them through the
// capabilities dropped here. False when the capabilities cannot be read or changed.
bool HoldToPermissionBits() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  data[0].effective &= ~overrides;
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(ExportFile, ReadOnlyFolderFailsAndKeepsTheOlderFile) {
  MockScene scene;
  BuildSmallScene(scene, nullptr);
  const std::string folder = ScratchFolder("readonly");
  const std::string path = folder + "old.fbx";
  std::ofstream(path, std::ios::binary) << "older";
  ASSERT_EQ(0, chmod(folder.c_str(), 0500));
  // The export runs in a child process that cannot override the folder's permission bits, even
  // when the tests run as root.
  const pid_t child = fork();
  if (child == 0) {
    if (!HoldToPermissionBits()) _exit(2);
    _exit(scene.Export(path) ? 1 : 0);
  }
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  chmod(folder.c_str(), 0700);
  ASSERT_TRUE(waited);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_NE(2, WEXITSTATUS(status)) << "the child could not drop its permission overrides";
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the export into a read-only folder must fail";
  ExpectOlderFileKept(folder, path, "older");
}

}  // namespace
