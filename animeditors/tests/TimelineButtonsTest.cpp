// The time bar's curve-editor column: which of its buttons show for the current scene's curve
// editor state, where they sit, and what its open and close buttons run.

#include "animeditors/TimelineButtons.h"

#include "animeditors/tests/StackCommandsFixture.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <memory>

namespace {

using stackcommandstest::StackCommandsFixture;
using Column = CRenderButtonCurves;

class TimelineButtonsTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    _host = std::make_unique<CControlHost>();
    _column = new CRenderButtonCurves(_host->GetRoot(), CLocalString(705),
                                      QStringLiteral("TimeLine_But_CURVES%1.png"), QString());
  }
  void TearDown() override {
    _host.reset();
    StackCommandsFixture::TearDown();
  }
  std::vector<int> Shown() const {
    std::vector<int> shown;
    for (int k = 0; k < Column::ButtonCount; ++k)
      if (_column->GetButton(k)->IsVisible()) shown.push_back(k);
    return shown;
  }
  void SetLayout(int32_t layout, bool foreground) {
    SetMemberValue(_scene, CScene::__LayoutIndex, layout);
    SetMemberValue(_scene, CScene::__CurveboardForeground, foreground);
    Finalize("Layout");
    // Member changes reach their followers after the message, as in the program.
    CUserActionManager::Get()->AfterMessage();
  }

  std::unique_ptr<CControlHost> _host;
  CRenderButtonCurves* _column = nullptr;
};

TEST_F(TimelineButtonsTest, TheColumnShowsWhatTheCurveEditorsStateAllows) {
  const std::vector<int> open = {Column::ButtonOpen};
  const std::vector<int> editing = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, Column::ButtonClose};
  const struct {
    const char* name;
    int32_t layout;
    bool foreground;
    std::vector<int> shown;
    bool openEnabled;
  } cases[] = {
      {"hidden", CScene::LayoutSingle, false, open, true},
      {"shown", CScene::LayoutSingle, true, editing, true},
      // Four views leave no room for it, whatever the switch says.
      {"four views", CScene::LayoutFourViews, true, open, false},
      // The curve layout shows it, whatever the switch says.
      {"curve layout", CScene::LayoutCurveboard, false, editing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLayout(c.layout, c.foreground);
    _column->OnRefresh();
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(!_column->GetButton(Column::ButtonOpen)->IsDisabled(), c.openEnabled);
  }
  // The auto tangent button has no room in the column.
  EXPECT_EQ(_column->GetButton(Column::ButtonAuto)->GetLocalRect().Width(), 0);
  EXPECT_EQ(_column->GetButton(Column::ButtonAuto)->GetLocalRect().Height(), 0);
}

TEST_F(TimelineButtonsTest, OpenAndCloseToggleTheCurveEditorOfTheCurrentScene) {
  SetLayout(CScene::LayoutSingle, false);
  for (bool shownAfter : {true, false}) {
    SCOPED_TRACE(shownAfter ? "open" : "close");
    CUserActionManager* manager = CUserActionManager::Get();
    manager->AfterMessage();
    _column->OnMenuButtonClicked(shownAfter ? Column::TextOpen : Column::TextClose);
    manager->AfterMessage();
    EXPECT_EQ(_scene->CurveboardToDisplay(), shownAfter);
    // The column follows the scene's switch at once.
    EXPECT_EQ(_column->GetButton(Column::ButtonOpen)->IsVisible(), !shownAfter);
    EXPECT_EQ(_column->GetButton(Column::ButtonClose)->IsVisible(), shownAfter);
  }
}

TEST_F(TimelineButtonsTest, TheButtonsStackUpTheColumnsRightEdge) {
  const int width = _column->GetLocalRect().Width();
  const auto rect = [this](int k) { return _column->GetButton(k)->GetLocalRect(); };
  for (int k = 0; k < Column::ButtonCount; ++k) {
    if (k == Column::ButtonAuto) continue;
    SCOPED_TRACE(k);
    EXPECT_EQ(rect(k).left + rect(k).Width(), width);
  }
  EXPECT_EQ(rect(0).top, 0);
  // A wider gap after the two framing buttons.
  EXPECT_EQ(rect(2).top, rect(1).top + rect(1).Height() + CRenderEngine::TimeLineButtonVerticalOffset +
                             CRenderEngine::TimeLineButtonVerticalGap);
  EXPECT_EQ(rect(6).top, rect(4).top + rect(4).Height() + CRenderEngine::TimeLineButtonVerticalGap);
  EXPECT_EQ(rect(Column::ButtonOpen).top, rect(Column::ButtonClose).top);
}

}  // namespace
