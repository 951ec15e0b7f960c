// The scene and node tables the FBX library reads, and the import's frame-rate check that uses the
// scene table.
#include "exchange/ExchangeTables.h"

#include "Kestrune/Kestrune/Kestrune.h"
#include "app/actions/ParamList.h"
#include "app/services/LogProgressManager.h"
#include "blendshapes/BlendshapeController.h"
#include "cameras/CameraTarget.h"
#include "exchange/FBXImportCallback.h"
#include "exchange/tests/FBXImportFixture.h"
#include "exchange/tests/FakeFbxLibrary.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/VersionNumber.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The w of 1 is plain filler: kZero serves as both a zero translation and a zero rotation, and
// kOne as a unit scale.
const Vector4 kZero(0, 0, 0, 1), kOne(1, 1, 1, 1);

TEST(SceneInfoTest, VersionsAreTheFourLeadingFieldsWithTheirSigns) {
  EXPECT_EQ(SceneInfo::VersionText(VersionNumber{19, 3, 3, 9, 7}), QStringLiteral("19.3.3.9"));
  EXPECT_EQ(SceneInfo::VersionText(VersionNumber{-1, 3, 2, 0, 0}), QStringLiteral("-1.3.2.0"));
  EXPECT_EQ(SceneInfo::VersionText(VersionNumber{20, -4, 0, -12, 0}), QStringLiteral("20.-4.0.-12"));
}

// The tables keep their state in statics (export flags, scene, current key, callback instance),
// which would carry over from one test to the next. SetUp therefore starts from cleared flags and
// scene, and TearDown clears all four before the base fixture's own clean-up.
class ExchangeTablesTest : public FBXImportFixture {
 protected:
  void SetUp() override {
    FBXImportFixture::SetUp();
    NodeExportInfo::_exportFlags = 0;
    SceneInfo::_scene = nullptr;
  }
  void TearDown() override {
    NodeExportInfo::_exportFlags = 0;
    NodeExportInfo::DeleteCurrentMRSKey();
    SceneInfo::_scene = nullptr;
    CFBXImportCallback::EraseCallBackInstance();
    FBXImportFixture::TearDown();
  }
  // Runs the frame-rate check as a command on the fixture's scene, then flushes the log so that
  // Posted can look for its messages.
  void Check(const QString& path) {
    Run(CActionCheckFBXFrameRate::ActionInfo,
        CParamList(3, new CParameterDirect<CScene*>(_scene), new CParameterDirect<QString>(path),
                   new CParameterDirect<int>(0)));
    CLogProgressManager::Get()->Flush();
  }
  // Matches a part of any message in the list and removes nothing, so a test that expects a
  // message to be absent has to ask before a later step posts it.
  static bool Posted(const QString& part) {
    for (const QString& line : CLogProgressManager::Get()->GetMessages())
      if (line.contains(part)) return true;
    return false;
  }
};

TEST_F(ExchangeTablesTest, NodeKindsFollowTheirClassFlagsAndTheExportFlags) {
  CFBXImportCallback callback(_scene, QStringLiteral("/a/Hero.fbx"), fakefbx::Queries());
  // The test uses only the addresses of these ints, one for each node it adds, and never their
  // values.
  int handles[4] = {};
  void* camera = nullptr;
  void* target = nullptr;
  callback.AddCameraAndTargetAndHideJoint(nullptr, &handles[0], camera, QStringLiteral("Shot"), kZero, kZero,
                                          kOne, 1.f, 100.f, 0, &handles[1], target, QStringLiteral("Aim"),
                                          Vector4(0, 0, -100, 1), kZero, kOne, 0);
  ASSERT_NE(target, nullptr);
  auto* hips = static_cast<CJoint*>(
      callback.AddBone(nullptr, &handles[2], QStringLiteral("Hips"), kZero, kZero, kOne, 1));
  CCharacter* hero = CCharacter::FindCharacter(hips);
  CMesh* mesh = Make<CMesh>(QStringLiteral("Body"), hero);
  CObject3D* plain = Make<CObject3D>(QStringLiteral("Null"), hero);
  CDummy3DUnknownType* unknown = Make<CDummy3DUnknownType>(QStringLiteral("Light"), hero);
  CBlendshapeController* derived = Make<CBlendshapeController>(QStringLiteral("Smile"), hero);
  CDummy* folder = Make<CDummy>(QStringLiteral("Folder"), hero);
  CJoint* hidden = Make<CJoint>(QStringLiteral("Aux"), hero);
  // The flag is added to the flags the joint already has, so the auxiliary bit alone accounts for
  // a kind of 0 where Hips gets 2. The mesh below does the same against Body's 1.
  SetMemberValue(hidden, CObject3D::__Flags, hidden->GetFlags() | NodeExportInfo::AuxiliaryFlag);
  CMesh* hiddenMesh = Make<CMesh>(QStringLiteral("AuxMesh"), hero);
  SetMemberValue(hiddenMesh, CObject3D::__Flags, hiddenMesh->GetFlags() | NodeExportInfo::AuxiliaryFlag);

  // Expected kinds, first with no export flags, then with NoCameraTargetsFlag. Only the camera
  // target changes, from 2, the kind of a joint, to 0; a kind of 0 is also expected for the
  // folder, the scene, the blendshape controller and both auxiliary nodes.
  const struct {
    void* node;
    int withTargets, withoutTargets;
  } cases[] = {{mesh, 1, 1},   {hips, 2, 2},   {camera, 3, 3},  {target, 2, 0},
               {hero, 4, 4},   {plain, 4, 4},  {unknown, 4, 4}, {derived, 0, 0},
               {folder, 0, 0}, {_scene, 0, 0}, {hidden, 0, 0},  {hiddenMesh, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<CDataObject*>(c.node)->GetName().GetName().toStdString());
    NodeExportInfo::_exportFlags = 0;
    EXPECT_EQ(NodeI.GetType(c.node), c.withTargets);
    NodeExportInfo::_exportFlags = NodeExportInfo::NoCameraTargetsFlag;
    EXPECT_EQ(NodeI.GetType(c.node), c.withoutTargets);
  }
  // The loop leaves NoCameraTargetsFlag set, so these reads run under it. The count is compared
  // with the object's own child count, so it is not reduced by children whose kind is 0.
  EXPECT_EQ(NodeI.GetChildrenCount(hero), hero->GetChildCount());
  EXPECT_EQ(NodeI.GetChild(hero, 0), hero->GetChildAt(0));
  EXPECT_EQ(NodeI.GetParent(mesh), hero);
  EXPECT_STREQ(NodeI.GetName(mesh), "Body");
  EXPECT_FLOAT_EQ(NodeI.GetNearPlane(camera), 1.f);
  EXPECT_FLOAT_EQ(NodeI.GetFarPlane(camera), 100.f);
}

TEST_F(ExchangeTablesTest, ExportKeysTurnCamerasOnlyWithoutTheirTargetsAndLeaveW) {
  CFBXImportCallback callback(_scene, QStringLiteral("/a/Hero.fbx"), fakefbx::Queries());
  int handles[2] = {};
  void* camera = nullptr;
  void* target = nullptr;
  callback.AddCameraAndTargetAndHideJoint(nullptr, &handles[0], camera, QStringLiteral("Shot"), kZero, kZero,
                                          kOne, 1.f, 100.f, 0, nullptr, target, QString(), kZero, kZero,
                                          kZero, 0);
  auto* joint = static_cast<CJoint*>(callback.AddBone(nullptr, &handles[1], QStringLiteral("Hips"),
                                                      Vector4(1, 2, 3, 1), Vector4(0, 0, 30, 1), kOne, 1));
  auto* shot = static_cast<CCameraAnimated*>(camera);
  for (uint32_t flags : {0u, uint32_t(NodeExportInfo::NoCameraTargetsFlag)}) {
    NodeExportInfo::_exportFlags = flags;
    NodeI.ComputeMRSKey(joint);
    // The nines must be overwritten by the key's values, while the different w values 42, 43 and
    // 44 must survive, which shows that the getters write x, y and z only.
    Vector4 t(9, 9, 9, 42), r(9, 9, 9, 43), s(9, 9, 9, 44);
    NodeI.GetTranslation(t);
    NodeI.GetRotation(r);
    NodeI.GetScale(s);
    // The getters take no node: they read the key that ComputeMRSKey left in the static
    // _currentKey. Each compute is therefore paired with a delete before the next node's turn.
    NodeI.DeleteCurrentMRSKey();
    EXPECT_EQ(NodeExportInfo::_currentKey, nullptr);
    EXPECT_NEAR(t.x, 1.f, 1e-5f);
    EXPECT_NEAR(t.z, 3.f, 1e-5f);
    EXPECT_EQ(t.w, 42.f);
    EXPECT_NEAR(r.z, 30.f, 1e-3f);
    EXPECT_EQ(r.w, 43.f);
    EXPECT_NEAR(s.y, 1.f, 1e-5f);
    EXPECT_EQ(s.w, 44.f);

    // The camera's key carries a quarter turn about Y only while targets are not exported.
    NodeI.ComputeMRSKey(shot);
    Vector4 cr(0, 0, 0, 1);
    NodeI.GetRotation(cr);
    NodeI.DeleteCurrentMRSKey();
    const Vec3f base = GetEulerValues(CMRSKey::Decompose(shot->GetRefPoseLTM()).rotation);
    // Multiplying on the right turns the camera about its own Y axis, not the world's. The
    // expected angles come from decomposing the turned matrix, since adding 90 to one Euler angle
    // would not hold for every orientation.
    const Mat4f turned = shot->GetRefPoseLTM() * glm::rotate(Mat4f(1.f), float(M_PI / 2), Vec3f(0, 1, 0));
    const Vec3f expected = flags ? GetEulerValues(CMRSKey::Decompose(turned).rotation) : base;
    EXPECT_NEAR(cr.x, expected.x, 1e-3f) << flags;
    EXPECT_NEAR(cr.y, expected.y, 1e-3f) << flags;
    EXPECT_NEAR(cr.z, expected.z, 1e-3f) << flags;
  }
}

TEST_F(ExchangeTablesTest, TheFrameRateCheckImportsAtOnceOnlyWhenNothingDiffers) {
  // The file runs at 24 frames per second; at 30 the check waits for the dialog (there is no
  // window here to show it), and nothing comes in.
  SetMemberValue(_scene, CScene::__FrameRate, 30u);
  CloseSetUpStep();
  Check(QStringLiteral(KESTRUNE_TEST_DATA "/animated.fbx"));
  // While the check waits, the scene and the path stay in SceneInfo, and the rate read through the
  // table is the scene's 30, not the file's 24.
  EXPECT_EQ(SceneInfo::_scene, _scene);
  EXPECT_EQ(SceneInfo::_fileName, QStringLiteral(KESTRUNE_TEST_DATA "/animated.fbx"));
  EXPECT_EQ(Named<CJoint>(QStringLiteral("Hips")), nullptr);
  EXPECT_FALSE(Posted(QStringLiteral("imported successfully")));
  EXPECT_EQ(SceneInfoInterface(SceneI).GetFrameRate(), 30u);

  // Cancel's clean-up: the next check starts from a closed importer.
  DeleteImporter();
  CFBXImportCallback::EraseCallBackInstance();
  // With the scene at the file's own 24 there is no difference to ask about, so the same call to
  // Check also imports.
  SetMemberValue(_scene, CScene::__FrameRate, 24u);
  CloseSetUpStep();
  Check(QStringLiteral(KESTRUNE_TEST_DATA "/animated.fbx"));
  EXPECT_TRUE(Posted(QStringLiteral("imported successfully")));
  EXPECT_NE(Named<CJoint>(QStringLiteral("Hips")), nullptr);

  // A file without animation, and a file that cannot be read, go straight to the import.
  Check(QStringLiteral(KESTRUNE_TEST_DATA "/character.fbx"));
  // The success message of the previous import may still be in the list, so the mesh is the
  // evidence that this file came in.
  EXPECT_NE(Named<CMesh>(QStringLiteral("Body")), nullptr);
  Check(QStringLiteral("/nonexistent/file.fbx"));
  EXPECT_TRUE(Posted(QStringLiteral("Import : File unreadable")));
}

}  // namespace
