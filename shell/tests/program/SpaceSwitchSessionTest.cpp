// Space switching and older documents in the running program. A click on the Transform window's
// space row opens the space-switching dialog for the object the window shows and its layer,
// which offers the character, the parent and the spaceable controllers that are not selected;
// clicking one and pressing the key button re-spaces the key while the controller stays where it
// was. A document written before 19.3.1.0 with
// first-generation tracks and an IK controller opens with its rig and motion converted.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "animation/SpaceSwitchingDialog.h"
#include "animeditors/SpaceSwitchingControls.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "legacy/AnimTrack.h"
#include "legacyrig/LegacyIKController.h"
#include "legacyrig/LegacyIKTracks.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/ArrayAccessor.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/ControllerIK.h"
#include "rig/PickerControlList.h"
#include "rig/PickerDialog.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "scene/Transform.h"
#include "tests/support/FileVersion.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/TransformChannelRows.h"
#include "transformui/TransformDialog.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace {

class SpaceSwitchSession : public UserSession {
 protected:
  static CSpaceSwitchingDialog* Dialog() {
    return dynamic_cast<CSpaceSwitchingDialog*>(
        CDialogManager::Get()->FindDialog(&CSpaceSwitchingDialog::DialogReg));
  }
  static CTransformDialog* TransformWindow() {
    return dynamic_cast<CTransformDialog*>(CDialogManager::Get()->FindDialog(&CTransformDialog::DialogReg));
  }
  static QPoint Centre(const CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
  static std::vector<std::string> Rows(CRenderListController* list) {
    std::vector<std::string> rows;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      QString text;
      list->GetString(i, text);
      rows.push_back(text.toStdString());
    }
    return rows;
  }
  static float Largest(const Mat4f& a, const Mat4f& b) {
    float largest = 0.f;
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) largest = std::max(largest, std::abs(a[c][r] - b[c][r]));
    return largest;
  }

  // Opens the walk document in the animation context with the walk layer current; `space` may then
  // serve as a space (the rigging switch) and `keyed` gets keys on the walk layer (one command);
  // a click then selects `keyed`. The walk layer, null members on failure.
  WalkLayer OpenWithSpaceAndKeys(const char* space, const char* keyed) {
    if (!Open(WriteCharacterDocument("walk.pom", 1))) return {};
    const WalkLayer walk = MakeWalkLayerCurrent();
    CObject3D* spaceObject = Find(space);
    CObject3D* keyedObject = Find(keyed);
    if (!walk.layer || !spaceObject || !keyedObject) return {};
    Edit([&] {
      SetMemberValue(spaceObject, CObject3D::__Flags, spaceObject->GetFlags() | CObject3D::FlagSpaceable);
      CAnimTrackMRS::Create_()->SetupAdditionalInfo(walk.layer, keyedObject);
    });
    Frame();
    Click(ScreenOf(keyed));
    Frame();
    return walk;
  }
  // A click on the Picker's row of `name`; false when the Picker lists no such row.
  bool ClickPickerRow(const QString& name) {
    auto* picker = dynamic_cast<CPickerDialog*>(CDialogManager::Get()->FindDialog(&CPickerDialog::DialogReg));
    if (!picker) return false;
    CControlList* list = picker->GetList();
    for (unsigned r = 0; r < list->GetCount(); ++r) {
      QString text;
      list->GetString(r, text);
      if (text != name) continue;
      const QRectangle rect = list->GetWindowRect();
      const int h = list->GetItemHeight();
      Click(QPoint(rect.left + 20, rect.top + static_cast<int>(r) * h + h / 2));
      Frame();
      return true;
    }
    return false;
  }
  // The Transform window's space row, or null.
  static CRenderSpaceSwitchingChannelEdit* SpaceRow() {
    CTransformDialog* transform = TransformWindow();
    return transform ? dynamic_cast<CRenderSpaceSwitchingChannelEdit*>(transform->GetEdit(16)) : nullptr;
  }
  // A click on the space row; the dialog it opens, or null.
  CSpaceSwitchingDialog* ClickSpaceRow(CRenderSpaceSwitchingChannelEdit* row) {
    Click(Centre(row));
    Wait(20);
    Frame();
    return Dialog();
  }
  // A click on row `index` of the dialog's list.
  void ClickRow(CSpaceSwitchingDialog* dialog, unsigned index) {
    CRenderListController* list = dialog->GetList();
    const QRectangle rect = list->GetWindowRect();
    const int rowHeight = list->GetItemHeight();
    Click(QPoint(rect.left + 20, rect.top + int(index) * rowHeight + rowHeight / 2 + 1));
    Frame();
  }

  // The walk document of an older version: the hip's motion in a first-generation track and an IK
  // controller on the neck and head with a first-generation IK track.
  QString WriteOldDocument(const QString& fileName) {
    CFileObject* document = CFileObject::Create_();
    document->SetUndoSuspended(true);
    CScene* scene = CScene::Create_();
    scene->SetParent(document);
    scene->CreateLayouts();
    SetMemberValue(scene, CScene::__InterfaceContextIndex, uint8_t(1));
    SetMemberValue(scene, CScene::__FrameRate, FrameRate);
    auto* walker = pomtest::MakeNamed<CCharacter>("Walker", scene);
    scene->SetCurrentCharacter(walker);
    const Vec3f offsets[] = {Vec3f(0.f, -14.f, 0.f), Vec3f(8.f, 10.f, 0.f), Vec3f(-8.f, 10.f, 0.f),
                             Vec3f(5.f, 7.f, 0.f)};
    std::vector<CJoint*> joints;
    CDataObject* parent = walker;
    for (int i = 0; i < JointNames.size(); ++i) {
      joints.push_back(pomtest::MakeNamed<CJoint>(JointNames[i], parent));
      parent = joints.back();
    }
    CCharacterPose* pose = walker->FindRefPose();
    for (size_t i = 0; i < joints.size(); ++i) {
      const Mat4f local = glm::translate(Mat4f(1.f), offsets[i]);
      if (pose) pose->SetMatrix(joints[i]->GetControllerIndex(), local);
      joints[i]->SetLTM(local);
    }
    scene->ChangeLayout(CScene::LayoutSingle, 0, 0);
    CCameraBase* camera = scene->GetCameraList()[0];
    SetMemberValue(camera, CObject3D::__LTM, glm::translate(Mat4f(1.f), Vec3f(0.f, 0.f, 90.f)));
    SetMemberValue(camera, CCameraBase::___targetDistance, 90.f);
    for (size_t i = 0; i < scene->GetCameraList().GetCount(); ++i)
      if (CCameraBase* each = scene->GetCameraList()[i]) each->SetRenderFlag(CCameraBase::RenderJoints, true);

    auto* walk = pomtest::MakeNamed<CAnimation>("Walk", walker->GetAnimDummy());
    CAnimStack* layer = nullptr;
    int index = 0;
    CAnimStack::CreateMRSStack(layer, index, walk);
    layer->TimeArrayResize(3);
    for (uint32_t i = 0; i < 3; ++i) layer->TimeArraySetKeyTime(i, static_cast<int32_t>(10 * i));
    // The hip's keys as the older program kept them: its local values at each entry.
    CAnimTrack* hip = CAnimTrack::Create_();
    hip->SetupAdditionalInfo(layer, joints[0]);
    std::vector<CMRSKey> keys(3);
    for (uint32_t k = 0; k < 3; ++k)
      keys[k] =
          CMRSKey(offsets[0] + Vec3f(k == 1 ? Stride : 0.f, 0.f, 0.f), Quatf(1.f, 0.f, 0.f, 0.f), Vec3f(1.f));
    SetMemberValue(hip, CAnimTrack::__KeyList, keys);
    SetMemberValue(hip, CAnimTrack::__TInList, std::vector<CMRSKey>(3));
    SetMemberValue(hip, CAnimTrack::__TOutList, std::vector<CMRSKey>(3));
    SetMemberValue(hip, CAnimTrack::__TangentInfoArray, std::vector<CMRSTangentInfo>(3));
    // An IK controller on the neck and head.
    auto* ik = pomtest::MakeNamed<CIKController>("NeckIK", walker);
    {
      CRefArrayAccessor<CObject3D> string(ik, CIKController::__String);
      string.Insert(0, joints[3]);
      string.Insert(0, joints[2]);
    }
    CAnimTrackIK* ikTrack = CAnimTrackIK::Create_();
    ikTrack->SetupAdditionalInfo(layer, ik);
    SetMemberValue(ikTrack, CAnimTrack::__KeyList, std::vector<CMRSKey>(3));
    CIKTrackInfo* info = CIKTrackInfo::Create_();
    info->SetParent(ikTrack);
    std::vector<IKTrackKey> values(3);
    for (uint32_t k = 0; k < 3; ++k) values[k].PoleAngle = 0.25f * float(k);
    SetMemberValue(info, CIKTrackInfo::__InfoList, values);
    walker->UpdateControllerIndices();
    walker->SetCurrentAnim(walk);
    const QString path = _folder + fileName;
    EXPECT_TRUE(document->Save(path, nullptr, false, false)) << document->GetLastSaveError().toStdString();
    document->Destroy();
    pomtest::SetFileVersion(path, 19, 2, 0, 0);
    return path;
  }
};

TEST_F(SpaceSwitchSession, TheSpaceRowCommandOpensTheDialogAndTheKeyButtonKeepsThePose) {
  // The chest may serve as a space; the head has keys on the walk layer.
  const WalkLayer walk = OpenWithSpaceAndKeys("Chest", "Head");
  ASSERT_NE(walk.layer, nullptr);
  CObject3D* chest = Find("Chest");
  CObject3D* head = Find("Head");
  ASSERT_EQ(Selected(), "Head");
  CTransformDialog* transform = TransformWindow();
  ASSERT_NE(transform, nullptr);
  CRenderSpaceSwitchingChannelEdit* row = SpaceRow();
  ASSERT_NE(row, nullptr);
  Frame();
  ASSERT_FALSE(row->IsDisabled()) << "the head is on a key";
  const Mat4f before = head->GetAnimGTT(walk.walk, 0).matrix;

  // A click on the space row, which no other row had the keyboard focus before.
  CSpaceSwitchingDialog* dialog = ClickSpaceRow(row);
  ASSERT_NE(dialog, nullptr) << "a click on the space row opens the dialog";
  EXPECT_EQ(dialog->GetTitle(), QStringLiteral("SPACE SWITCH"));
  // The head is selected and the other joints are not spaceable: only the chest is offered.
  EXPECT_EQ(Rows(dialog->GetList()), (std::vector<std::string>{"Character", "Parent", "Chest"}));
  EXPECT_EQ(dialog->GetList()->GetCurrentRow(), 0u);
  const QImage shown = Frame();
  const QRectangle rect = dialog->GetWindowRect();
  // Inset by the window's rounded corners, whose pixels blend with whatever lies behind the window.
  const int inset = 3;
  EXPECT_TRUE(pomtest::MatchesGolden(
      shown.copy(rect.left + inset, rect.top + inset, rect.Width() - 2 * inset, rect.Height() - 2 * inset),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SpaceSwitchDialog.png")));

  // The chest row, then the key button.
  ClickRow(dialog, 2);
  ASSERT_EQ(dialog->GetList()->GetCurrentRow(), 2u) << "a click picks the chest's row";
  Click(Centre(dialog->GetKeyButton()));
  Frame();
  EXPECT_EQ(Dialog(), nullptr) << "the key button closes the dialog";
  CAnimTrackMRS* track = dynamic_cast<CAnimTrackMRS*>(head->GetTrack(walk.layer));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetKeyMRS(0)->GetSpace(), chest);
  EXPECT_EQ(track->GetKeyMRS(1)->GetSpace(), nullptr) << "only the key at the current frame";
  EXPECT_LT(Largest(head->GetAnimGTT(walk.walk, 0).matrix, before), 1e-4f);
  EXPECT_EQ(row->GetSpaceCaption(), QStringLiteral("Chest"));

  // With the keyboard focus in another row, one click on the space row still opens the dialog.
  Click(Centre(transform->GetEdit(0)));
  Frame();
  ASSERT_TRUE(transform->GetEdit(0)->HasFocus());
  CSpaceSwitchingDialog* again = ClickSpaceRow(row);
  ASSERT_NE(again, nullptr) << "a click on the space row from another row opens the dialog";
  // Closed as its close button does: the pending switch ends with it.
  again->OnMenuButtonClicked(CSpaceSwitchingDialog::CloseButtonId);
  Frame();
  EXPECT_EQ(Dialog(), nullptr);
}

// The chest keyed in the head's space would follow its own descendant: the key button's change is
// taken back whole with an error, leaves neither an undo step nor a log line of its own, and Undo
// then takes back the user's change before it.
TEST_F(SpaceSwitchSession, AKeyIntoASpaceLoopIsTakenBackAndUndoGoesToTheStepBefore) {
  const WalkLayer walk = OpenWithSpaceAndKeys("Head", "Chest");
  ASSERT_NE(walk.layer, nullptr);
  CObject3D* chest = Find("Chest");
  CObject3D* head = Find("Head");
  // The chest's own joint lies under the end of the hip's bone: the Picker's row selects it.
  ASSERT_TRUE(ClickPickerRow(QStringLiteral("Chest")));
  ASSERT_EQ(Selected(), "Chest");
  CRenderSpaceSwitchingChannelEdit* row = SpaceRow();
  ASSERT_NE(row, nullptr);
  Frame();
  CSpaceSwitchingDialog* dialog = ClickSpaceRow(row);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(Rows(dialog->GetList()), (std::vector<std::string>{"Character", "Parent", "Head"}));
  ClickRow(dialog, 2);
  ASSERT_EQ(dialog->GetList()->GetCurrentRow(), 2u);

  CUndoRedoManager* undo = CUndoRedoManager::Get();
  const CAtom top = undo->GetUndoCmdName(Document(), 0);
  const size_t logLines = CUserActionManager::Get()->GetLogLines().size();
  CLogProgressManager::Get()->Flush();
  const size_t messages = CLogProgressManager::Get()->GetMessages().size();
  Click(Centre(dialog->GetKeyButton()));
  Frame();
  EXPECT_EQ(Dialog(), nullptr);
  auto* track = dynamic_cast<CAnimTrackMRS*>(chest->GetTrack(walk.layer));
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetKeyMRS(0)->GetSpace(), nullptr) << "the loop is taken back";
  CLogProgressManager::Get()->Flush();
  const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
  ASSERT_GT(log.size(), messages);
  EXPECT_TRUE(log.back().contains(QStringLiteral("hierachical / space loop"))) << log.back().toStdString();
  EXPECT_EQ(undo->GetUndoCmdName(Document(), 0), top) << "no undo step of its own";
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), logLines)
      << "no log line: a replay would build the loop";

  ASSERT_TRUE(Run("Undo"));
  Frame();
  EXPECT_FALSE(head->GetFlags() & CObject3D::FlagSpaceable) << "Undo takes back the change before";
  EXPECT_EQ(chest->GetTrack(walk.layer), nullptr);
}

TEST_F(SpaceSwitchSession, AnOlderDocumentOpensWithItsRigAndMotion) {
  ASSERT_NE(Open(WriteOldDocument("old.pom")), nullptr);
  std::vector<CDataObject*> all;
  Scene()->GetChildrenOfKindRec(all);
  for (CDataObject* object : all) {
    EXPECT_FALSE(object->IsKindOf(CAnimTrack::ClassReg())) << object->GetName().GetName().toStdString();
    EXPECT_FALSE(object->IsKindOf(CIKController::ClassReg())) << object->GetName().GetName().toStdString();
  }
  auto* ik = dynamic_cast<CControllerIK*>(Find("NeckIK"));
  ASSERT_NE(ik, nullptr) << "the IK controller is a current one";
  EXPECT_EQ(ik->GetChainRootObject(), Find("Neck"));
  EXPECT_EQ(ik->GetChainEndObject(), Find("Head"));

  const WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.track, nullptr) << "the hip's motion is in a current track";
  const float x0 = walk.hip->GetAnimGTT(walk.walk, 0).matrix[3].x;
  const float x10 = walk.hip->GetAnimGTT(walk.walk, 10).matrix[3].x;
  EXPECT_NEAR(x10 - x0, Stride, 1e-3f);
}

}  // namespace
