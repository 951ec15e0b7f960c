// The switch between rigging and animation in the running program: Tab over the main view takes a
// rigging document to the animation context, where the Stacker and the Mixer open, and a second Tab
// brings it back. Each switch leaves one log line of its target command. The walker is settled
// first (its reference pose as when rigging was last left, no controller new), so that leaving
// rigging asks nothing.
#include "shell/tests/program/UserSession.h"

#include "animeditors/MixerDialog.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/TimelineDialog.h"
#include "app/actions/UserActionManager.h"
#include "rig/LeavingRigMode.h"
#include "scene/Character.h"
#include "scene/Scene.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

namespace {

class InterfaceContextSession : public UserSession {
 protected:
  template <class Dialog>
  bool Shows() const {
    for (CRenderControl* child : _host->GetRoot()->GetChildren())
      if (dynamic_cast<Dialog*>(child) && child->IsVisible()) return true;
    return false;
  }
  // The last command logged, leaving out the time bar's framing of an animation it shows for the
  // first time.
  QString LastLine() const {
    const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const QString name = it->section(QLatin1Char(' '), 0, 0).trimmed();
      if (name != QLatin1String("TimelineFocusAnimation")) return name;
    }
    return QString();
  }
};

TEST_F(InterfaceContextSession, TabSwitchesToAnimationWithItsWindowsAndBack) {
  ASSERT_NE(Open(WriteCharacterDocument("rig.pom", 0)), nullptr);
  auto* walker = dynamic_cast<CCharacter*>(Find(QStringLiteral("Walker")));
  ASSERT_NE(walker, nullptr);
  Edit([&] {
    CActionRecomputeAnimationsAndUpdateRefPoseOld::UpdateRefPoseOld(walker);
    for (size_t i = 0; i < walker->GetControllers().GetCount(); ++i)
      walker->GetControllers().GetAt(i)->ModifyFlags(0, CObject3D::FlagNewController);
  });
  Frame();
  ASSERT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  EXPECT_FALSE(Shows<CStackerDialog>());
  EXPECT_FALSE(Shows<CMixerDialog>());

  Key(Qt::Key_Tab);
  Frame();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 1);
  EXPECT_EQ(LastLine(), QStringLiteral("ChangeInterfaceContextToAnimation"));
  EXPECT_TRUE(Shows<CStackerDialog>());
  EXPECT_TRUE(Shows<CMixerDialog>());
  EXPECT_TRUE(Shows<CTimelineDialog>());

  Key(Qt::Key_Tab);
  Frame();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  EXPECT_EQ(LastLine(), QStringLiteral("ChangeInterfaceContextToRigging"));
  EXPECT_FALSE(Shows<CStackerDialog>());
}

}  // namespace
