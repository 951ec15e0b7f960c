// The library's internal functions: frame-rate rounding, field-of-view conversion, texture search
// places, and the manager's life (including a manager that cannot be made).
#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <limits>

#include "Kestrune/FBX_Import/CameraFieldOfView.h"
#include "Kestrune/FBX_Import/FrameRate.h"
#include "Kestrune/FBX_Import/TextureSearch.h"
#include "Kestrune/Kestrune/CFbxSdkManager.h"
#include "Kestrune/Kestrune/Kestrune.h"
#include "Kestrune/fbxsdk/FbxCamera.h"
#include "Kestrune/fbxsdk/FbxManager.h"

namespace {

const char* kBox = "/usr/share/assimp/models/FBX/box.fbx";

// Halves round up, so 0.5 gives 1 and 0.4 gives 0. Rates that have no unsigned 32-bit value
// (negative, NaN, infinite or as large as 1e12) give 0 and must not reach a plain cast, whose
// result would be undefined.
TEST(FrameRate, RoundsToTheNearestWholeRate) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double rate;
    unsigned int expected;
  } cases[] = {{29.97, 30}, {23.976, 24}, {24.0, 24}, {59.94, 60}, {119.88, 120}, {0.5, 1},
               {0.4, 0},    {0.0, 0},     {-30.0, 0}, {nan, 0},    {inf, 0},      {1e12, 0}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, RoundFrameRate(c.rate)) << c.rate;
}

// Angles worked out with the film sizes in inches and focal lengths in millimetres:
// focal = 25.4 * side / (2 tan(angle / 2)), angle = 2 atan(25.4 * side / (2 focal)).
TEST(FieldOfView, EachApertureModeGivesTheVerticalAngle) {
  fbxsdk::FbxManager* manager = fbxsdk::FbxManager::Create();
  fbxsdk::FbxCamera* camera = fbxsdk::FbxCamera::Create(manager, "camera");
  // With a film of 1 by 0.5 inches, half the width is 12.7 mm and half the height 6.35 mm, the two
  // numbers used in the formulas below.
  camera->SetApertureWidth(1.0);
  camera->SetApertureHeight(0.5);
  const double pi = 3.14159265358979323846;
  // The horizontal angle is first turned into a focal length, 12.7 / tan(25°) = 27.235 mm, and the
  // half height seen at that distance then gives the vertical angle, 26.249 degrees.
  const double horizontalFocal = 12.7 / std::tan(25.0 * pi / 180.0);  // 50 degrees over 1 inch
  const double fromHorizontal = 2.0 * std::atan(6.35 / horizontalFocal) * 180.0 / pi;
  const double fromFocal = 2.0 * std::atan(6.35 / 35.0) * 180.0 / pi;
  const struct {
    int mode;
    float value;
    // Modes 0 and 2 hand the angle back unchanged, mode 1 converts from horizontal to vertical,
    // and mode 3 takes its value as a focal length in millimetres.
    double expected;
  } cases[] = {{0, 30.0f, 30.0}, {1, 50.0f, fromHorizontal}, {2, 40.0f, 40.0}, {3, 35.0f, fromFocal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    camera->ApertureMode.SetNumber(0, c.mode);
    EXPECT_NEAR(c.expected, ConvertToPomeliaFOV(camera, c.value), 1e-3);
    // The conversion must leave the camera's aperture mode as it found it.
    EXPECT_EQ(c.mode, camera->ApertureMode.GetNumber(0));
  }
  // Fixed numbers check the test's own formulas, so an error in them cannot go unnoticed.
  EXPECT_NEAR(26.249, fromHorizontal, 1e-3);
  EXPECT_NEAR(20.566, fromFocal, 1e-3);
  manager->Destroy();
}

// The stored path comes first as it stands, then the relative path resolved against the folder
// ("/f/g" with "..\\maps\\wood.tga" gives "/f/maps/wood.tga"), then the stored path's file name in
// the folder. Backslashes count as separators. An empty relative path leaves the second place
// empty, and an empty stored path leaves all three empty.
TEST(TextureSearch, CandidatePlacesInOrder) {
  const struct {
    const char *stored, *relative, *folder;
    const char* expected[3];
  } cases[] = {
      {"/a/b/skin.png", "tex/skin.png", "/f", {"/a/b/skin.png", "/f/tex/skin.png", "/f/skin.png"}},
      {"C:\\maps\\wood.tga",
       "..\\maps\\wood.tga",
       "/f/g",
       {"C:\\maps\\wood.tga", "/f/maps/wood.tga", "/f/g/wood.tga"}},
      {"/a/skin.png", "", "", {"/a/skin.png", "", "skin.png"}},
      {"", "", "/f", {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const TextureCandidates candidates = TextureSearchPaths(c.stored, c.relative, c.folder);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.expected[i], candidates.paths[i]) << i;
  }
}

TEST(TextureSearch, OnlyRegularImageFilesAreUsable) {
  const struct {
    const char* path;
    bool exists;
  } refused[] = {
      {"/dev/zero", true}, {"/tmp", true}, {"/etc/passwd", true}, {"/nonexistent/x.png", false}, {"", false}};
  for (const auto& c : refused) {
    // The flag starts at the wrong answer, so a call that does not write it fails the test. It is
    // reported apart from the result: "/tmp" exists but is refused.
    bool exists = !c.exists;
    EXPECT_FALSE(IsUsableImageFile(c.path, exists)) << c.path;
    EXPECT_EQ(c.exists, exists) << c.path;
  }
}

fbxsdk::FbxManager* NoManager() {
  return nullptr;
}

TEST(SdkManager, ManagerThatCannotBeMadeFailsTheImportWithoutEndingTheProcess) {
  CFbxSdkManager::SetManagerFactory(NoManager);
  SceneInfoInterface table{};
  EXPECT_EQ(nullptr, CreateImporter(kBox, nullptr));
  EXPECT_TRUE(FBXCheckFrameRate(kBox, table, nullptr));
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
  // The factory outlasts this test, so it is reset with null, which brings back the normal way of
  // making a manager; otherwise later tests in the process would fail.
  CFbxSdkManager::SetManagerFactory(nullptr);
  // With a manager again, the same file imports.
  FBXImporter* importer = CreateImporter(kBox, nullptr);
  ASSERT_NE(nullptr, importer);
  importer->EnumContents();
  EXPECT_NE(nullptr, CFbxSdkManager::GetOrNot());
  DeleteImporter();
}

TEST(SdkManager, LivesAsLongAsOneImporter) {
  KestruneDeinitialize();  // without a manager: nothing happens
  ASSERT_NE(nullptr, CreateImporter(kBox, nullptr));
  fbxsdk::FbxManager* first = CFbxSdkManager::GetOrNot()->GetManager();
  EXPECT_NE(nullptr, first);
  DeleteImporter();
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
  ASSERT_NE(nullptr, CreateImporter(kBox, nullptr));
  EXPECT_NE(nullptr, CFbxSdkManager::GetOrNot());
  // Deinitializing releases the manager even while an importer is open; DeleteImporter must still
  // cope afterwards with that manager gone.
  KestruneDeinitialize();
  EXPECT_EQ(nullptr, CFbxSdkManager::GetOrNot());
  DeleteImporter();
}

TEST(SdkManager, PropertyTablesHoldTheirRowsInOrder) {
  // The sizes are asserted first because the row indexes below rely on them. Colour rows precede
  // factor rows in both tables: 8 then 7 for Lambert, 2 then 3 for Phong.
  ASSERT_EQ(15, CFbxSdkManager::GetPropertyMatchLambertSize());
  ASSERT_EQ(5, CFbxSdkManager::GetPropertyMatchPhongSize());
  const MaterialPropertyRow* lambert = CFbxSdkManager::GetPropertyMatchLambert();
  const MaterialPropertyRow* phong = CFbxSdkManager::GetPropertyMatchPhong();
  EXPECT_EQ(offsetof(MaterialPhongInfo, ambient), lambert[0].offset);
  EXPECT_EQ(offsetof(MaterialPhongInfo, vectorDisplacementColor), lambert[7].offset);
  EXPECT_EQ(offsetof(MaterialPhongInfo, ambientFactor), lambert[8].offset);
  EXPECT_EQ(offsetof(MaterialPhongInfo, vectorDisplacementFactor), lambert[14].offset);
  EXPECT_EQ(offsetof(MaterialPhongInfo, specular), phong[0].offset);
  EXPECT_EQ(offsetof(MaterialPhongInfo, reflectionFactor), phong[4].offset);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(i < 8, lambert[i].color) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(i < 2, phong[i].color) << i;
}

}  // namespace
