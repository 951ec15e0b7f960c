// Animated cameras and their targets in the current document: the add-camera command (its
// character, hidden joint, target and names, one undo step), the roll-back of the target on the
// selected keys of the current layer, the right-click lock, the tilt through the transform core,
// copies, deletion, the target's class answers and the arrow's frame.
#include "cameras/ActionAddCameraAnimated.h"
#include "cameras/ActionAnimatedCameraRollBackTarget.h"
#include "cameras/CameraTarget.h"

#include "animation/AnimStack.h"
#include "animation/AnimStackSelection.h"
#include "animation/AnimTrackElementsAccessor.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "app/actions/ParamList.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/AnimTrackIK_VK.h"
#include "rig/HideJointForLooker.h"
#include "rig/KeyIK.h"
#include "scene/CameraAnimated.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/MRSKey.h"
#include "scene/MRSKeyStaticsManager.h"
#include "scene/Scene.h"
#include "scene/SceneDocument.h"
#include "scene/Transform.h"
#include "tests/support/ActionTestSupport.h"
#include "tests/support/MatrixCompare.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/pages/InterfaceInformation.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using KeyElementsAccessor = CArrayAccessorTrackElements<CSmartPointer<CKeyBase>>;

class CameraTargetTest : public ActionTest {
 protected:
  static void SetUpTestSuite() {
    ActionTest::SetUpTestSuite();
    CMRSKey::BuildAdaptersList();
  }
  static void TearDownTestSuite() { CMRSKeyStaticsManager::Release(); }
  void SetUp() override {
    ActionTest::SetUp();
    _default = scenedocument::CreateDocumentScene(_document);
    _scene = scenedocument::AsScene(_document->GetScene());
    ASSERT_NE(_scene, nullptr);
    CloseSetUpStep();
  }
  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetCurrentStack(nullptr);
    ActionTest::TearDown();
  }

  static void AddCamera() { Run(CActionAddCameraAnimated::ActionInfo, CParamList()); }
  // The scene's objects of class T, in hierarchy order.
  template <class T>
  std::vector<T*> All() const {
    std::vector<T*> found;
    _scene->GetChildrenOfKindRec(found);
    return found;
  }
  static QString NameOf(const CDataObject* object) {
    return object ? object->GetName().GetName() : QString();
  }

  CCharacter* _default = nullptr;
  CScene* _scene = nullptr;
};

// With nothing selected the command makes a character named like the camera, holding the camera at
// its origin, the hidden joint 40 in front of the camera and the target on the chain between them;
// a second camera takes the next free name over the whole scene. Each is one undo step.
TEST_F(CameraTargetTest, AddingACameraWithNothingSelectedMakesItsOwnCharacter) {
  struct Case {
    const char* name;
    const char* target;
  } const cases[] = {{"Camera_01", "Camera_Target_01"}, {"Camera_02", "Camera_Target_02"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].name);
    AddCamera();
    const std::vector<CCameraAnimated*> cameras = All<CCameraAnimated>();
    ASSERT_EQ(cameras.size(), i + 1);
    CCameraAnimated* camera = cameras.back();
    EXPECT_EQ(NameOf(camera), QString::fromLatin1(cases[i].name));
    auto* character = dynamic_cast<CCharacter*>(camera->GetParent());
    ASSERT_NE(character, nullptr);
    EXPECT_NE(character, _default);
    EXPECT_EQ(character->GetParent(), _scene);
    EXPECT_EQ(NameOf(character), QString::fromLatin1(cases[i].name));
    EXPECT_TRUE(pomtest::MatricesNear(camera->GetLTM(), Mat4f(1.f), 1e-6f));

    auto* target = dynamic_cast<CCameraTarget*>(camera->GetCameraTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(NameOf(target), QString::fromLatin1(cases[i].target));
    EXPECT_EQ(target->GetParent(), character);
    EXPECT_EQ(target->GetChainRootObject(), camera);
    auto* hidden = dynamic_cast<CHideJointForLooker*>(target->GetChainEndObject());
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetParent(), camera);
    EXPECT_LT(glm::distance(Vec3f(hidden->GetLTM()[3]), Vec3f(0.f, 0.f, -40.f)), 1e-5f);
    // The scene lists the camera, so that a view can show it.
    EXPECT_GE(camera->GetCameraId(), 0);
  }
  // One step each: undone, the second camera, its target and its character are gone.
  ASSERT_TRUE(CUndoRedoManager::Get()->CanUndo(_document));
  EXPECT_EQ(CUndoRedoManager::Get()->GetUndoCmdName(_document, 0).GetName(),
            QStringLiteral("AddCameraAnimated"));
  CUndoRedoManager::Get()->Undo(_document);
  EXPECT_EQ(All<CCameraAnimated>().size(), 1u);
  EXPECT_EQ(All<CCameraTarget>().size(), 1u);
  EXPECT_EQ(All<CCharacter>().size(), 2u);
}

// With an object selected the camera joins that object's character, whose name is kept.
TEST_F(CameraTargetTest, AddingACameraWithASelectionUsesTheSelectedObjectsCharacter) {
  auto* joint = Make<CJoint>(QStringLiteral("Hip"), _default);
  CSelection::SelectObject(joint);
  CloseSetUpStep();
  const QString name = NameOf(_default);
  AddCamera();
  const std::vector<CCameraAnimated*> cameras = All<CCameraAnimated>();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->GetParent(), _default);
  EXPECT_EQ(NameOf(_default), name);
  ASSERT_NE(cameras[0]->GetCameraTarget(), nullptr);
  EXPECT_EQ(cameras[0]->GetCameraTarget()->GetParent(), _default);
  EXPECT_EQ(All<CCharacter>().size(), 1u);
}

// A character with an animated camera (made by the command's static steps), one layer keyed at
// frames 0, 10, 20, 30 and closed at 40 in which the camera travels along X and turns about Y.
class CameraLayerTest : public CameraTargetTest {
 protected:
  void SetUp() override {
    CameraTargetTest::SetUp();
    // At the character's origin, as the command places it.
    _camera = CCameraAnimated::Create_();
    _camera->SetLTM(Mat4f(1.f));
    _camera->SetParent(_default);
    _camera->SetName(CAtom(QStringLiteral("Shot")));
    _animation = Make<CAnimation>(QStringLiteral("Take"), _default->GetAnimDummy());
    _default->SetCurrentAnim(_animation);
    int index = 0;
    CAnimStack::CreateMRSStack(_layer, index, _animation);
    const std::vector<int32_t> times = {0, 10, 20, 30, 40};
    _layer->TimeArrayResize(static_cast<uint32_t>(times.size()));
    for (uint32_t i = 0; i < times.size(); ++i) _layer->TimeArraySetKeyTime(i, times[i]);
    _cameraTrack = CAnimTrackMRS::Create_();
    _cameraTrack->SetupAdditionalInfo(_layer, _camera);
    _layer->CleanTrackList();
    {
      KeyElementsAccessor keys(_cameraTrack, CAnimTrackBase::__KeyList);
      for (uint32_t k = 0; k < _cameraTrack->GetKeyCount(); ++k) {
        keys.MarkElement(k);
        const Quatf turn = glm::angleAxis(0.3f * float(k), Vec3f(0.f, 1.f, 0.f));
        _cameraTrack->GetKeyMRS(k)->SetMRS(CMRSKey(Vec3f(10.f * float(k), 5.f, 0.f), turn, Vec3f(1.f)));
      }
    }
    _target = CActionAddCameraAnimated::AddCameraTargetAndHideJoint(_camera);
    ASSERT_NE(_target, nullptr);
    _targetTrack = dynamic_cast<CAnimTrackMRS*>(_target->GetTrack(_layer));
    ASSERT_NE(_targetTrack, nullptr);
    CDialogManager::Get()->SetCurrentStack(_layer);
    CloseSetUpStep();
  }

  // A key selection for `stack` with the entries of `keys` set.
  static void SelectKeys(CAnimStack* stack, const std::vector<uint32_t>& keys) {
    auto* selection = CAnimStackSelection::Create_();
    selection->SetParent(stack);
    CArrayAccessor<uint8_t> bytes(selection, CAnimStackSelection::__SelectionArray);
    for (uint32_t k : keys) {
      if (bytes.Array().size() <= k) bytes.Array().resize(k + 1);
      bytes.Array()[k] = 1;
    }
  }
  Vec3f TargetAt(uint32_t k) { return Vec3f(_target->GetStackCTT(_layer, k).matrix[3]); }
  Vec3f AheadOfCamera(uint32_t k) {
    return Vec3f(_camera->GetStackCTT(_layer, k).matrix * Vec4f(0.f, 0.f, -40.f, 1.f));
  }

  CCameraAnimated* _camera = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _layer = nullptr;
  CAnimTrackMRS* _cameraTrack = nullptr;
  CCameraTarget* _target = nullptr;
  CAnimTrackMRS* _targetTrack = nullptr;
};

// Three selected keys of the current layer put the target 40 in front of the camera there; the
// other key and the closing entry keep their values. A key selection made later for another layer
// does not steer the command.
TEST_F(CameraLayerTest, RollingBackPutsTheTargetInFrontOfTheCameraAtTheSelectedKeys) {
  {
    KeyElementsAccessor keys(_targetTrack, CAnimTrackBase::__KeyList);
    for (uint32_t k = 0; k < _targetTrack->GetKeyCount(); ++k) {
      keys.MarkElement(k);
      _targetTrack->GetKeyMRS(k)->SetMRS(
          CMRSKey(Vec3f(-7.f, 3.f * float(k), 9.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)));
    }
  }
  SelectKeys(_layer, {0, 1, 3, 4});
  CAnimStack* other = nullptr;
  int index = 0;
  CAnimStack::CreateMRSStack(other, index, _animation);
  other->TimeArrayResize(5);
  for (uint32_t i = 0; i < 5; ++i) other->TimeArraySetKeyTime(i, int32_t(10 * i));
  SelectKeys(other, {2});
  CDialogManager::Get()->SetCurrentStack(_layer);
  CSelection::SelectObject(_camera);
  CloseSetUpStep();
  std::vector<CMRSKey> before;
  for (uint32_t k = 0; k < _targetTrack->GetKeyCount(); ++k)
    before.push_back(_targetTrack->GetKeyMRS(k)->GetMRS());

  Run(CActionAnimatedCameraRollBackTarget::ActionInfo, CParamList());
  for (uint32_t k : {0u, 1u, 3u}) {
    SCOPED_TRACE(k);
    EXPECT_LT(glm::distance(TargetAt(k), AheadOfCamera(k)), 1e-3f);
  }
  for (uint32_t k : {2u, 4u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(_targetTrack->GetKeyMRS(k)->GetMRS().GetTranslation(), before[k].GetTranslation());
  }
  // One step: undone, every key is back.
  CUndoRedoManager::Get()->Undo(_document);
  for (uint32_t k = 0; k < _targetTrack->GetKeyCount(); ++k)
    EXPECT_EQ(_targetTrack->GetKeyMRS(k)->GetMRS().GetTranslation(), before[k].GetTranslation()) << k;
}

// The roll-back is offered for a selected target or a selected camera with a target in the
// animation context, and not without a selection.
TEST_F(CameraLayerTest, RollingBackIsOfferedForACameraOrItsTargetInTheAnimation) {
  EXPECT_FALSE(CActionAnimatedCameraRollBackTarget::CanSelfExec());
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  for (CObject3D* selected : std::vector<CObject3D*>{_camera, _target}) {
    SCOPED_TRACE(NameOf(selected).toStdString());
    CSelection::SelectObject(selected);
    CloseSetUpStep();
    CCameraAnimated* camera = nullptr;
    CCameraTarget* target = nullptr;
    EXPECT_TRUE(CActionAnimatedCameraRollBackTarget::FindCameraAndTarget(_scene, camera, target));
    EXPECT_EQ(camera, _camera);
    EXPECT_EQ(target, _target);
    EXPECT_EQ(CActionAnimatedCameraRollBackTarget::CanSelfExec(),
              _target->GetCurrentTransformMode(false) == 6 || _target->GetCurrentTransformMode(false) == 5);
    CSelection::DeselectObject(selected);
  }
}

// A right click on the camera toggles its target's lock at the current key, as one command.
TEST_F(CameraLayerTest, ARightClickOnTheCameraTogglesItsTargetsLock) {
  // The animation context at frame 10, the layer's second key.
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  _document->SetCurrentFrame(10);
  SetMemberValue(_scene, CScene::__Time, int32_t(10));
  SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(10));
  _animation->SetCurrentStack(_layer);
  CloseSetUpStep();
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(_targetTrack);
  ASSERT_NE(ik, nullptr);
  ASSERT_FALSE(ik->GetKeyIK(1)->IsLocked());
  EXPECT_TRUE(_camera->OnRButtonDown(0x2, QPoint(), 0));
  EXPECT_TRUE(ik->GetKeyIK(1)->IsLocked());
  EXPECT_FALSE(ik->GetKeyIK(0)->IsLocked());
  EXPECT_TRUE(_camera->OnRButtonDown(0x2, QPoint(), 0));
  EXPECT_FALSE(ik->GetKeyIK(1)->IsLocked());
}

// A Y-up look-at rotation from `from` toward `to` (the camera looks along -Z).
glm::mat3 LookAt(const Vec3f& from, const Vec3f& to) {
  const Vec3f z = glm::normalize(from - to);
  const Vec3f x = glm::normalize(glm::cross(Vec3f(0.f, 1.f, 0.f), z));
  return glm::mat3(x, glm::cross(z, x), z);
}

// In the Spinner's move mode with its first option on, a camera whose target is locked at the
// current frame saves its orientation; a solve at a selected key then keeps that orientation as
// seen from the look-at direction, turned only as the direction to the target turns, with the
// hidden joint still on the target. Cleared, the solve is the plain look-at.
TEST_F(CameraLayerTest, ASolveAtASelectedKeyKeepsTheSavedOrientationAsTheLookAtTurns) {
  SetMemberValue(_scene, CScene::__InterfaceContextIndex, uint8_t(1));
  _animation->SetCurrentStack(_layer);
  _document->SetCurrentFrame(0);
  SetMemberValue(_scene, CScene::__Time, int32_t(0));
  SetMemberValue(_animation, CAnimation::__CurrentTime, int32_t(0));
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(_targetTrack);
  ASSERT_NE(ik, nullptr);
  ik->GetKeyIK(0)->Flags |= CKeyIK::FlagLocked;
  CSpinnerPreferences* spinner = CSpinnerPreferences::Find();
  ASSERT_NE(spinner, nullptr);
  SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(0));
  auto options = spinner->GetOptionsArray();
  options[0].Flags &= ~uint32_t(SpinnerModeOptions::FlagWorld);
  SetMemberValue(spinner, CSpinnerPreferences::__OptionsArray, options);
  SelectKeys(_layer, {0});
  CloseSetUpStep();
  ASSERT_TRUE(_target->OverrideInterpolate());
  // Without the option nothing is saved.
  _camera->InitParametersForOrientationPreservationInAnimationModeForFabrikSolve();
  EXPECT_FALSE(_camera->PreservesOrientation());
  options[0].Flags |= SpinnerModeOptions::FlagWorld;
  SetMemberValue(spinner, CSpinnerPreferences::__OptionsArray, options);
  CloseSetUpStep();
  _camera->InitParametersForOrientationPreservationInAnimationModeForFabrikSolve();
  ASSERT_TRUE(_camera->PreservesOrientation());
  const Mat4f saved = _camera->GetSavedOrientationMatrix();

  const Vec3f goal(30.f, 5.f, -40.f);
  const std::vector<IKBaseRefInfo> refs = ik->GetKeyIK(0)->RefArray;
  const auto solve = [&](std::vector<CMRSKey>& out) {
    Quatf end;
    _target->FabrikSolve(CMRSKey(), refs, 0.f, CMRSKey(goal, Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f)), out, end,
                         0, Quatf(1.f, 0.f, 0.f, 0.f), std::vector<bool>(refs.size(), true), 0);
  };
  std::vector<CMRSKey> kept;
  solve(kept);
  ASSERT_EQ(kept.size(), 2u);
  const Mat4f placed = kept[0].Compose();
  const glm::mat3 seenNow = glm::transpose(LookAt(Vec3f(placed[3]), goal)) * glm::mat3(placed);
  const glm::mat3 seenSaved = glm::transpose(LookAt(Vec3f(saved[3]), goal)) * glm::mat3(saved);
  for (int c = 0; c < 3; ++c) EXPECT_LT(glm::distance(seenNow[c], seenSaved[c]), 1e-4f) << c;
  EXPECT_LT(glm::distance(Vec3f(placed * kept[1].Compose()[3]), goal), 1e-3f);

  _camera->ClearParametersUsedForOrientationPreservationInAnimationModeForFabrikSolve();
  EXPECT_FALSE(_camera->PreservesOrientation());
  std::vector<CMRSKey> plain;
  solve(plain);
  ASSERT_EQ(plain.size(), 2u);
  // The plain look-at aims the camera's -Z at the goal.
  const Mat4f aimed = plain[0].Compose();
  EXPECT_LT(glm::distance(glm::normalize(-Vec3f(aimed[2])), glm::normalize(goal - Vec3f(aimed[3]))), 1e-3f);
}

// A target read from a file locks its keys; a target the importer made itself does not.
TEST_F(CameraLayerTest, ImportedTargetsLockTheirKeysUnlessTheImporterMadeThem) {
  auto* ik = dynamic_cast<CAnimTrackIK_VK*>(_targetTrack);
  ASSERT_NE(ik, nullptr);
  for (bool byImporter : {true, false}) {
    SCOPED_TRACE(byImporter);
    _target->SetDefaultTarget(byImporter);
    _target->FBXIMPORT_SpecialKeyProcessingAtTrackCreation(ik);
    for (uint32_t k = 0; k < ik->GetKeyCount(); ++k) EXPECT_EQ(ik->GetKeyIK(k)->IsLocked(), !byImporter) << k;
  }
}

// Tilting by 100 pixels rolls the camera by 0.5 radian about its viewing axis; the wheel does not
// zoom it and its orbit turns about its target.
TEST_F(CameraTargetTest, TiltingRollsTheCameraAndTheWheelDoesNotZoomIt) {
  AddCamera();
  CCameraAnimated* camera = All<CCameraAnimated>().front();
  const Mat4f before = camera->GetCurrentGTT().matrix;
  camera->OnTilt(100);
  CloseSetUpStep();
  const Mat4f rolled = before * glm::rotate(Mat4f(1.f), 0.5f, Vec3f(0.f, 0.f, 1.f));
  EXPECT_TRUE(pomtest::MatricesNear(camera->GetCurrentGTT().matrix, rolled, 1e-4f));
  EXPECT_FALSE(camera->AllowsWheelZoom());
  EXPECT_TRUE(camera->OrbitsAroundTarget(1.f));
  EXPECT_TRUE(camera->RecordsCameraMoves());
}

// A copy of the camera made without its target gets a target of its own on its hidden joint.
TEST_F(CameraTargetTest, ACopyWithoutItsTargetGetsANewTarget) {
  AddCamera();
  CCameraAnimated* camera = All<CCameraAnimated>().front();
  CDataObject* character = camera->GetParent();
  CDataObject* copy = camera->CopyHierarchy(character);
  CloseSetUpStep();
  auto* duplicate = dynamic_cast<CCameraAnimated*>(copy);
  ASSERT_NE(duplicate, nullptr);
  auto* target = dynamic_cast<CCameraTarget*>(duplicate->GetCameraTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target, camera->GetCameraTarget());
  EXPECT_EQ(target->GetChainRootObject(), duplicate);
  EXPECT_EQ(target->GetChainEndObject()->GetParent(), duplicate);
  EXPECT_EQ(NameOf(target), QStringLiteral("Camera_Target_02"));
  // The original keeps its own.
  EXPECT_EQ(static_cast<CCameraTarget*>(camera->GetCameraTarget())->GetChainRootObject(), camera);
}

// The camera and its target are deleted only together; each names the other in its message.
TEST_F(CameraTargetTest, ACameraAndItsTargetAreDeletedOnlyTogether) {
  AddCamera();
  CCameraAnimated* camera = All<CCameraAnimated>().front();
  auto* target = static_cast<CCameraTarget*>(camera->GetCameraTarget());
  struct Case {
    bool cameraSelected, targetSelected, cameraDeletable, targetDeletable;
  } const cases[] = {
      // The camera needs its target selected, the target its camera.
      {false, false, false, false},
      {true, false, false, true},
      {false, true, true, false},
      {true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameraSelected << c.targetSelected);
    for (auto [object, selected] :
         {std::pair<CDataObject*, bool>{camera, c.cameraSelected}, {target, c.targetSelected}})
      selected ? CSelection::SelectObject(object) : CSelection::DeselectObject(object);
    CloseSetUpStep();
    EXPECT_EQ(camera->CanDelete(), c.cameraDeletable);
    EXPECT_EQ(target->CanDelete(), c.targetDeletable);
  }
  EXPECT_EQ(
      camera->GetCantDeleteMessage(),
      QStringLiteral("Couldn't delete Camera_01 because its corresponding target was not selected too"));
  EXPECT_EQ(target->GetCantDeleteMessage(),
            QStringLiteral(
                "Couldn't delete Camera_Target_01 because its corresponding camera was not selected too"));
}

// The target's class: registration, its pick-on-request flag, its channels, clamped tangents and a
// name unique over the scene.
TEST_F(CameraTargetTest, TheTargetAnswersAsALookAtOfTheCamera) {
  const CDataObjectRegBase* registration = CCameraTarget::ClassReg();
  EXPECT_EQ(registration->GetDisplayName(), QStringLiteral("Target"));
  EXPECT_EQ(registration->GetFlags(), 0x10B0u);
  AddCamera();
  auto* target = static_cast<CCameraTarget*>(All<CCameraAnimated>().front()->GetCameraTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_NE(target->GetFlags() & 0x80u, 0u);
  EXPECT_EQ(target->GetDefaultTangentType(), 3);
  EXPECT_TRUE(target->NeedsSceneUniqueName());
  EXPECT_FALSE(target->IsDefaultTarget());
  for (unsigned channel = 0; channel < 16; ++channel)
    EXPECT_EQ(target->HasAngleChannel(channel), channel < 9) << channel;
  // A camera constrained by a plain look-at has no camera target.
  auto* shot = Make<CCameraAnimated>(QStringLiteral("Shot"), _default);
  auto* looker = Make<CLooker>(QStringLiteral("Looker"), _default);
  shot->SetConstraint(looker);
  CloseSetUpStep();
  EXPECT_EQ(shot->GetCameraTarget(), nullptr);
}

// The arrow's frame is orthonormal and finite for every direction, -X included.
TEST(CameraTargetArrow, TheFrameIsOrthonormalForEveryDirection) {
  const Vec3f directions[] = {Vec3f(1.f, 0.f, 0.f),
                              Vec3f(-1.f, 0.f, 0.f),
                              Vec3f(0.f, 1.f, 0.f),
                              Vec3f(0.f, 0.f, -1.f),
                              glm::normalize(Vec3f(1.f, 1e-4f, 0.f)),
                              glm::normalize(Vec3f(1.f, -2.f, 3.f))};
  for (const Vec3f& d : directions) {
    SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
    Vec3f e1, e2;
    CCameraTarget::ArrowFrame(d, e1, e2);
    ASSERT_TRUE(std::isfinite(e1.x) && std::isfinite(e1.y) && std::isfinite(e1.z));
    ASSERT_TRUE(std::isfinite(e2.x) && std::isfinite(e2.y) && std::isfinite(e2.z));
    EXPECT_NEAR(glm::length(e1), 1.f, 1e-5f);
    EXPECT_NEAR(glm::length(e2), 1.f, 1e-5f);
    EXPECT_NEAR(glm::dot(e1, d), 0.f, 1e-5f);
    EXPECT_NEAR(glm::dot(e2, d), 0.f, 1e-5f);
    EXPECT_NEAR(glm::dot(e1, e2), 0.f, 1e-5f);
  }
}

// The camera's property page: ratio and mode combos, then the two clip planes.
TEST(CameraAnimatedPage, ShowsRatioModeAndClipPlanes) {
  const CInterfaceInformation* page = nullptr;
  for (const auto& registration : CInterfaceInformation::IntInfoList())
    if (registration.first == &CCameraAnimated::ClassReg) page = registration.second;
  ASSERT_NE(page, nullptr);
  const std::vector<CInterfaceInformation::Entry>& rows = page->GetEntries();
  ASSERT_EQ(rows.size(), 4u);
  const unsigned labels[] = {1033, 1031, 1032, 1030};
  const CMemberAtomBase* members[] = {&CCameraAnimated::__Ratio, &CCameraAnimated::__Mode,
                                      &CCameraAnimated::__NearClipPlane, &CCameraAnimated::__FarClipPlane};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].label.GetId(), labels[i]) << i;
    EXPECT_EQ(rows[i].member, members[i]) << i;
  }
}

}  // namespace
