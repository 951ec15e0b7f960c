// The GL host under Xvfb: Qt input translated and routed (QTest events), picking, timers and
// autosave, the frame and its background, the golden images of the main screen.
#include "ui/host/CustomControlGL.h"

#include "app/actions/UserActionInfoBase.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/services/LogProgressManager.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/AccessorBase.h"
#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tests/support/HostSurfaceFormat.h"
#include "tests/support/ScreenshotCompare.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/controls/LogBarCtrl.h"
#include "ui/controls/LogProgressBaseCtrl.h"
#include "ui/controls/ProgressBarCtrl.h"
#include "ui/core/ControlGroup.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/CurveboardStub.h"
#include "ui/core/DragAutoScroll.h"
#include "ui/core/GLHostHooks.h"
#include "ui/core/HostInput.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/UiHooks.h"
#include "ui/core/ViewInputReceiver.h"
#include "ui/dialogs/LogDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLFunctions_3_3_Core>
#include <QSignalSpy>
#include <QSurfaceFormat>
#include <QTest>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

const char* const kButtons[] = {"L", "M", "R", "LR"};

// A control over a rectangle of the host that records what reaches it.
class Target : public CRenderControl {
 public:
  Target(CRenderControl* parent, const std::string& label, QRectangle rect, int acceptance = 1)
      : CRenderControl(parent, CLocalString(0)), label(label), acceptance(acceptance) {
    SetLocalRect(rect);
  }
  ~Target() override { Log().push_back(label + " deleted"); }
  int CanPick(unsigned) override { return acceptance; }
  void PaintPick(unsigned& pickId) override {
    if (paintFirstIdentifier) {
      // The very first identifier of a pass, as the root's first scroll-bar part would draw it.
      if (CRenderEngine* engine = CRenderEngine::GetOrNot())
        engine->DrawRect(GetDrawRect(), GetPickColor(0xFF000001u));
      ++pickId;
      return;
    }
    controlpaint::PaintPickRect(GetDrawRect(), pickId);
  }
  void OnLButtonDown(unsigned, QPoint, unsigned) override { Log().push_back(label + " down L"); }
  void OnRButtonDown(unsigned, QPoint, unsigned) override { Log().push_back(label + " down R"); }
  void OnLButtonUp(unsigned, QPoint, unsigned) override { Log().push_back(label + " up L"); }
  bool OnKeyDown(int, int, unsigned) override {
    Log().push_back(label + " key");
    return false;
  }
  void OnLoseCapture() override {
    Log().push_back(label + " lost");
    if (releasesCapture) ReleaseCapture();
  }
  void OnTimer(unsigned& id) override { Log().push_back(label + " tick " + std::to_string(id)); }
  void OnTimerCreated(unsigned id) override { createdTimer = id; }
  QString GetToolTipText(unsigned) override { return QStringLiteral("Frame the selection"); }
  bool HasToolTipTextShortcut() override { return true; }
  QString GetToolTipTextShortcut() override { return QStringLiteral("F"); }
  std::string label;
  int acceptance;
  bool paintFirstIdentifier = false;
  bool releasesCapture = true;
  unsigned createdTimer = 0;
};

class RecordingAutoScroll : public CDragAutoScroll {
 public:
  void OnTimer(unsigned& id) override { Log().push_back("autoscroll tick " + std::to_string(id)); }
};

class RecordingCurveboard : public CCurveboardStub {
 public:
  using CCurveboardStub::CCurveboardStub;
  void PaintViewport() override { Log().push_back("curve"); }
};

bool s_drawCurveFront = false;
int s_viewPicks = 0;

// The views' input, logged; a press may also start an orbit (the host's navigation state).
class RecordingViews : public CViewInputReceiver {
 public:
  void OnViewButtonDown(int button, unsigned, QPoint) override {
    Log().push_back(std::string("view down ") + kButtons[button]);
    if (pressOrbits) CCustomControlGL::GetRenderingHost()->GetInput()._viewManipMode = 1;
  }
  void OnViewButtonUp(int button, unsigned, QPoint) override {
    Log().push_back(std::string("view up ") + kButtons[button]);
  }
  void OnViewMouseMove(unsigned, QPoint) override {}
  void OnViewCaptureLost(CDataObject*) override {}
  bool pressOrbits = false;
};

RecordingViews s_views;

void InstallRecordingHooks() {
  s_views.pressOrbits = false;
  CGLHostHooks& hooks = GLHostHooks();
  hooks = CGLHostHooks();
  hooks.renderViews = [](CTextureContext*, CTextureContext*) { Log().push_back("views"); };
  hooks.drawCurveFront = [] { return s_drawCurveFront; };
  hooks.createCurveboard = [](CRenderControl* root) -> CRenderControl* {
    return new RecordingCurveboard(root);
  };
  hooks.drawViewPick = [](unsigned&) { ++s_viewPicks; };
}

void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class GLHost : public testing::Test {
 protected:
  static void SetUpTestSuite() { s_saved = pomtest::UseHostSurfaceFormat(); }
  static void TearDownTestSuite() { QSurfaceFormat::setDefaultFormat(s_saved); }

  void SetUp() override {
    Log().clear();
    s_drawCurveFront = false;
    s_viewPicks = 0;
    InstallRecordingHooks();
    host = new CCustomControlGL(nullptr);
    host->resize(800, 600);
    QSignalSpy loaded(host, &CCustomControlGL::loaded);
    host->show();
    ASSERT_TRUE(loaded.count() == 1 || loaded.wait(30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    ASSERT_TRUE(host->IsCreated());
    host->GetInput().SetViewReceiver(&s_views);
    Pump();
    Log().clear();
  }
  void TearDown() override {
    delete host;
    host = nullptr;
    GLHostHooks() = CGLHostHooks();
    UiHooks() = CUiHooks();
    pomtest::ReleaseWorkspace();
  }

  CControlHost& Controls() { return *host->GetControlHost(); }
  CRenderControl* Root() { return host->GetRoot(); }
  void Move(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, p, host->mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(host, &move);
  }
  CRenderControl* Pick(QPoint p, unsigned& part) {
    host->makeCurrent();
    CRenderControl* c = host->InterfacePick(p, part);
    host->doneCurrent();
    return c;
  }

  CCustomControlGL* host = nullptr;
  static QSurfaceFormat s_saved;
};
QSurfaceFormat GLHost::s_saved;

// The point (300, 300) is empty view space; the controls of the tests lie elsewhere.
const QPoint kEmpty(300, 300);

TEST_F(GLHost, ButtonChordsAreTranslated) {
  struct Step {
    bool press;
    Qt::MouseButton button;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> expected;
  } cases[] = {
      {"right pressed while left held, right released first",
       {{true, Qt::LeftButton}, {true, Qt::RightButton}, {false, Qt::RightButton}, {false, Qt::LeftButton}},
       {"view down L", "view up L", "view down LR", "view up LR", "view down L", "view up L"}},
      {"left pressed while right held, left released first",
       {{true, Qt::RightButton}, {true, Qt::LeftButton}, {false, Qt::LeftButton}, {false, Qt::RightButton}},
       {"view down R", "view up R", "view down LR", "view up LR", "view down R", "view up R"}},
      {"middle alone", {{true, Qt::MiddleButton}, {false, Qt::MiddleButton}}, {"view down M", "view up M"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Log().clear();
    for (const Step& s : k.steps) {
      // Through the window, which keeps track of the buttons held.
      if (s.press)
        QTest::mousePress(host->windowHandle(), s.button, Qt::NoModifier, kEmpty);
      else
        QTest::mouseRelease(host->windowHandle(), s.button, Qt::NoModifier, kEmpty);
    }
    EXPECT_EQ(Log(), k.expected);
  }
}

TEST_F(GLHost, ClickAcceptanceDecidesDeliveryAndFocus) {
  struct Case {
    int acceptance;
    std::vector<std::string> expected;
    bool focused;
  } cases[] = {
      {0, {"view down L", "view up L"}, false},
      {1, {"T down L", "T up L"}, true},
      {2, {"T down L", "T up L"}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.acceptance);
    auto* target = new Target(Root(), "T", QRectangle(100, 100, 199, 199), k.acceptance);
    Log().clear();
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_EQ(Log(), k.expected);
    EXPECT_EQ(Controls().GetFocus() == target, k.focused);
    Controls().SetFocus(nullptr);
    target->DestroyWindow();
    host->DestroyControls();
    Log().clear();
  }
}

TEST_F(GLHost, AClickOnATabGroupMemberReachesItsCurrentMember) {
  auto* a = new Target(Root(), "A", QRectangle(100, 100, 199, 129));
  auto* b = new Target(Root(), "B", QRectangle(100, 140, 199, 169));
  std::vector<CRenderControl*> members{a, b};
  CControlGroup* group = host->MakeGroup(&members);
  Controls().SetFocus(a);
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  EXPECT_EQ(Log(), std::vector<std::string>{"A down L"});
  EXPECT_EQ(Controls().GetFocus(), b);  // the click then moves the focus
  QTest::mouseRelease(host, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
  host->DeleteGroup(group);
}

TEST_F(GLHost, UnderAModalBoxEmptySpaceTakesNoClickAndOnlyDropListsClose) {
  auto* box = new Target(Root(), "box", QRectangle(500, 100, 699, 199));
  box->SetModal();
  auto* menu = new Target(Root(), "menu", QRectangle(20, 400, 119, 499));
  auto* dropList = new Target(Root(), "drop", QRectangle(140, 400, 239, 499));
  Controls().AddPopup(CControlHost::PopupContextMenus, menu);
  Controls().AddPopup(CControlHost::PopupDropLists, dropList);
  (void)dropList;
  QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, kEmpty);
  host->DestroyControls();
  EXPECT_EQ(Log(), std::vector<std::string>{"drop deleted"});
  EXPECT_EQ(Controls().GetPopups(CControlHost::PopupContextMenus).count(menu), 1u);
  // Outside the box, controls under the pointer are not picked either.
  unsigned part = 0;
  EXPECT_EQ(Pick(QPoint(50, 450), part), nullptr);
  EXPECT_EQ(Pick(QPoint(550, 150), part), box);
}

TEST_F(GLHost, KeysGoNowhereDuringACameraDrag) {
  auto* field = new Target(Root(), "field", QRectangle(100, 100, 199, 199));
  Controls().SetFocus(field);
  static int commands = 0;
  commands = 0;
  // A registered command that counts its runs.
  struct CountedCommand : CUserActionInfoBase {
    CountedCommand() : CUserActionInfoBase(QStringLiteral("CommandOfK"), 0) {}
    bool CanSelfExec() const override { return true; }
    void SelfExec() const override { ++commands; }
  } command;
  UiHooks().shortcutAction = [](int key, bool, unsigned modifiers) {
    return key == Qt::Key_K && modifiers == 0 ? CAtom("CommandOfK") : CAtom();
  };
  // A view press starts an orbit.
  s_views.pressOrbits = true;
  QTest::mousePress(host, Qt::LeftButton, Qt::NoModifier, kEmpty);
  Log().clear();
  QTest::keyClick(host, Qt::Key_K);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(commands, 0);
  host->GetInput()._viewManipMode = 0;
  QTest::keyClick(host, Qt::Key_K);
  EXPECT_EQ(Log(), std::vector<std::string>{"field key"});
  EXPECT_EQ(commands, 1);
}

TEST_F(GLHost, TooltipCarriesTheShortcutAndShowsWhenItsTimerFires) {
  new Target(Root(), "T", QRectangle(100, 100, 199, 199));
  Move(QPoint(150, 150));
  EXPECT_EQ(host->GetInput().GetTooltipText(), QStringLiteral("Frame the selection (Press F)"));
  host->on_tooltipTimer();
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Frame the selection (Press F)"));
  Move(kEmpty);  // moving while shown hides it (Qt fades it out)
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000));
  EXPECT_TRUE(host->GetInput().GetTooltipText().isEmpty());
}

// Each mouse event picks once, and each pick brings the tree up to date once.
TEST_F(GLHost, AMouseMoveRefreshesTheTreeOnce) {
  struct Counting : CRenderControl {
    using CRenderControl::CRenderControl;
    void OnRefresh() override { ++refreshes; }
    int refreshes = 0;
  };
  auto* counting = new Counting(host->GetRoot(), CLocalString(0));
  Move(QPoint(10, 300));
  EXPECT_EQ(counting->refreshes, 1);
  counting->DestroyWindow();
  host->DestroyControls();
}

TEST_F(GLHost, ALostButtonReleaseUnwindsEveryCaptureEvenAHolderThatKeepsIt) {
  auto* a = new Target(Root(), "A", QRectangle(100, 100, 199, 199));
  auto* b = new Target(Root(), "B", QRectangle(300, 100, 399, 199));
  b->releasesCapture = false;  // a faulty holder: it never lets go
  a->SetCapture();
  b->SetCapture();
  host->SendFakeMouseEvent();
  EXPECT_TRUE(Controls().GetCaptureStack().empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"B lost", "A lost"}));
}

TEST_F(GLHost, InterfacePickingAtTheEdgesAndTheFirstIdentifier) {
  auto* whole = new Target(Root(), "W", QRectangle(0, 0, 799, 599));
  unsigned part = 99;
  struct Case {
    QPoint point;
    bool hit;
  } cases[] = {{{0, 0}, true},      {{799, 599}, true},  {{799, 0}, true},
               {{800, 599}, false}, {{799, 600}, false}, {{-1, 10}, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.point.x() << "," << k.point.y());
    EXPECT_EQ(Pick(k.point, part), k.hit ? whole : nullptr);
    if (!k.hit) {
      EXPECT_EQ(part, 0u);
    }
  }
  EXPECT_EQ(Pick(QPoint(400, 300), part), whole);
  EXPECT_EQ(part, 4u);  // its first client part, after its four scroll-bar parts
  // Drawn with alpha 255, the first identifier of a pass reads back as 1: the root's part 0.
  whole->paintFirstIdentifier = true;
  whole->Invalidate();  // it draws differently
  EXPECT_EQ(Pick(QPoint(400, 300), part), Root());
  EXPECT_EQ(part, 0u);
}

// A pick draws only what can cover its point: controls away from it are neither drawn nor given
// identifiers, and the answer is the same as with every control drawn.
TEST_F(GLHost, InterfacePickingDrawsOnlyTheControlsUnderThePoint) {
  struct Counted : Target {
    using Target::Target;
    void PaintPick(unsigned& pickId) override {
      ++paints;
      Target::PaintPick(pickId);
    }
    int paints = 0;
  };
  auto* left = new Counted(Root(), "left", QRectangle(10, 50, 209, 249));
  auto* right = new Counted(Root(), "right", QRectangle(300, 50, 499, 249));
  auto* inLeft = new Counted(left, "in left", QRectangle(20, 20, 69, 39));
  auto* inRight = new Counted(right, "in right", QRectangle(20, 20, 69, 39));
  unsigned part = 0;
  struct Case {
    QPoint point;
    CRenderControl* expected;
  } cases[] = {{{35, 75}, inLeft}, {{15, 55}, left}, {{325, 75}, inRight}, {{250, 100}, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.point.x() << "," << k.point.y());
    for (Counted* c : {left, right, inLeft, inRight}) c->paints = 0;
    EXPECT_EQ(Pick(k.point, part), k.expected);
    EXPECT_EQ(part, k.expected ? 4u : 0u);
    for (Counted* c : {left, right, inLeft, inRight}) {
      const QRectangle r = c->GetWindowRect();
      const bool covers =
          k.point.x() >= r.left && k.point.x() <= r.right && k.point.y() >= r.top && k.point.y() <= r.bottom;
      EXPECT_EQ(c->paints, covers ? 1 : 0) << c->label;
    }
  }
}

// A pick at the point of the previous one reuses its answer while the tree is unchanged and no
// frame was drawn; a moved control, a repaint request or a frame makes it pick again.
TEST_F(GLHost, InterfacePickingAgainAtTheSamePointDrawsOnlyAfterAChange) {
  auto* a = new Target(Root(), "A", QRectangle(10, 50, 109, 149));
  unsigned part = 0;
  const QPoint p(50, 100);
  EXPECT_EQ(Pick(p, part), a);
  const int passes = host->GetInterfacePickPassCount();
  EXPECT_EQ(Pick(p, part), a);
  EXPECT_EQ(part, 4u);
  EXPECT_EQ(host->GetInterfacePickPassCount(), passes);
  EXPECT_EQ(Pick(QPoint(51, 100), part), a);  // another pixel
  EXPECT_EQ(host->GetInterfacePickPassCount(), passes + 1);
  EXPECT_EQ(Pick(QPoint(51, 100), part), a);
  EXPECT_EQ(host->GetInterfacePickPassCount(), passes + 1);
  a->SetLocalRect(QRectangle(200, 50, 299, 149));  // layout alone, no repaint request
  EXPECT_EQ(Pick(QPoint(51, 100), part), nullptr);
  auto* b = new Target(Root(), "B", QRectangle(40, 90, 59, 109));
  EXPECT_EQ(Pick(QPoint(51, 100), part), b);
  const int beforeFrame = host->GetInterfacePickPassCount();
  host->grabFramebuffer();
  EXPECT_EQ(Pick(QPoint(51, 100), part), b);
  EXPECT_EQ(host->GetInterfacePickPassCount(), beforeFrame + 1);
  b->DestroyWindow();
  EXPECT_EQ(Pick(QPoint(51, 100), part), nullptr);
}

TEST_F(GLHost, TheWholeViewPassIsRedoneOnlyAfterAReleaseAWheelOrAKey) {
  struct Case {
    const char* what;
    void (*between)(CCustomControlGL*);
    int passes;
  } cases[] = {
      {"nothing", [](CCustomControlGL*) {}, 1},
      {"mouse move",
       [](CCustomControlGL* h) {
         QMouseEvent move(QEvent::MouseMove, QPoint(5, 300), h->mapToGlobal(QPoint(5, 300)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
         QApplication::sendEvent(h, &move);
       },
       1},
      {"release", [](CCustomControlGL* h) { QTest::mouseClick(h, Qt::LeftButton, Qt::NoModifier, kEmpty); },
       2},
      {"key", [](CCustomControlGL* h) { QTest::keyClick(h, Qt::Key_Q); }, 2},
      {"wheel",
       [](CCustomControlGL* h) {
         QWheelEvent wheel(QPointF(kEmpty), QPointF(h->mapToGlobal(kEmpty)), QPoint(), QPoint(0, 120),
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
         QApplication::sendEvent(h, &wheel);
       },
       2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    host->GetInput()._pickDataValid = false;
    const int before = host->GetPickPassCount();
    host->makeCurrent();
    host->PreparePickingData(false, kEmpty, QRectangle(0, 0, 799, 599), false);
    host->doneCurrent();
    k.between(host);
    host->makeCurrent();
    host->PreparePickingData(false, kEmpty, QRectangle(0, 0, 799, 599), false);
    host->doneCurrent();
    EXPECT_EQ(host->GetPickPassCount() - before, k.passes);
  }
  std::vector<unsigned> cache;
  host->GetPickingDataCache(cache);
  EXPECT_EQ(cache.size(), size_t(200 * 150));  // a quarter of the width and of the height
}

TEST_F(GLHost, ControlTimersReachTheirControlThenTheAutoScroll) {
  Controls().SetDragAutoScroll(std::make_unique<RecordingAutoScroll>());
  auto* target = new Target(Root(), "T", QRectangle(100, 100, 199, 199));
  const unsigned id = host->CreateTimer(target, 100000, true);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(target->createdTimer, id);
  QTimerEvent tick(static_cast<int>(id));
  QApplication::sendEvent(host, &tick);
  const std::string n = std::to_string(id);
  EXPECT_EQ(Log(), (std::vector<std::string>{"T tick " + n, "autoscroll tick " + n}));
  // The autosave tick only marks the save as due.
  Log().clear();
  host->Init();
  QTimerEvent autosave(static_cast<int>(host->GetAutosaveTimerId()));
  QApplication::sendEvent(host, &autosave);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(host->IsAutosaveDue());
  host->OnIdle();
  EXPECT_FALSE(host->IsAutosaveDue());
  host->DestroyTimer(target, id);
  EXPECT_EQ(Controls().TimerCount(), 0u);
}

// A view press restarts the long-click delay; its first tick marks the long click, which the next
// frame consumes together with the timer.
TEST_F(GLHost, LongClickTimer) {
  static int longClicks = 0;
  longClicks = 0;
  GLHostHooks().handleLongClick = [] { ++longClicks; };
  host->RegenerateLongClickTimer();
  const unsigned first = Controls().HostTimerCount();
  EXPECT_EQ(first, 1u);
  // The tick of an unknown timer is ignored.
  QTimerEvent unknown(123456);
  QApplication::sendEvent(host, &unknown);
  EXPECT_FALSE(host->IsLongClickFired());
  host->RegenerateLongClickTimer();  // a second press: one timer still
  EXPECT_EQ(Controls().HostTimerCount(), 1u);
  // Find the long-click timer among the host's own timers by ticking them all.
  for (unsigned id = 1; id < 4096 && !host->IsLongClickFired(); ++id) {
    if (Controls().IsTimerRecorded(id) && !Controls().GetTimerOwner(id)) {
      QTimerEvent tick(static_cast<int>(id));
      QApplication::sendEvent(host, &tick);
    }
  }
  EXPECT_TRUE(host->IsLongClickFired());
  EXPECT_EQ(longClicks, 1);
  EXPECT_TRUE(host->NeedsRepaint());
  host->RegenerateLongClickTimer();  // a press before the frame: the flag clears
  EXPECT_FALSE(host->IsLongClickFired());
  host->grabFramebuffer();
  EXPECT_EQ(Controls().HostTimerCount(), 1u);  // the frame leaves a timer that has not fired
  for (unsigned id = 1; id < 4096 && !host->IsLongClickFired(); ++id) {
    if (Controls().IsTimerRecorded(id) && !Controls().GetTimerOwner(id)) {
      QTimerEvent tick(static_cast<int>(id));
      QApplication::sendEvent(host, &tick);
    }
  }
  ASSERT_TRUE(host->IsLongClickFired());
  host->grabFramebuffer();  // consumes the long click and its timer
  EXPECT_FALSE(host->IsLongClickFired());
  EXPECT_EQ(Controls().HostTimerCount(), 0u);
}

TEST_F(GLHost, AutosaveTimer) {
  host->Init();
  EXPECT_NE(host->GetAutosaveTimerId(), 0u);
  EXPECT_EQ(host->GetAutosaveIntervalMs(), 600000u);
  host->SetAutosaveTime(0);
  EXPECT_EQ(host->GetAutosaveTimerId(), 0u);
  EXPECT_EQ(host->GetAutosaveIntervalMs(), 600000u);
  host->SetAutosaveTime(5);
  EXPECT_NE(host->GetAutosaveTimerId(), 0u);
  EXPECT_EQ(host->GetAutosaveIntervalMs(), 300000u);
  EXPECT_EQ(Controls().HostTimerCount(), 1u);
}

// Exit switches autosave off and its Cancel switches it on: the state before comes back.
TEST_F(GLHost, ExitThenCancelRestoresTheAutosaveStateBefore) {
  host->Init();
  host->SetAutosaveTime(0);
  host->EnableAutosave(false);
  host->EnableAutosave(true);
  EXPECT_EQ(host->GetAutosaveTimerId(), 0u);
  EXPECT_EQ(Controls().HostTimerCount(), 0u);

  host->SetAutosaveTime(5);
  host->EnableAutosave(false);
  EXPECT_EQ(Controls().HostTimerCount(), 0u);
  host->EnableAutosave(true);
  host->EnableAutosave(true);
  EXPECT_NE(host->GetAutosaveTimerId(), 0u);
  EXPECT_EQ(Controls().HostTimerCount(), 1u);
}

TEST_F(GLHost, RepaintRequestsMergeAndNothingInvalidatedDrawsNothing) {
  const int before = host->GetFrameCount();
  host->Invalidate();
  Root()->Invalidate();
  host->Invalidate();
  host->NeedUpdateRender();
  host->NeedUpdateRender();
  Pump();
  EXPECT_EQ(host->GetFrameCount(), before + 1);
  host->NeedUpdateRender();
  Pump();
  EXPECT_EQ(host->GetFrameCount(), before + 1);
}

// Reads the left texel of row `row` of a background texture (row 0 is the top of the views).
RGBAi Texel(CCustomControlGL* host, int index, int row) {
  host->makeCurrent();
  QOpenGLFunctions_3_3_Core* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
  std::vector<uint8_t> pixels(size_t(4) * 600 * 4);
  gl->glBindTexture(GL_TEXTURE_2D, host->GetViewBackground(index)->GetTextureID());
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl->glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  gl->glBindTexture(GL_TEXTURE_2D, 0);
  host->doneCurrent();
  const size_t at = size_t(row) * 4 * 4;
  return RGBAi{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}
RGBAi TopTexel(CCustomControlGL* host, int index) {
  return Texel(host, index, 0);
}
RGBAi BottomTexel(CCustomControlGL* host, int index) {
  return Texel(host, index, 599);
}

testing::AssertionResult Near(const RGBAi& expected, const RGBAi& actual) {
  const bool near = std::abs(expected.r - actual.r) <= 1 && std::abs(expected.g - actual.g) <= 1 &&
                    std::abs(expected.b - actual.b) <= 1;
  if (near) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                     << int(expected.b) << "), got (" << int(actual.r) << ", "
                                     << int(actual.g) << ", " << int(actual.b) << ")";
}

TEST_F(GLHost, BackgroundColoursAndTheirChange) {
  host->grabFramebuffer();
  EXPECT_TRUE(Near(RGBAi{68, 68, 89, 255}, host->GetBackgroundColor(0)));
  EXPECT_TRUE(Near(RGBAi{25, 29, 51, 255}, host->GetBackgroundColor(1)));
  EXPECT_EQ(host->GetBackgroundColor(0).a, 255);
  EXPECT_TRUE(Near(RGBAi{68, 68, 89, 255}, TopTexel(host, 0)));
  EXPECT_TRUE(Near(RGBAi{61, 61, 80, 229}, TopTexel(host, 1)));  // 90 %, truncated

  EXPECT_TRUE(Near(RGBAi{25, 29, 51, 255}, BottomTexel(host, 0)));

  // Each colour changed in the colours preferences, as the colour picker writes it, reaches the
  // textures at the next frame, without anybody telling the host.
  CColorsPreferences* colors = CPreferences::Get()->GetPrefNode<CColorsPreferences>();
  ASSERT_NE(colors, nullptr);
  SetMemberValue(colors, CColorsPreferences::__FirstColorGradient, RGBAi{255, 255, 255, 255});
  EXPECT_TRUE(host->NeedsRepaint());
  host->grabFramebuffer();
  EXPECT_TRUE(Near(RGBAi{255, 255, 255, 255}, TopTexel(host, 0)));
  EXPECT_TRUE(Near(RGBAi{229, 229, 229, 229}, TopTexel(host, 1)));
  EXPECT_TRUE(Near(RGBAi{25, 29, 51, 255}, BottomTexel(host, 0)));
  SetMemberValue(colors, CColorsPreferences::__SecondColorGradient, RGBAi{0, 100, 200, 255});
  EXPECT_TRUE(host->NeedsRepaint());
  host->grabFramebuffer();
  EXPECT_TRUE(Near(RGBAi{0, 100, 200, 255}, BottomTexel(host, 0)));
  EXPECT_TRUE(Near(RGBAi{0, 90, 180, 229}, BottomTexel(host, 1)));
  // The single-colour choice is drawn into the textures too: they are filled again.
  SetMemberValue(colors, CColorsPreferences::__SingleOrGradientColor, int32_t{0});
  host->grabFramebuffer();
  EXPECT_TRUE(Near(RGBAi{255, 255, 255, 255}, BottomTexel(host, 0)));
  // A member the background does not use leaves the textures alone.
  host->NeedUpdateRender();  // takes the pending repaint request
  Pump();
  ASSERT_FALSE(host->NeedsRepaint());
  SetMemberValue(colors, CColorsPreferences::__JointsColor, RGBAi{1, 2, 3, 255});
  EXPECT_FALSE(host->NeedsRepaint());

  // Without a colours node the defaults come back.
  colors->Erase();
  host->grabFramebuffer();
  EXPECT_TRUE(Near(RGBAi{68, 68, 89, 255}, TopTexel(host, 0)));
  EXPECT_TRUE(Near(RGBAi{25, 29, 51, 255}, BottomTexel(host, 0)));
}

// Where the views draw their own background the window's is left out; everywhere else the frame
// is the same, bit for bit. The views here draw nothing, so under them the target keeps the colour
// it was cleared to before the frame.
TEST_F(GLHost, TheBackgroundIsLeftOutOnlyUnderTheViewsOwnBackgrounds) {
  const QImage whole = host->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  // Two overlapping, one past the window's right edge.
  static const std::vector<QRectangle> s_rects = {
      QRectangle(100, 100, 299, 299), QRectangle(250, 250, 449, 399), QRectangle(600, 150, 850, 350)};
  GLHostHooks().prepareFrame = [](int) {
    if (CCustomControlGL* rendering = CCustomControlGL::GetRenderingHost())
      rendering->SetViewsOwnBackgrounds(s_rects);
  };
  {
    EnsureCurrent current(host);
    auto* gl = host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, host->framebufferId());
    gl->glClearColor(1.f, 0.f, 1.f, 1.f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    gl->glClearColor(0.f, 0.f, 0.f, 0.f);
  }
  host->Invalidate();
  const QImage parted = host->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(parted.size(), whole.size());
  int under = 0, differing = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) {
      const bool covered = std::any_of(s_rects.begin(), s_rects.end(), [&](const QRectangle& r) {
        return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
      });
      const QRgb expected = covered ? qRgb(255, 0, 255) : whole.pixel(x, y);
      under += covered;
      differing += parted.pixel(x, y) != expected;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(under, 200 * 200 + 200 * 150 - 50 * 50 + 200 * 201);
  // The next frame without them draws the background whole again.
  GLHostHooks().prepareFrame = nullptr;
  host->Invalidate();
  EXPECT_EQ(host->grabFramebuffer().convertToFormat(QImage::Format_ARGB32), whole);
}

TEST_F(GLHost, SampleCountFollowsThePreferenceWithinTheLimit) {
  const int table[][3] = {{0, 0, 1}, {1, 0, 4}, {2, 0, 8}, {2, 4, 4}, {1, 2, 2}, {3, 0, 1}, {-1, 8, 1}};
  for (const auto& row : table)
    EXPECT_EQ(CCustomControlGL::SamplesForPerformanceChoice(row[0], row[1]), row[2])
        << row[0] << " " << row[1];
  GLint limit = 0;
  {
    EnsureCurrent current(host);
    host->context()->versionFunctions<QOpenGLFunctions_3_3_Core>()->glGetIntegerv(GL_MAX_SAMPLES, &limit);
  }
  // No preferences document is loaded: the default choice, 2, asks for 8 samples.
  ASSERT_EQ(CRenderingPreferences::ReadPerformancesUserChoice(), 2);
  host->resize(640, 480);  // the framebuffer is rebuilt on resize
  host->grabFramebuffer();
  EXPECT_EQ(host->GetFramebufferSamples(), std::min(8, static_cast<int>(limit)));
}

TEST_F(GLHost, DrawCurveFrontOrdersTheCurveEditorAroundTheViews) {
  for (bool front : {false, true}) {
    s_drawCurveFront = front;
    Log().clear();
    host->grabFramebuffer();
    EXPECT_EQ(Log(), front ? (std::vector<std::string>{"views", "curve"})
                           : (std::vector<std::string>{"curve", "views"}));
  }
}

TEST_F(GLHost, ControlsQueuedWithTheirParentGoChildrenFirstAtTheNextFrame) {
  static std::vector<std::string> deleted;
  deleted.clear();
  struct Dying : CRenderControl {
    Dying(CRenderControl* parent, std::string label)
        : CRenderControl(parent, CLocalString(0)), label(label) {}
    ~Dying() override { deleted.push_back(label); }
    std::string label;
  };
  auto* parent = new Dying(Root(), "parent");
  new Dying(parent, "child");
  parent->DestroyWindow();
  EXPECT_TRUE(deleted.empty());
  host->grabFramebuffer();
  EXPECT_EQ(deleted, (std::vector<std::string>{"child", "parent"}));
}

// The main screen: view background, the document tab strip, the properties window of the default
// layout, the log bar with a line, the progress bar, the HUD-back button only while the HUD is
// hidden; caption buttons hidden (maximised).
TEST_F(GLHost, GoldenImagesOfTheMainScreen) {
  GLHostHooks().createCurveboard = nullptr;
  CWorkspaceManager::Get()->NewFile();
  CLogProgressManager::Get()->PostLogMessage(QStringLiteral("Scene ready"),
                                             CLogProgressManager::LogInformation, false);
  CLogProgressManager::Get()->UpdateProgress(40.f);
  host->mainWindowMaximized(true);
  QImage shot = host->grabFramebuffer();
  ASSERT_EQ(shot.size(), QSize(800, 600));
  EXPECT_TRUE(
      pomtest::MatchesGolden(shot, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/host.png")));
  host->ShowHUD(false);
  shot = host->grabFramebuffer();
  EXPECT_TRUE(pomtest::MatchesGolden(
      shot, QStringLiteral(POM_SOURCE_DIR "/render/tests/data/golden/host-nohud.png")));
}

// How far a pixel lies from every mix of two colours: the largest channel difference to the nearest
// point of the segment between them.
int DistanceFromMixes(QRgb pixel, const RGBAi& a, const RGBAi& b) {
  const int p[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
  const int from[3] = {a.r, a.g, a.b};
  const int to[3] = {b.r, b.g, b.b};
  double along = 0., length = 0.;
  for (int c = 0; c < 3; ++c) {
    along += double(p[c] - from[c]) * double(to[c] - from[c]);
    length += double(to[c] - from[c]) * double(to[c] - from[c]);
  }
  const double s = length > 0. ? std::clamp(along / length, 0., 1.) : 0.;
  int distance = 0;
  for (int c = 0; c < 3; ++c)
    distance = std::max(distance, int(std::lround(std::abs(p[c] - (from[c] + s * (to[c] - from[c]))))));
  return distance;
}

// The bars draw their texts into their cached textures. Over the texts' glyph cells the frame must
// show the bar's colour (55, 55, 54) mixed with the text's colour, never the view background behind
// the bar, whatever the cells' glyphs cover.
TEST_F(GLHost, TheBarsTextsLieOnTheBarsOwnColour) {
  CLogProgressManager::Get()->PostLogMessage(QStringLiteral("Scene ready"),
                                             CLogProgressManager::LogInformation, false);
  CLogProgressManager::Get()->UpdateProgress(40.f);
  const QImage shot = host->grabFramebuffer().convertToFormat(QImage::Format_ARGB32);
  CRenderingFont* font = host->GetFont(3);
  ASSERT_NE(font, nullptr);
  const RGBAi bar{55, 55, 54, 255};
  const int inset = CLogProgressBaseCtrl::TextInset();
  const int lineHeight = font->GetLineHeight();
  QRectangle message, percent;
  font->ComputeTextBox(QStringLiteral("Scene ready"), message);
  font->ComputeTextBox(QStringLiteral("40 %"), percent);
  const QRectangle logRect = host->GetLogBar()->GetWindowRect();
  const QRectangle progressRect = host->GetProgressBar()->GetWindowRect();
  struct Text {
    const char* what;
    QRectangle bar;   // the bar in the frame
    int left, right;  // the text's columns in the bar
    RGBAi colour;
  };
  const Text texts[] = {
      // "▸" at the inset, the message one line height further.
      {"log bar: the arrow and Scene ready", logRect, inset, inset + lineHeight + message.right,
       CInterfaceDrawEngine::colorText},
      // Right-aligned at the inset.
      {"progress bar: 40 %", progressRect, progressRect.Width() - inset - percent.Width(),
       progressRect.Width() - inset - 1, CInterfaceDrawEngine::colorChannelX},
  };
  for (const Text& text : texts) {
    SCOPED_TRACE(text.what);
    const int top = text.bar.top + (text.bar.Height() - lineHeight) / 2;
    long strayed = 0, inked = 0;
    QPoint firstStray;
    QRgb firstStrayColour = 0;
    for (int y = top; y < top + lineHeight; ++y)
      for (int x = text.bar.left + text.left; x <= text.bar.left + text.right; ++x) {
        const QRgb pixel = shot.pixel(x, y);
        if (DistanceFromMixes(pixel, bar, text.colour) > 3) {
          if (strayed++ == 0) {
            firstStray = QPoint(x, y);
            firstStrayColour = pixel;
          }
        } else if (DistanceFromMixes(pixel, text.colour, text.colour) <= DistanceFromMixes(pixel, bar, bar)) {
          ++inked;
        }
      }
    EXPECT_EQ(strayed, 0) << "first at (" << firstStray.x() << ", " << firstStray.y() << "): ("
                          << qRed(firstStrayColour) << ", " << qGreen(firstStrayColour) << ", "
                          << qBlue(firstStrayColour) << ")";
    EXPECT_GT(inked, 20) << "the text is drawn";
  }
}

TEST_F(GLHost, AClickOnTheLogBarOpensTheLogWindowAndAClickOnItClosesIt) {
  auto* bar = dynamic_cast<CLogBarCtrl*>(host->GetLogBar());
  ASSERT_NE(bar, nullptr);
  const QRectangle rect = bar->GetWindowRect();
  const QPoint inBar((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  unsigned part = 0;
  EXPECT_EQ(Pick(inBar, part), bar);
  QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, inBar);
  CLogDialog* window = bar->GetLogDialog();
  ASSERT_NE(window, nullptr);
  Pump();
  const QRectangle shown = window->GetWindowRect();
  // The "▲" label below the message list.
  const QPoint onLabel(shown.left + 12, shown.bottom - 2);
  EXPECT_EQ(Pick(onLabel, part), window);
  QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, onLabel);
  EXPECT_EQ(bar->GetLogDialog(), nullptr);
}

}  // namespace
