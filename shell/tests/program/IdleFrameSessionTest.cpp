// Idle frames in the running program: the docked windows of the rigging and the animation layouts,
// the time line among them, keep their cached pictures while nothing changes, so that a frame in
// which nothing happened redraws none of them; a renamed character redraws the character bank.
#include "shell/tests/program/UserSession.h"

#include "animeditors/TimelineDialog.h"
#include "objectmodel/Atom.h"
#include "rig/CharacterBank.h"
#include "scene/Character.h"
#include "ui/core/RenderControl.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/host/CustomControlGL.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

class IdleFrameSession : public UserSession {
 protected:
  // The shown windows with a cached picture, after the host's per-frame refresh.
  std::vector<CRenderControl*> CachedWindows() const {
    std::vector<CRenderControl*> windows;
    for (CRenderControl* child : _host->GetRoot()->GetChildren())
      if ((child->GetStyle() & CRenderControl::StyleTextureCached) && child->IsVisible())
        windows.push_back(child);
    return windows;
  }
  // Runs the refresh that starts each frame; the windows it marked for drawing.
  std::vector<std::string> RefreshAndListRedrawn() {
    _host->makeCurrent();
    _host->GetRoot()->RecCallMessageMethod(&CRenderControl::OnRefresh);
    _host->doneCurrent();
    std::vector<std::string> redrawn;
    for (CRenderControl* window : CachedWindows())
      if (window->IsDirty()) redrawn.push_back(typeid(*window).name());
    return redrawn;
  }
};

TEST_F(IdleFrameSession, IdleFramesRedrawNoDockedWindowOfEitherLayout) {
  for (int context : {0, 1}) {
    SCOPED_TRACE(context);
    ASSERT_NE(Open(WriteCharacterDocument(QStringLiteral("idle%1.pom").arg(context), context)), nullptr);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_GE(CachedWindows().size(), 8u) << "the layout's docked windows";
    if (context == 1) {
      const std::vector<CRenderControl*> windows = CachedWindows();
      EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](CRenderControl* w) {
        return dynamic_cast<CTimelineDialog*>(w);
      })) << "the animation layout's time line";
    }
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_EQ(RefreshAndListRedrawn(), std::vector<std::string>{}) << "idle frame " << frame;
      Frame();
    }
  }
}

TEST_F(IdleFrameSession, ARenamedCharacterRedrawsTheCharacterBank) {
  ASSERT_NE(Open(WriteCharacterDocument(QStringLiteral("rename.pom"), 0)), nullptr);
  for (int i = 0; i < 3; ++i) Frame();
  CRenderControl* bank = nullptr;
  for (CRenderControl* window : CachedWindows())
    if (dynamic_cast<CCharacterBankDialog*>(window)) bank = window;
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(RefreshAndListRedrawn(), std::vector<std::string>{});
  const QRectangle r = bank->GetWindowRect();
  const QRect area(r.left, r.top, r.Width(), r.Height());
  const QImage before = Frame().copy(area);
  Edit([&] { Find(QStringLiteral("Walker"))->SetName(CAtom(QStringLiteral("Strider"))); });
  const QImage after = Frame().copy(area);
  EXPECT_NE(before, after) << "the bank's picture shows the new name";
  std::vector<std::string> rows;
  for (CRenderControl* child : bank->GetChildren())
    if (auto* list = dynamic_cast<CCharacterListCtrl*>(child))
      for (const auto& entry : list->GetEntries()) rows.push_back(entry.text.toStdString());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Strider"), rows.end());
}

}  // namespace
