// The Picker in the running program: a document with the walker opens in the rigging context,
// where the Picker opens with the other rigging windows and lists the walker's joints, each with
// its smoothing switch. A click on a row selects that joint; Down selects the next one; a click on
// the "select all" button selects them all. In the animation context, with the walk layer's
// edit-layer switch on, every joint gets a hammer, pushed for the hip that the layer keys, and a
// click on the chest's hammer adds the chest to the layer as one command. The window in both
// states is a golden.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "rig/PickerActions.h"
#include "rig/PickerControlList.h"
#include "rig/PickerDialog.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/dialogs/DialogManager.h"

#include <gtest/gtest.h>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

class PickerSession : public UserSession {
 protected:
  static CPickerDialog* Picker() {
    return dynamic_cast<CPickerDialog*>(CDialogManager::Get()->FindDialog(&CPickerDialog::DialogReg));
  }
  // The middle of the text of row `row` of the list, left of the per-row buttons.
  static QPoint RowPoint(const CControlList* list, unsigned row) {
    const QRectangle rect = list->GetWindowRect();
    const int h = list->GetItemHeight();
    return QPoint(rect.left + 20, rect.top + static_cast<int>(row) * h + h / 2);
  }
  static QStringList RowNames(const CControlList* list) {
    QStringList names;
    for (unsigned row = 0; row < list->GetCount(); ++row) {
      QString text;
      list->GetString(row, text);
      names << text;
    }
    return names;
  }
  QImage WindowShot(const CPickerDialog* picker) {
    const QImage frame = Frame();
    const QRectangle rect = picker->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
};

TEST_F(PickerSession, TheListSelectsJointsAndItsHammersEditTheLayer) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CPickerDialog* picker = Picker();
  ASSERT_NE(picker, nullptr) << "the Picker opens with the rigging windows";
  // The rig itself, without a current pose: joints show their skin locks and smoothing switches.
  auto* walker = dynamic_cast<CCharacter*>(Find(QStringLiteral("Walker")));
  ASSERT_NE(walker, nullptr);
  Edit([&] { SetMemberValue(walker, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr)); });
  Frame();
  CControlList* list = picker->GetList();
  ASSERT_EQ(RowNames(list), JointNames);
  EXPECT_EQ(list->GetSmoothButtons().size(), static_cast<size_t>(JointNames.size()))
      << "every joint has its smoothing switch in the rigging context";
  EXPECT_EQ(list->GetLockButtons().size(), static_cast<size_t>(JointNames.size()));
  EXPECT_TRUE(list->GetHammerButtons().empty());

  // A click on the chest's row selects the chest alone.
  Click(RowPoint(list, 1));
  Frame();
  EXPECT_EQ(Selected(), JointNames[1].toStdString());
  // Down walks to the next controller.
  Key(Qt::Key_Down);
  Frame();
  EXPECT_EQ(Selected(), JointNames[2].toStdString());
  EXPECT_TRUE(pomtest::MatchesGolden(
      WindowShot(picker), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/PickerRig.png")));

  // The smoothing switch of the neck (the last selected joint) cycles it.
  auto* neck = dynamic_cast<CJoint*>(Find(JointNames[2]));
  ASSERT_NE(neck, nullptr);
  const int method = neck->GetSmoothMethod();
  CRenderPickerSmoothButton* smooth = list->GetSmoothButtons()[2];
  ASSERT_EQ(smooth->GetRowObject(), neck);
  Click(Centre(smooth->GetWindowRect()));
  Frame();
  EXPECT_EQ(neck->GetSmoothMethod(), CActionModifyNbSmoothIteration::NextMethod(method));

  // The first selection button selects every joint; the last selection stays the neck.
  Click(Centre(picker->GetButton(0)->GetWindowRect()));
  Frame();
  for (const QString& name : JointNames) EXPECT_TRUE(Find(name)->IsSelected()) << name.toStdString();
  EXPECT_TRUE(neck->IsLastSelected());

  // The animation context: the walk layer lists the hip only, until its edit-layer switch is on.
  ASSERT_TRUE(Run("ChangeInterfaceContext"));
  const WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.layer, nullptr);
  Frame();
  EXPECT_EQ(RowNames(list), QStringList{JointNames[0]});
  Edit([&] { walk.layer->ModifyFlags(CAnimStack::FlagControllerEditing, 0); });
  Frame();
  ASSERT_EQ(RowNames(list), JointNames);
  ASSERT_EQ(list->GetHammerButtons().size(), static_cast<size_t>(JointNames.size()));
  EXPECT_TRUE(list->GetHammerButtons()[0]->IsPushed());
  EXPECT_FALSE(list->GetHammerButtons()[1]->IsPushed());
  Click(RowPoint(list, 1));
  Frame();
  EXPECT_TRUE(pomtest::MatchesGolden(
      WindowShot(picker), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/PickerLayer.png")));

  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  const size_t lines = log.size();
  Click(Centre(list->GetHammerButtons()[1]->GetWindowRect()));
  Frame();
  EXPECT_TRUE(picker::HasTrack(walk.layer, Find(JointNames[1])));
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("EditStackControllers "))) << log.back().toStdString();
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_FALSE(picker::HasTrack(walk.layer, Find(JointNames[1])));
}

// A blendshape controller keyed in the current layer carries the influence slider in its row: on
// a key it shows the key's influence, light; a double click opens an edit over its thumb, and the
// value typed there goes into the selected key. The window in edit-layer mode, with the hammers
// and the slider, is a golden.
TEST_F(PickerSession, ABlendshapeRowShowsItsInfluenceAndTakesATypedOne) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CPickerDialog* picker = Picker();
  ASSERT_NE(picker, nullptr);
  ASSERT_TRUE(Run("ChangeInterfaceContext"));
  const WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.layer, nullptr);
  auto* walker = dynamic_cast<CCharacter*>(Find(QStringLiteral("Walker")));
  ASSERT_NE(walker, nullptr);
  // A face square behind the joints with one shape, and "Smile" driving it, keyed in the walk.
  CBlendshapeSimpleController* smile = nullptr;
  Edit([&] {
    CMesh* face =
        AddMesh(walker, QStringLiteral("Face"),
                {Vec4f(-30, -30, -2, 1), Vec4f(30, -30, -2, 1), Vec4f(30, 30, -2, 1), Vec4f(-30, 30, -2, 1)},
                {{0, 1, 2, 3}});
    CBlendshape* shape = AddShape(face, QStringLiteral("SmileShape"), Vec4f(0, 6, 0, 0), 6.f);
    smile = CBlendshapeFn::AddBlendshapeSimpleController(walker, QStringLiteral("Smile"), face, true, shape);
  });
  ASSERT_NE(smile, nullptr);
  CAnimTrackBlendshape* track = nullptr;
  Edit([&] {
    track = dynamic_cast<CAnimTrackBlendshape*>(smile->CreateTrack(walk.layer));
    walk.layer->CleanTrackList();
  });
  ASSERT_NE(track, nullptr);
  // The vertical channel (bit 0x4000) is the influence.
  Edit([&] {
    track->SetValue(0, 0x4000, 0.25f);
    track->SetValue(1, 0x4000, 0.75f);
    Scene()->SetCurrentTimeOnTimeLine(0);
  });
  // The layer's edit-layer switch on: every controller has its hammer, the slider stays.
  Edit([&] { walk.layer->ModifyFlags(CAnimStack::FlagControllerEditing, 0); });
  Frame();
  CControlList* list = picker->GetList();
  EXPECT_EQ(list->GetHammerButtons().size(), list->GetCount());
  ASSERT_EQ(list->GetInfluenceSliders().size(), 1u) << "the Smile row carries the slider";
  CRenderPickerBlendshapeSlide* slider = list->GetInfluenceSliders()[0];
  EXPECT_EQ(slider->GetTrack(), track);
  EXPECT_FLOAT_EQ(slider->GetValue(), 0.25f);
  EXPECT_EQ(slider->FormatFloatText(slider->GetValue()), QStringLiteral(".25"));
  // A click on the title bar gives the window the focus its frame shows.
  const QRectangle frame = picker->GetWindowRect();
  Click(QPoint(frame.left + 70, frame.top + 8));
  EXPECT_TRUE(pomtest::MatchesGolden(
      WindowShot(picker), QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/PickerInfluence.png")));

  // The first key selected, a double click on the thumb and ".5" typed: that key takes 0.5.
  ASSERT_TRUE(Run("QuickSelectFirstHalfKeys"));
  Frame();
  const QRectangle window = slider->GetWindowRect();
  const QRectangle draw = slider->GetDrawRect();
  const QRectangle thumb = slider->GetThumbRect();
  DoubleClick(QPoint(window.left + thumb.left - draw.left + thumb.Width() / 2,
                     window.top + thumb.top - draw.top + thumb.Height() / 2));
  Frame();
  ASSERT_EQ(slider->GetChildren().size(), 1u) << "the double click opens an edit";
  Type(QStringLiteral(".5"));
  Key(Qt::Key_Return);
  Frame();
  const auto influence = [&](int key) {
    std::vector<float> values;
    track->ConvertKeyToChannelValues(key, values);
    return values.size() > 14 ? values[14] : -1.f;
  };
  EXPECT_FLOAT_EQ(influence(0), 0.5f);
  EXPECT_FLOAT_EQ(influence(1), 0.75f) << "the unselected key keeps its influence";
}

}  // namespace
