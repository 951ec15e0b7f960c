// The auto-rigger's state and its commands without views: opening (the default character, the
// selected meshes in order, their frozen transforms, when the command is offered), trimming and
// closing with the hot points, undo, the warnings of deleted targets and of edits without an open
// auto-rigger; the custom names of the preferences and the joint name table.

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "app/services/LogProgressManager.h"
#include "autorig/AutoRiggerActions.h"
#include "autorig/AutoRiggerDialogManager.h"
#include "autorig/AutoRiggerPreferences.h"
#include "autorig/HotPoint.h"
#include "autorig/JointNaming.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/UndoRedoManager.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/tests/SceneTestSupport.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <vector>

namespace {

// The auto-rigger counts as open while CAutoRiggerDialogManager::Get() gives an object. That state
// takes part in undo like the rest of the scene, so the tests can close it and bring it back
// without any window. Commands are run by name, and the outcome is read from the state, the
// scene's children and the log.
class AutoRiggerStateTest : public scenetest::SceneKeysFixture {
 protected:
  void SetUp() override {
    SceneKeysFixture::SetUp();
    MakeCurrent();
    CDialogManager::Get()->OnFileChanged();
  }
  // The managers and preferences are released while the scene still exists; the base fixture goes
  // last.
  void TearDown() override {
    CUserActionManager::Release();
    CDialogManager::Release();
    CPreferences::Release();
    SceneKeysFixture::TearDown();
  }

  // Makes a mesh without geometry, which is enough for the state. The position goes into the
  // fourth column of its matrix, so a later identity matrix shows that the transform was frozen.
  CMesh* Mesh(const char* name, const Vec3f& at) {
    CMesh* mesh = Make<CMesh>(name, _scene);
    Mat4f local(1.f);
    local[3] = Vec4f(at, 1.f);
    SetMemberValue(mesh, CObject3D::__LTM, local);
    Finalize("Mesh");
    return mesh;
  }
  void Select(const std::vector<CDataObject*>& objects) {
    // The old selection is dropped first, and the objects are then selected one by one, so the
    // order of the vector becomes the order of selection.
    CSelectionManager::Get(_scene)->DeselectAllControllers();
    for (CDataObject* object : objects) CSelection::SelectObject(object);
    Finalize("Select");
    // Tells the dialog manager of the new selection, as after a command, before a test asks
    // whether opening is offered.
    CDialogManager::Get()->OnAfterCommand();
  }
  // Runs the command as the dialog does, its undo step closed as after a message of the program.
  static bool Run(const char* name, const CParamListBase& params = CParamList()) {
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    // The result says that the command ran, not that it changed something: an edit without an open
    // auto-rigger still returns true and leaves a warning.
    const bool ran = manager->ExecuteAction(CAtom(QString::fromLatin1(name)), params, nullptr);
    manager->AfterMessage();
    return ran;
  }
  static size_t LogSize() { return CLogProgressManager::Get()->GetMessages().size(); }
  static QString LastLog() {
    const std::vector<QString>& all = CLogProgressManager::Get()->GetMessages();
    return all.empty() ? QString() : all.back();
  }
  // `count` hot points appended to the state, named Hotpoint_0, Hotpoint_1, ...
  std::vector<CHotPoint*> PlaceHotPoints(CAutoRiggerDialogManager* state, int count) {
    std::vector<CHotPoint*> placed;
    for (int i = 0; i < count; ++i) {
      CHotPoint* hotPoint = Make<CHotPoint>(QStringLiteral("Hotpoint_%1").arg(i), _scene);
      // A hot point is known in two places, as a child of the scene and as an entry of the state.
      // Inserting at i appends only if the state had no hot points before, so call this once on a
      // freshly opened one.
      CRefArrayAccessor<CHotPoint> accessor(state, CAutoRiggerDialogManager::__HotPointArray);
      accessor.Insert(uint32_t(i), hotPoint);
      placed.push_back(hotPoint);
    }
    Finalize("Hot points");
    return placed;
  }
  // Counts the objects themselves, apart from the state's list. A hot point dropped from the list
  // but left behind in the scene would show up here.
  int HotPointsInScene() const {
    int count = 0;
    for (CDataObject* child : _scene->GetChildren()) count += child->IsKindOf(CHotPoint::ClassReg()) ? 1 : 0;
    return count;
  }
};

// The selection order, body before legs, is the reverse of the order of creation, so a list
// gathered by walking the scene would fail. The joint selected between them must be passed over
// without leaving a gap, which gives two entries from three objects.
TEST_F(AutoRiggerStateTest, OpeningWithoutCharacterMakesTheDefaultOneAndRecordsTheSelectedMeshesInOrder) {
  CMesh* legs = Mesh("Legs", Vec3f(0.f, 5.f, 0.f));
  CMesh* body = Mesh("Body", Vec3f(2.f, 0.f, 0.f));
  CJoint* stray = Make<CJoint>("Stray", _scene);
  Finalize("Joint");
  Select({body, stray, legs});
  EXPECT_TRUE(CActionOpenAutoRiggerDialog::CanSelfExec());

  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  ASSERT_NE(state, nullptr);
  CCharacter* character = state->GetCharacterToAutoRig();
  ASSERT_NE(character, nullptr);
  EXPECT_EQ(character->GetName().GetName(), QStringLiteral("Default character"));
  EXPECT_EQ(character->GetParent(), _scene);
  ASSERT_EQ(state->GetMeshToAutoRigArray().GetCount(), 2u);
  EXPECT_EQ(state->GetMeshToAutoRigArray().GetAt(0), body);
  EXPECT_EQ(state->GetMeshToAutoRigArray().GetAt(1), legs);
  // Frozen: the placement moved into the geometry.
  EXPECT_EQ(body->GetLTM(), Mat4f(1.f));
  EXPECT_EQ(legs->GetLTM(), Mat4f(1.f));
  EXPECT_EQ(state->GetSkeletonType(), 0u);
  EXPECT_EQ(state->GetSpineNumber(), 3u);
  EXPECT_EQ(state->GetPhalanxNumber(), 3u);
  EXPECT_EQ(state->GetFingerNumber(), 1u);
  // Open: not offered again.
  EXPECT_FALSE(CActionOpenAutoRiggerDialog::CanSelfExec());

  // One undo step takes the state and the default character away.
  Undo(_scene);
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  // The default character was made by the opening command itself, so the same undo step has to
  // remove it.
  for (CDataObject* child : _scene->GetChildren()) EXPECT_FALSE(child->IsKindOf(CCharacter::ClassReg()));
}

TEST_F(AutoRiggerStateTest, OpeningIsRefusedWithoutMeshOrInTheReferencePoseOfABoundCharacter) {
  EXPECT_FALSE(CActionOpenAutoRiggerDialog::CanSelfExec());  // nothing selected
  CMesh* body = Mesh("Body", Vec3f(0.f));
  Select({body});
  EXPECT_TRUE(CActionOpenAutoRiggerDialog::CanSelfExec());
  CCharacter* hero = NewCharacter("Hero");
  _scene->SetCurrentCharacter(hero);
  Finalize("Current");
  CDialogManager::Get()->OnFileChanged();
  Select({body});
  // The mode of a new character is read and not assumed. Opening must be offered in modes 2 and 4
  // and refused in any other, whichever this character happens to be in.
  const int mode = hero->GetCurrentTransformMode(false);
  EXPECT_EQ(CActionOpenAutoRiggerDialog::CanSelfExec(), mode == 2 || mode == 4) << "mode " << mode;
}

// The number given to the command is an upper limit. With 7 hot points a limit of 8 changes
// nothing, while 5 keeps entries 0 to 4, the very same objects, and erases the last two from the
// scene as well as from the list.
TEST_F(AutoRiggerStateTest, TrimmingKeepsTheFirstHotPointsAndClosingErasesThemUntilUndone) {
  Select({Mesh("Body", Vec3f(0.f))});
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  const std::vector<CHotPoint*> placed = PlaceHotPoints(state, 7);

  ASSERT_TRUE(Run("AutoRiggerUpdateHotPoints", CParamList(1, new CParameterDirect<int>(8))));
  EXPECT_EQ(state->GetHotPointArray().GetCount(), 7u);
  ASSERT_TRUE(Run("AutoRiggerUpdateHotPoints", CParamList(1, new CParameterDirect<int>(5))));
  ASSERT_EQ(state->GetHotPointArray().GetCount(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(state->GetHotPointArray().GetAt(i), placed[i]);
  EXPECT_EQ(HotPointsInScene(), 5);
  Undo(_scene);
  EXPECT_EQ(state->GetHotPointArray().GetCount(), 7u);
  EXPECT_EQ(HotPointsInScene(), 7);

  ASSERT_TRUE(Run("CloseAutoRiggerDialog"));
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_EQ(HotPointsInScene(), 0);
  Undo(_scene);
  // The state is fetched again because closing took it away; the earlier pointer is not used past
  // that point.
  ASSERT_NE(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_EQ(CAutoRiggerDialogManager::Get()->GetHotPointArray().GetCount(), 7u);
  EXPECT_EQ(HotPointsInScene(), 7);
}

TEST_F(AutoRiggerStateTest, EditsWriteTheStateAndWarnWithoutAnOpenAutoRigger) {
  const size_t before = LogSize();
  // Run before anything is opened: the command must be accepted and answer with a warning instead
  // of failing.
  ASSERT_TRUE(Run("EditAutoRiggerSpineJointNumber", CParamList(1, new CParameterDirect<unsigned>(5u))));
  EXPECT_GT(LogSize(), before);
  EXPECT_TRUE(LastLog().contains(QStringLiteral("auto-rigger is not open"))) << LastLog().toStdString();

  Select({Mesh("Body", Vec3f(0.f))});
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  CAutoRiggerDialogManager* state = CAutoRiggerDialogManager::Get();
  // The parameter types differ between these commands: skeleton type and finger number are passed
  // as int, spine and phalanx numbers as unsigned, while the state gives all four back as
  // unsigned.
  ASSERT_TRUE(Run("EditAutoRiggerSkeletonType", CParamList(1, new CParameterDirect<int>(2))));
  ASSERT_TRUE(Run("EditAutoRiggerSpineJointNumber", CParamList(1, new CParameterDirect<unsigned>(1u))));
  ASSERT_TRUE(Run("EditAutoRiggerPhalanxJointNumber", CParamList(1, new CParameterDirect<unsigned>(4u))));
  ASSERT_TRUE(Run("EditAutoRiggerFingerJointNumber", CParamList(1, new CParameterDirect<int>(6))));
  EXPECT_EQ(state->GetSkeletonType(), 2u);
  EXPECT_EQ(state->GetSpineNumber(), 1u);
  EXPECT_EQ(state->GetPhalanxNumber(), 4u);
  EXPECT_EQ(state->GetFingerNumber(), 6u);
  // Each edit is a step of its own, so one undo takes back the last alone: the finger number
  // returns from 6 to its default of 1.
  Undo(_scene);
  EXPECT_EQ(state->GetFingerNumber(), 1u);
}

TEST_F(AutoRiggerStateTest, DeletingAMeshOfTheStateClosesItWithTheMeshNameInQuotes) {
  CMesh* body = Mesh("Body", Vec3f(0.f));
  Select({body});
  ASSERT_TRUE(Run("OpenAutoRiggerDialog"));
  PlaceHotPoints(CAutoRiggerDialogManager::Get(), 2);
  // The mesh is erased directly, without a command of the auto-rigger. The state has to notice the
  // loss of its target by itself, close, and take its two hot points along.
  body->Erase();
  Finalize("Delete");
  EXPECT_EQ(CAutoRiggerDialogManager::Get(), nullptr);
  EXPECT_EQ(HotPointsInScene(), 0);
  EXPECT_TRUE(LastLog().contains(QStringLiteral(
      "The mesh required to use the auto rigger (\"Body\") being deleted, the concerned dialog was closed")))
      << LastLog().toStdString();
}

// Both parts scale with the size. At 0.7 a spoke is 7 long and 0.35 wide, and the disk has a
// radius of 7.
TEST(HotPointGlyph, SpokesAndDiskFollowTheSize) {
  for (float size : {1.f, 0.7f, 0.25f}) {
    SCOPED_TRACE(size);
    std::vector<Vec3f> spokes, disk;
    CHotPoint::GlyphGeometry(size, spokes, disk);
    ASSERT_EQ(spokes.size(), 18u);
    for (int s = 0; s < 3; ++s) {
      // Each spoke is two triangles, six vertices, so three spokes make the 18. Vertices 1 and 2
      // are the corners of the far end, and 0 and 5 those of the near end, so the midpoints of the
      // pairs give the length.
      const Vec3f* t = &spokes[size_t(s) * 6];
      // (-n, L d - n, L d + n): its length along the spoke and its width across it.
      EXPECT_NEAR(glm::length((t[1] + t[2]) * 0.5f - (t[0] + t[5]) * 0.5f), 10.f * size, 1e-4f);
      EXPECT_NEAR(glm::length(t[2] - t[1]), 0.5f * size, 1e-5f);
    }
    // Forty segments need a centre and 41 rim points, since the rim must return to its start to
    // close the circle: 42 in all.
    ASSERT_EQ(disk.size(), size_t(CHotPoint::DiskSegments) + 2);
    EXPECT_EQ(CHotPoint::DiskSegments, 40);
    EXPECT_EQ(disk[0], Vec3f(0.f));
    for (size_t i = 1; i < disk.size(); ++i) EXPECT_NEAR(glm::length(disk[i]), 10.f * size, 1e-4f);
  }
  CHotPoint hotPoint;
  EXPECT_FLOAT_EQ(hotPoint.GetHotPointSize(), 1.f);
  EXPECT_TRUE(hotPoint.GetFlags() & CObject3D::FlagReadOnlyName);
}

// ---- Custom names and the name table -------------------------------------------------------------

class AutoRiggerNamesTest : public testing::Test {
 protected:
  // These tests change custom names in the preferences and use no scene, so releasing the
  // preferences is enough to give the next test the defaults again.
  void TearDown() override { CPreferences::Release(); }
};

TEST_F(AutoRiggerNamesTest, AFreshPreferenceNodeHoldsTheDefaultsAndAnEmptyNameFallsBackWithAWarning) {
  CAutoRiggerPreferences* preferences = CAutoRiggerPreferences::Find();
  ASSERT_NE(preferences, nullptr);
  // The position in this array is the value of EName, so the 22 entries must follow the order of
  // the enumeration, and a name added there needs its default here or the loop reads past the end.
  const char* defaults[] = {"Root",  "Pelvis",   "Stomach", "Chest",   "UpperChest", "Neck",
                            "Head",  "Shoulder", "Arm",     "Forearm", "Hand",       "Thumb",
                            "Index", "Middle",   "Ring",    "Little",  "Extra",      "Thigh",
                            "Calf",  "Foot",     "Toe",     "Tip"};
  for (int n = 0; n < CAutoRiggerPreferences::NameCount; ++n)
    EXPECT_EQ(preferences->GetName(CAutoRiggerPreferences::EName(n)), QString::fromLatin1(defaults[n])) << n;

  // Sets the tip name to an empty one. The table must then carry the default "Tip" and the log
  // must grow by a warning, so an empty custom name does not reach a joint.
  SetMemberValue(preferences, CAutoRiggerPreferences::__FingerTipName, CAtom(QString()));
  const size_t before = CLogProgressManager::Get()->GetMessages().size();
  std::vector<QString> names;
  CActionAutoRigger::GenerateJointsNames(names, CActionAutoRigger::CustomSkeleton,
                                         CActionAutoRigger::SideRight);
  EXPECT_EQ(names[CActionAutoRigger::TipIndex], QStringLiteral("Tip"));
  EXPECT_GT(CLogProgressManager::Get()->GetMessages().size(), before);
}

TEST_F(AutoRiggerNamesTest, TheTableHasTwentyFiveEntriesForEachStyleAndSide) {
  // Starts with 30 old entries to show that the table is replaced and cut to its 25, whatever the
  // vector held before.
  std::vector<QString> names(30, QStringLiteral("old"));
  CActionAutoRigger::GenerateJointsNames(names, CActionAutoRigger::UnitySkeleton,
                                         CActionAutoRigger::SideLeft);
  ASSERT_EQ(names.size(), 25u);
  EXPECT_EQ(names[5], QStringLiteral("Shoulder_L"));
  EXPECT_EQ(names[0], QStringLiteral("Root"));
  names.clear();
  // 7 is not a known style. The table keeps its full length with empty names, so fixed positions
  // in it can still be read.
  CActionAutoRigger::GenerateJointsNames(names, 7, CActionAutoRigger::SideRight);
  EXPECT_EQ(names, std::vector<QString>(25));

  SetMemberValue(CAutoRiggerPreferences::Find(), CAutoRiggerPreferences::__FingerExtraName,
                 CAtom(QStringLiteral("Extra")));
  CActionAutoRigger::GenerateJointsNames(names, CActionAutoRigger::CustomSkeleton,
                                         CActionAutoRigger::SideRight);
  // The entry for extra fingers is a pattern without a side: %1 takes the finger's number, and the
  // side is added when the joint name is composed. Finger 6, phalanx 0 counts from one as 07 and
  // 01, hence Extra_07_01_R. Names such as Thigh_R carry their side in the table already.
  EXPECT_EQ(names[18], QStringLiteral("Extra_0%1"));
  EXPECT_EQ(names[9], QStringLiteral("Thigh_R"));
  EXPECT_EQ(CActionAutoRigger::GetFingerJointName(names, 6, 0, 3, CActionAutoRigger::SideRight),
            QStringLiteral("Extra_07_01_R"));
}

// Finger and phalanx count from 0, and a phalanx equal to the count is the tip. Style 0 numbers
// the joints, so phalanx 3 of 3 gives index_tip_04_R. Style 1 uses words: the first is Proximal,
// the last before the tip Distal, those between Intermediate. Phalanx 2 is therefore Distal of 3
// but Intermediate of 5, and a single phalanx is Distal, the last taking precedence over the
// first.
TEST_F(AutoRiggerNamesTest, FingerJointNamesComposeBaseTipAndPhalanx) {
  struct Case {
    int style, finger, phalanx, count;
    const char* name;
  };
  const Case cases[] = {
      {1, 1, 0, 3, "Index_Proximal_R"},     {1, 1, 1, 3, "Index_Intermediate_R"},
      {1, 1, 2, 3, "Index_Distal_R"},       {1, 1, 3, 3, "Index_Tip_Intermediate_R"},
      {1, 5, 0, 3, "Finger_06_Proximal_R"}, {0, 1, 0, 3, "index_01_R"},
      {0, 1, 1, 3, "index_02_R"},           {0, 1, 2, 3, "index_03_R"},
      {0, 1, 3, 3, "index_tip_04_R"},       {0, 5, 0, 3, "finger_06_01_R"},
      {0, 0, 0, 1, "thumb_01_R"},           {0, 0, 1, 1, "thumb_tip_02_R"},
      {1, 0, 0, 1, "Thumb_Distal_R"},       {1, 1, 2, 5, "Index_Intermediate_R"},
  };
  for (const Case& c : cases) {
    std::vector<QString> names;
    CActionAutoRigger::GenerateJointsNames(names, c.style, CActionAutoRigger::SideRight);
    EXPECT_EQ(CActionAutoRigger::GetFingerJointName(names, c.finger, c.phalanx, c.count,
                                                    CActionAutoRigger::SideRight),
              QString::fromLatin1(c.name))
        << c.style << " " << c.finger << " " << c.phalanx << " " << c.count;
  }
  std::vector<QString> names;
  CActionAutoRigger::GenerateJointsNames(names, 0, CActionAutoRigger::SideRight);
  EXPECT_EQ(names[2].arg(3), QStringLiteral("spine_03"));
  // The zero belongs to the pattern and is not padding, so a tenth spine joint becomes spine_010.
  EXPECT_EQ(names[2].arg(10), QStringLiteral("spine_010"));
  EXPECT_EQ(names[3], QStringLiteral("neck_01"));
}

}  // namespace
