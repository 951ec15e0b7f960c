// The switch between rigging and animation in the running program: Tab over the main view takes a
// rigging document to the animation context, where the Stacker and the Mixer open, and a second Tab
// brings it back. Each switch leaves one log line of its target command.
#include "shell/tests/program/UserSession.h"

#include "animeditors/MixerDialog.h"
#include "animeditors/StackerDialog.h"
#include "app/actions/UserActionManager.h"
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
  QString LastLine() const {
    const std::vector<QString>& lines = CUserActionManager::Get()->GetLogLines();
    return lines.empty() ? QString() : lines.back().section(QLatin1Char(' '), 0, 0).trimmed();
  }
};

TEST_F(InterfaceContextSession, TabSwitchesToAnimationWithItsWindowsAndBack) {
  ASSERT_NE(Open(WriteCharacterDocument("rig.pom", 0)), nullptr);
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

  Key(Qt::Key_Tab);
  Frame();
  EXPECT_EQ(Scene()->GetInterfaceContextIndex(), 0);
  EXPECT_EQ(LastLine(), QStringLiteral("ChangeInterfaceContextToRigging"));
  EXPECT_FALSE(Shows<CStackerDialog>());
}

}  // namespace
