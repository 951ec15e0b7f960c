// The dialog frame and the generic dialog: dragging, docking and its thresholds, the screen
// margins, the saved position at the end of a drag, the help button, folding, widening while
// hovered or always, the title buttons' places, and the frame as it paints on the recording engine.
#include "app/preferences/DialogPosition.h"
#include "app/preferences/Preferences.h"
#include "render/RecordingRenderEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/WorkspaceTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/WebPages.h"
#include "ui/tests/TestFonts.h"
#include "ui/tests/UrlRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

namespace {

using E = CInterfaceDrawEngine;

bool Same(const RGBAi& a, const RGBAi& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class TestDialog : public CGenericDialog {
 public:
  // Stretches with its own widening, as the tool dialogs that offer one do.
  explicit TestDialog(CRenderControl* parent, unsigned name = 147) : CGenericDialog(parent, name) {
    SetResizeReference(this);
  }
  // Read anew whenever the dialog asks, so a test can set `mode` on an open dialog and see the
  // next width change.
  int GetResizementMode() const override { return mode; }
  int mode = 0;
};

// A registration made for the test, named by its own type atom.
class TestReg : public CDialogRegBase {
 public:
  // The atom is also the key of the saved position, so two registrations with different names keep
  // separate entries.
  explicit TestReg(const char* name) : CDialogRegBase(nullptr, 0, CAtom(name)) {}
  CRenderDialog* CreateDialog(CRenderControl* parent) override {
    return FinishDialog(new TestDialog(parent));
  }
};

class DialogFrame : public testing::Test {
 protected:
  void SetUp() override {
    // Dialogs and the manager find their root through this global service, so it has to point at
    // this test's host before one is opened.
    CHostServices::SetMainRoot(host.GetRoot());
    // The hooks are global as well; default ones replace whatever an earlier test installed.
    DialogManagerHooks() = CDialogManagerHooks();
  }
  void TearDown() override {
    // Iterates over a copy, so the loop stays valid whatever destruction does to the root's own
    // list.
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    // The pending dialogs are deleted while the manager and the workspace still exist, since a
    // dialog may use both as it goes. The two releases have to follow.
    host.DestroyControls();
    CDialogManager::Release();
    pomtest::ReleaseWorkspace();
  }
  TestDialog* Open(TestReg& reg, int x, int y) {
    // The cast holds because TestReg creates nothing but TestDialog.
    auto* dialog = static_cast<TestDialog*>(reg.CreateDialog(host.GetRoot()));
    dialog->MoveWindow(x, y);
    return dialog;
  }
  // Presses on the dialog's body at `from`, moves to `to` and releases there (host coordinates).
  static void Drag(CRenderDialog* dialog, QPoint from, QPoint to) {
    // The handlers are called directly, so the host's picking and capture take no part. The
    // distance from the dialog's corner to `from` is kept through the drag: a grab 5 px inside
    // puts the corner 5 px before `to`.
    dialog->OnLButtonDown(1, from, 0);
    dialog->OnMouseMove(1, to, 0);
    dialog->OnLButtonUp(0, to, 0);
  }
  // Looks under the first interface context by the registration's atom, so it reads what a drag or
  // a fold has stored and not the live dialog.
  CDialogPosition* Saved(TestReg& reg) {
    return CPreferences::Get()->GetDialogPositionOrNot(CPreferences::InterfaceContexts[0],
                                                       reg.GetDialogAtom(), false);
  }

  // Declared before the host, so the fonts are there before any control and outlive them all.
  TestFonts fonts;  // client rectangle 800 x 600
  CControlHost host;
  TestReg upperReg{"class TestUpperDialog"};
  TestReg lowerReg{"class TestLowerDialog"};
};

// A dialog paints into its own texture, then draws that texture at its place. In the texture: its
// title band in black over the dialog's width, blended source-alpha over, and its title in the
// interface colour of texts on the band; once active, the band in the highlight colour and the
// title black.
TEST_F(DialogFrame, FramePaintsItsBandAndTitleIntoItsTextureThenDrawsIt) {
  RecordingEngineScope recording;
  CInterfaceDrawEngine::Get();
  TestDialog* dialog = Open(upperReg, 100, 120);
  const QRectangle local = dialog->GetLocalRect();
  // Edges are inclusive, hence the - 1 on both sizes. The band is as high as a folded dialog.
  const QRectangle band(0, 0, local.Width() - 1, CRenderEngine::ControlWindowClosedHeight - 1);
  struct Case {
    const char* what;
    bool active;
    RGBAi frame, title;
  };
  const Case cases[] = {{"inactive", false, E::colorBlack, E::colorText},
                        {"active", true, E::colorHighlight, E::colorBlack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case runs with no active dialog, the second with this one, and the colours alone
    // should differ.
    host.SetActiveDialog(c.active ? dialog : nullptr);
    // Without this the second pass could reuse the texture painted by the first.
    dialog->Invalidate();
    // Drops earlier calls, so the searches below see only this pass.
    recording.engine->ClearCalls();
    dialog->Refresh();
    dialog->Render();
    const std::vector<CRecordingRenderEngine::Call>& calls = recording.engine->Calls();
    using R = CRecordingRenderEngine;
    // The first target call switches drawing to the texture and the next switches it back. What
    // lies between them went into the texture, what follows went to the screen.
    auto begin =
        std::find_if(calls.begin(), calls.end(), [](const R::Call& k) { return k.kind == R::TargetCall; });
    ASSERT_NE(begin, calls.end());
    EXPECT_TRUE(begin->on);
    // Inside the texture the dialog's corner is 0, 0, wherever it stands in the host.
    EXPECT_EQ(begin->rect, QRectangle(0, 0, local.Width() - 1, local.Height() - 1));
    auto end = std::find_if(begin + 1, calls.end(), [](const R::Call& k) { return k.kind == R::TargetCall; });
    ASSERT_NE(end, calls.end());
    EXPECT_FALSE(end->on);

    // Takes the first draw after the switch, so the band must come before anything else, or it
    // would cover it.
    auto bandDraw = std::find_if(begin, end, [](const R::Call& k) { return k.kind == R::DrawCall; });
    ASSERT_NE(bandDraw, end);
    EXPECT_FALSE(bandDraw->textured);
    ASSERT_EQ(bandDraw->colors.size(), 1u);
    EXPECT_TRUE(Same(bandDraw->colors[0], c.frame));
    EXPECT_EQ(bandDraw->rect, band);
    EXPECT_TRUE(bandDraw->state.blend);
    EXPECT_EQ(bandDraw->state.srcRGB, EBlendFactor::SrcAlpha);
    EXPECT_EQ(bandDraw->state.dstRGB, EBlendFactor::OneMinusSrcAlpha);

    auto title = std::find_if(begin, end, [](const R::Call& k) { return k.kind == R::TextCall; });
    ASSERT_NE(title, end);
    EXPECT_FALSE(title->text.isEmpty());
    EXPECT_TRUE(Same(title->color, c.title));
    // Only the top edge of the text is held to the band, so the height of the font does not
    // matter.
    EXPECT_GE(title->rect.top, band.top);
    EXPECT_LE(title->rect.top, band.bottom);

    // Then the texture, untinted, over the dialog's place.
    auto drawn = std::find_if(end, calls.end(), [](const R::Call& k) { return k.kind == R::DrawCall; });
    ASSERT_NE(drawn, calls.end());
    EXPECT_TRUE(drawn->textured);
    // Back on the screen the place is the dialog's own, with its corner at 100, 120.
    EXPECT_EQ(drawn->rect, local);
    ASSERT_EQ(drawn->colors.size(), 1u);
    // White at full alpha multiplies the texture by one and leaves its colours as painted.
    EXPECT_TRUE(Same(drawn->colors[0], RGBAi{255, 255, 255, 255}));
  }
  host.SetActiveDialog(nullptr);
}

TEST_F(DialogFrame, DockThresholdsAre19And11Pixels) {
  TestDialog* upper = Open(upperReg, 100, 50);
  TestDialog* lower = Open(lowerReg, 500, 400);
  const QRectangle u = upper->GetLocalRect();
  const int width = lower->GetLocalRect().Width();
  struct Case {
    int dx, dy;
    bool docks;
  };
  // The limits are tried with both signs, then each is passed by one pixel while the other
  // distance is zero, so a failure names the axis.
  for (const Case& c : {Case{19, 11, true}, Case{-19, -11, true}, Case{20, 0, false}, Case{0, 12, false}}) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    // Starts with the opposite of the expected answer, so a FindDock that leaves it untouched
    // fails.
    bool byLeft = false;
    // The bottom edge is inclusive, so u.bottom + 1 is the first row below the upper dialog and dy
    // counts from there.
    const QPoint topLeft(u.left + c.dx, u.bottom + 1 + c.dy);
    // The right corner is pushed 300 px beyond the real width, which keeps the right edges from
    // aligning and leaves only the left ones to match.
    CRenderDialog* found = CDialogManager::Get()->FindDock(
        lower, topLeft, QPoint(topLeft.x() + width + 300, topLeft.y()), byLeft);
    EXPECT_EQ(found, c.docks ? upper : nullptr);
    if (c.docks) {
      EXPECT_TRUE(byLeft);
    }
  }
  // The right edges align within the same distances.
  bool byLeft = true;
  // The mirror case: the left corner lies far off at -500, and the row is 10 below the first free
  // one, within the 11 allowed.
  const QPoint topRight(u.left + upper->GetDrawRect().Width() + 19, u.bottom + 12 - 1);
  EXPECT_EQ(CDialogManager::Get()->FindDock(lower, QPoint(-500, topRight.y()), topRight, byLeft), upper);
  EXPECT_FALSE(byLeft);
}

TEST_F(DialogFrame, DragSnapsBelowAndDocksAtRelease) {
  TestDialog* upper = Open(upperReg, 100, 50);
  TestDialog* lower = Open(lowerReg, 500, 300);
  const QRectangle u = upper->GetLocalRect();
  // Grab the lower dialog 5 px inside its top-left corner; drop its corner 15 px right and 8 px
  // below the row under the upper dialog.
  Drag(lower, QPoint(505, 305), QPoint(u.left + 15 + 5, u.bottom + 1 + 8 + 5));
  EXPECT_EQ(upper->GetLowerDialog(), lower);
  EXPECT_EQ(lower->GetUpperDialog(), upper);
  // The drop was 15 px to the right, within 19, and 8 px down, within 11, so the dialog snaps and
  // its left edge is pulled fully into line.
  EXPECT_EQ(lower->GetLocalRect().left, u.left);
  // Exactly DockDownScreenMargin rows stay free between the two dialogs.
  EXPECT_EQ(lower->GetLocalRect().top, u.bottom + CRenderEngine::DockDownScreenMargin + 1);
  // The link is stored with the upper dialog and names the lower one by its atom.
  EXPECT_EQ(Saved(upperReg)->GetDockDown(), lowerReg.GetDialogAtom());
  // The stack moves as one.
  upper->MoveWindow(200, 60);
  EXPECT_EQ(lower->GetLocalRect().left, 200);
  // Dragging the lower dialog away undocks it.
  Drag(lower, QPoint(205, lower->GetLocalRect().top + 5), QPoint(605, 405));
  EXPECT_EQ(upper->GetLowerDialog(), nullptr);
  EXPECT_TRUE(Saved(upperReg)->GetDockDown().IsNull());
}

TEST_F(DialogFrame, DragKeepsTheMarginAndStoresColumns) {
  TestDialog* dialog = Open(upperReg, 300, 100);
  const int m = CRenderEngine::DockLeftRightScreenMargin;
  // Unchecked, the corner would land at -405, -55; the margin holds it on both axes.
  Drag(dialog, QPoint(305, 105), QPoint(-400, -50));
  EXPECT_EQ(dialog->GetLocalRect().left, m);
  EXPECT_EQ(dialog->GetLocalRect().top, m);
  // The two axes are stored differently: the left margin is column 0, while the row is a fraction
  // of the host's height of 600.
  EXPECT_FLOAT_EQ(Saved(upperReg)->GetPosX(), 0.f);
  EXPECT_FLOAT_EQ(Saved(upperReg)->GetPosY(), float(m) / 600.f);
  // Dropped far right: the right edge 10 px from the host's, stored as -1 column.
  Drag(dialog, QPoint(m + 5, m + 5), QPoint(5000, 300));
  // The host's last column is 799, not 800, as edges are inclusive.
  EXPECT_EQ(dialog->GetLocalRect().right, 799 - m);
  EXPECT_FLOAT_EQ(Saved(upperReg)->GetPosX(), -1.f);
  // In the right half but away from the edge: a negative column count all the same.
  Drag(dialog, QPoint(799 - m - 5, 305), QPoint(600, 305));
  EXPECT_LT(Saved(upperReg)->GetPosX(), -1.f);
  EXPECT_TRUE(Saved(upperReg)->GetDockLeft().IsNull());
}

TEST_F(DialogFrame, ClosingTheUpperDialogLeavesTheLowerWhereItIsUndocked) {
  TestDialog* upper = Open(upperReg, 100, 50);
  TestDialog* lower = Open(lowerReg, 500, 300);
  upper->SetDockDown(lower, true);
  // Taken after docking, which may itself have moved the lower dialog.
  const QRectangle before = lower->GetLocalRect();
  // The close button only queues the dialog; the link is checked once DestroyControls has really
  // deleted it.
  upper->OnMenuButtonClicked(CRenderDialog::CloseButtonId);
  host.DestroyControls();
  EXPECT_EQ(lower->GetUpperDialog(), nullptr);
  EXPECT_EQ(lower->GetLocalRect(), before);
  EXPECT_EQ(CDialogManager::Get()->GetDialogs().size(), 1u);
}

TEST_F(DialogFrame, HelpWithoutItsOwnPageOpensTheManualRoot) {
  // Has to exist before the click, so that the address is recorded when it is opened.
  UrlRecorder urls;
  TestDialog* dialog = Open(upperReg, 100, 50);
  dialog->OnMenuButtonClicked(CRenderDialog::HelpButtonId);
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], CWebPages::BaseAddress() + QStringLiteral("/manual"));
}

TEST_F(DialogFrame, TriangleFoldsAndStoresTheFlag) {
  TestDialog* dialog = Open(upperReg, 100, 50);
  ASSERT_GT(dialog->GetFoldGlyphSize(), 0);
  const int height = dialog->GetLocalRect().Height();
  // The part number selects the triangle, and the release alone folds: no press is sent before it.
  dialog->OnLButtonUp(0, QPoint(110, 55), CGenericDialog::FoldTrianglePart);
  // Folded, just the title band is left; the full height comes back on the next click, so it has
  // to be remembered.
  EXPECT_EQ(dialog->GetLocalRect().Height(), CRenderEngine::ControlWindowClosedHeight);
  EXPECT_EQ(Saved(upperReg)->GetFlags() & CDialogPosition::FlagFolded, CDialogPosition::FlagFolded);
  dialog->OnLButtonUp(0, QPoint(110, 55), CGenericDialog::FoldTrianglePart);
  EXPECT_EQ(dialog->GetLocalRect().Height(), height);
  EXPECT_EQ(Saved(upperReg)->GetFlags() & CDialogPosition::FlagFolded, 0u);

  // Without bit 28 there is no triangle to click.
  dialog->ModifyDialogStyle(0, CRenderDialog::DialogFoldable);
  // The same release as before, on an unfolded dialog, now changes nothing.
  dialog->OnLButtonUp(0, QPoint(110, 55), CGenericDialog::FoldTrianglePart);
  EXPECT_FALSE(dialog->IsFolded());
  EXPECT_EQ(dialog->GetLocalRect().Height(), height);
}

TEST_F(DialogFrame, FoldStateComesBackFromTheSavedPosition) {
  TestDialog* first = Open(upperReg, 100, 50);
  first->OnLButtonUp(0, QPoint(), CGenericDialog::FoldTrianglePart);
  first->DestroyWindow();
  // The first dialog must be gone, so that the new one can only know of the fold through the
  // preferences.
  host.DestroyControls();
  TestDialog* again = Open(upperReg, 100, 50);
  EXPECT_TRUE(again->IsFolded());
  EXPECT_EQ(again->GetLocalRect().Height(), CRenderEngine::ControlWindowClosedHeight);
}

TEST_F(DialogFrame, HoveringWidensAfterTheTimerAndShrinksOnLeaving) {
  TestDialog* dialog = Open(upperReg, 100, 50);
  dialog->mode = 3;  // "(Hovering) x2.5"
  auto* child = new CRenderControl(dialog, 700);
  // Being owned by the dialog makes the child count as part of it when the mouse leaves.
  child->SetOwner(dialog);
  dialog->SetOwner(dialog);
  const int width = dialog->GetDrawRect().Width();
  const int client = dialog->GetClientRect().Width();
  dialog->OnMouseMoveForResizement();
  const unsigned timer = dialog->GetResizeTimer();
  ASSERT_NE(timer, 0u);
  dialog->OnMouseMoveForResizement();
  EXPECT_EQ(dialog->GetResizeTimer(), timer) << "moves while the timer runs do not restart it";
  EXPECT_EQ(dialog->GetDrawRect().Width(), width);
  // Widening waits for the timer, which is fired here by hand.
  ASSERT_TRUE(host.FireControlTimer(timer));
  EXPECT_TRUE(dialog->IsExpanded());
  // Only the client width is multiplied; the frame keeps its size. The factor 2.5 adds 1.5 client
  // widths, so a client 160 px wide would gain 240.
  EXPECT_EQ(dialog->GetDrawRect().Width(), width + client * 3 / 2);
  // Brought to the front, so the wider dialog is not covered by its siblings.
  EXPECT_EQ(host.GetRoot()->GetChildren().back(), dialog);
  EXPECT_EQ(dialog->GetResizeTimer(), 0u);
  // Moving on to an owned child is not leaving. Without this rule the dialog would shrink under
  // the mouse; null means that the mouse has gone elsewhere.
  dialog->OnMouseLeaveForResizement(child);
  EXPECT_TRUE(dialog->IsExpanded());
  dialog->OnMouseLeaveForResizement(nullptr);
  EXPECT_FALSE(dialog->IsExpanded());
  EXPECT_EQ(dialog->GetDrawRect().Width(), width);
}

TEST_F(DialogFrame, WideningNearTheRightEdgePushesLeftAndBack) {
  TestDialog* dialog = Open(upperReg, 600, 50);
  dialog->mode = 2;
  dialog->OnMouseMoveForResizement();
  host.FireControlTimer(dialog->GetResizeTimer());
  // The wider dialog has to move left to stay within the margin, and it has to remember column 600
  // for the way back.
  EXPECT_LE(dialog->GetLocalRect().left + dialog->GetDrawRect().Width(),
            800 - CRenderEngine::DockLeftRightScreenMargin);
  dialog->OnMouseLeaveForResizement(nullptr);
  EXPECT_EQ(dialog->GetLocalRect().left, 600);
}

TEST_F(DialogFrame, FrozenModeIsAlwaysWideExceptFolded) {
  TestDialog* dialog = Open(upperReg, 100, 50);
  const int width = dialog->GetDrawRect().Width();
  const int client = dialog->GetClientRect().Width();
  dialog->mode = 9;  // "(Frozen) x2.5"
  // Wide at once, with no hover and no timer: a frozen mode depends on neither.
  EXPECT_EQ(dialog->GetDrawRect().Width(), width + client * 3 / 2);
  dialog->OnMouseMoveForResizement();
  EXPECT_EQ(dialog->GetResizeTimer(), 0u);
  // Folding comes before the mode, so the dialog shows at its standard width although the mode is
  // still 9.
  dialog->SetFolded(true);
  EXPECT_EQ(dialog->GetDrawRect().Width(), width);
}

// A mode outside the 13 entries of the list (a damaged preferences file) keeps the standard size:
// no widening, no hover timer, no shrinking.
TEST_F(DialogFrame, ResizementModesOutsideTheListReadAsStandard) {
  TestDialog* dialog = Open(upperReg, 100, 50);
  const int width = dialog->GetDrawRect().Width();
  // The valid modes are 0 to 12, so -1 and 13 are the nearest values outside on either side, and
  // the other two lie far out.
  for (int mode : {-1, 13, 1000, INT32_MIN}) {
    dialog->mode = mode;
    EXPECT_EQ(dialog->ValidResizementMode(), 0) << mode;
    EXPECT_EQ(dialog->GetDrawRect().Width(), width) << mode;
    dialog->OnMouseMoveForResizement();
    EXPECT_EQ(dialog->GetResizeTimer(), 0u) << mode;
    EXPECT_FALSE(dialog->DownDockedMoveIsForbidden()) << mode;
    EXPECT_EQ(CGenericDialog::WidthFactor(mode, true, false), 1.f) << mode;
  }
  // The last valid entry must still count, which catches a limit set one too low. Its factor
  // applies with both flags false.
  dialog->mode = 12;
  EXPECT_EQ(dialog->ValidResizementMode(), 12);
  EXPECT_EQ(CGenericDialog::WidthFactor(12, false, false), 4.f);
}

TEST_F(DialogFrame, TitleButtonsStandAtTheRightEnd) {
  auto placed = [&](unsigned long style) {
    auto* dialog = new TestDialog(host.GetRoot());
    // The style comes before Init, which creates the buttons it asks for; the resize then puts
    // them at the right end of the known width.
    dialog->ModifyDialogStyle(style, 0);
    dialog->Init();
    dialog->ResizeWindow(170, 200);
    return dialog;
  };
  const int W = 170;
  TestDialog* noClose = placed(CRenderDialog::DialogHelpButton | CRenderDialog::DialogOptionsButton);
  CRenderControl* help = noClose->GetChild(CRenderDialog::HelpButtonId);
  CRenderControl* options = noClose->GetChild(CRenderDialog::OptionsButtonId);
  ASSERT_TRUE(help && options);
  EXPECT_EQ(noClose->GetChild(CRenderDialog::CloseButtonId), nullptr);
  // With no close button, help stands rightmost and keeps 3 px free: 170 - 1 - 3 = 166.
  EXPECT_EQ(help->GetLocalRect().right, W - 1 - 3);
  // With inclusive edges, left - 1 means that the buttons touch without overlapping.
  EXPECT_EQ(options->GetLocalRect().right, help->GetLocalRect().left - 1);
  EXPECT_EQ(help->GetLocalRect().top, CRenderEngine::GenericDialogHelpAndPrefButtonsTopOffset);

  TestDialog* withClose = placed(CRenderDialog::DialogCloseButton | CRenderDialog::DialogHelpButton);
  CRenderControl* close = withClose->GetChild(CRenderDialog::CloseButtonId);
  ASSERT_TRUE(close);
  // The close button goes right up to the edge, at 169, without the 3 px, and help moves to its
  // left.
  EXPECT_EQ(close->GetLocalRect().right, W - 1);
  EXPECT_EQ(withClose->GetChild(CRenderDialog::HelpButtonId)->GetLocalRect().right,
            close->GetLocalRect().left - 1);
}

TEST_F(DialogFrame, TooltipNamesTheDialogOnlyWhenTheTitleDiffers) {
  TestDialog* dialog = Open(upperReg, 100, 50);
  // The title is still the dialog's own name, string 147 by default, so a tooltip would only
  // repeat it.
  EXPECT_TRUE(dialog->GetToolTipText(0).isEmpty());
  dialog->SetTitle(QStringLiteral("Other"));
  EXPECT_EQ(dialog->GetToolTipText(0), QString(CLocalString(147)));
}

}  // namespace
