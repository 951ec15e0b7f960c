// The Transform window in the running program: it opens with the rigging context's windows and
// shows the joint the user clicks; a value typed into its move Y row moves the joint in one command.
// In the animation context it shows the walk layer's keys of the hip, greyed between keys, with the
// space-switching row; unkeyed channels leave their rows empty. Each state is compared with its
// golden picture.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "scene/Object3D.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/TransformChannelRows.h"
#include "transformui/TransformDialog.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

namespace {

class TransformWindowSession : public UserSession {
 protected:
  CTransformDialog* Window() const {
    return dynamic_cast<CTransformDialog*>(CDialogManager::Get()->FindDialog(&CTransformDialog::DialogReg));
  }
  static QPoint TextOf(const CRenderControl* edit) {
    const QRectangle rect = edit->GetWindowRect();
    return QPoint(rect.right - rect.Width() / 4, (rect.top + rect.bottom) / 2);
  }
  bool WindowMatches(const char* golden) {
    const QImage shown = Frame();
    const QRectangle rect = Window()->GetWindowRect();
    return pomtest::MatchesGolden(
        shown.copy(rect.left, rect.top, rect.Width(), rect.Height()),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QLatin1String(golden));
  }
  static int State(CTransformDialog* window, unsigned channel, float* value = nullptr) {
    return dynamic_cast<CRenderFloatEditBase*>(window->GetEdit(channel))->ReadValue(value);
  }
};

TEST_F(TransformWindowSession, ATypedValueMovesTheClickedJointInOneCommand) {
  ASSERT_NE(Open(WriteCharacterDocument("rig.pom", 0)), nullptr);
  Frame();
  CTransformDialog* window = Window();
  ASSERT_NE(window, nullptr) << "the Transform window opens with the rigging windows";
  ASSERT_TRUE(window->IsVisible());

  CObject3D* hip = Find("Hip");
  ASSERT_NE(hip, nullptr);
  Click(ScreenOf("Hip"));
  Frame();
  ASSERT_EQ(Selected(), "Hip");
  EXPECT_EQ(window->GetShownObject(), hip);
  EXPECT_EQ(window->GetShownTrack(), nullptr);
  EXPECT_EQ(State(window, 1), CRenderFloatEditBase::ValueEditable);
  EXPECT_EQ(State(window, 7), CRenderFloatEditBase::ValueReadOnly);
  EXPECT_TRUE(WindowMatches("TransformWindowRig.png"));

  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  Click(TextOf(window->GetEdit(1)));
  Type(QStringLiteral("7.5"));
  Key(Qt::Key_Return);
  Frame();
  const std::vector<QString>& log = CUserActionManager::Get()->GetLogLines();
  ASSERT_EQ(static_cast<size_t>(log.size()), lines + 1);
  EXPECT_TRUE(log.back().startsWith(QStringLiteral("SetPivotChannelValue "))) << log.back().toStdString();
  // The text is in the scene's length unit, the value in scene units.
  float typed = 0.f;
  ASSERT_TRUE(Scene()->ScanUnitText(QStringLiteral("7.5"), typed));
  float y = 0.f;
  EXPECT_EQ(State(window, 1, &y), CRenderFloatEditBase::ValueEditable);
  EXPECT_NEAR(y, typed, 1e-3f);
}

TEST_F(TransformWindowSession, TheWalkLayerShowsKeyedGreyedAndUnkeyedRows) {
  ASSERT_NE(Open(WriteCharacterDocument("walk.pom", 1)), nullptr);
  const WalkLayer walk = MakeWalkLayerCurrent();
  ASSERT_NE(walk.track, nullptr);
  Frame();
  CTransformDialog* window = Window();
  ASSERT_NE(window, nullptr) << "the Transform window opens with the animation windows";
  Click(ScreenOf("Hip"));
  Frame();
  ASSERT_EQ(Selected(), "Hip");
  EXPECT_EQ(window->GetShownTrack(), walk.track);
  EXPECT_EQ(State(window, 0), CRenderFloatEditBase::ValueEditable);
  auto* space = dynamic_cast<CRenderSpaceSwitchingChannelEdit*>(window->GetEdit(16));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->GetSpaceCaption(), QStringLiteral("Parent"));
  EXPECT_TRUE(WindowMatches("TransformWindowKeyed.png"));

  // Between the keys at 0 and 10 the hip is half-way along its stride, greyed.
  Edit([&] {
    SetMemberValue(walk.walk, CAnimation::__CurrentTime, int32_t(5));
    SetMemberValue(Scene(), CScene::__Time, int32_t(5));
  });
  Frame();
  float x = 0.f;
  EXPECT_EQ(State(window, 0, &x), CRenderFloatEditBase::ValueReadOnly);
  EXPECT_NEAR(x, Stride / 2.f, 0.5f);
  EXPECT_TRUE(WindowMatches("TransformWindowGreyed.png"));

  // A track keying only its moves leaves the other rows empty and their key switches out.
  Edit([&] { SetMemberValue(walk.track, CAnimTrackBase::__ChannelMask, uint32_t(0x7)); });
  Frame();
  EXPECT_EQ(window->GetKeyedMask() & 0x1FFu, 0x7u);
  EXPECT_EQ(State(window, 4), CRenderFloatEditBase::ValueNone);
  EXPECT_TRUE(WindowMatches("TransformWindowUnkeyed.png"));
}

}  // namespace
