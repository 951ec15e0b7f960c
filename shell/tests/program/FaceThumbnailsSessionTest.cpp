// Stored faces in the running program. A character document gets a face (a square behind the
// joints) with two face controllers: "U_Brow_L" (upper left by its name) whose up channel raises the
// square, and "Jaw" (no side). Two faces are captured from the point of view with the brow at two
// heights; the Spinner's face drawer opens the thumbnail grid over the window; a thumbnail is
// dragged to a cell (the grid during the drag is compared with its golden picture), renamed from
// its context menu, and applied by double click with only the upper-left quadrant pushed, which
// writes the brow's key and leaves the jaw's; undo takes the key back.
#include "shell/tests/program/UserSession.h"

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "blendshapes/AnimTrackBlendshape.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFace.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeFn.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/FacesThumbnailDialog.h"
#include "blendshapes/KeyBlendshape.h"
#include "blendshapes/ThumbnailData.h"
#include "mesh/Mesh.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/Texture.h"
#include "scene/Character.h"
#include "tests/support/ScreenshotCompare.h"
#include "transformui/SpinnerControls.h"
#include "transformui/SpinnerDialog.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"

#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using W = CSpinnerDialog;

// Small enough to sit inside the point of view's picture with the background around it.
const std::vector<Vec4f> kCorners = {Vec4f(-12, -12, -2, 1), Vec4f(12, -12, -2, 1), Vec4f(12, 12, -2, 1),
                                     Vec4f(-12, 12, -2, 1)};

// The pixel (x, y) (top row first) of a face's stored picture.
QRgb PixelOf(const CBlendshapeFace* face, int x, int y) {
  const QImage picture = CThumbnailData::PictureOf(face->GetTextureObject());
  return picture.isNull() ? 0u : picture.pixel(x, y);
}

class FaceThumbnailsSession : public UserSession {
 protected:
  void TearDown() override {
    if (CSpinnerPreferences* spinner = CSpinnerPreferences::Find()) {
      SetMemberValue(spinner, CSpinnerPreferences::__Mode, int32_t(0));
      SetMemberValue(spinner, CSpinnerPreferences::__BlendShapesQuadrantSelection, 0u);
    }
    UserSession::TearDown();
  }

  void BuildFaces() {
    ASSERT_NE(Open(WriteCharacterDocument("faces.pom", 0)), nullptr);
    _walker = CCharacter::FindCharacter(Find(JointNames.at(0)));
    ASSERT_NE(_walker, nullptr);
    Edit([&] {
      _face = AddMesh(_walker, QStringLiteral("Face"), kCorners, {{0, 1, 2}, {0, 2, 3}});
      CBlendshape* raise = AddShape(_face, QStringLiteral("Raise"), Vec4f(0, 6, 0, 0), 6.f);
      CBlendshape* open = AddShape(_face, QStringLiteral("Open"), Vec4f(0, -6, 0, 0), 6.f);
      _brow = CBlendshapeFn::AddBlendshapeFaceController(_walker, QStringLiteral("U_Brow_L"), _face, true, 0);
      _jaw = CBlendshapeFn::AddBlendshapeFaceController(_walker, QStringLiteral("Jaw"), _face, true, 2);
      SetMemberValue(_brow->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, raise);
      SetMemberValue(_jaw->GetBlendshapeChannelArray()[0]->GetBlendshapeInfoArray()[0],
                     CBlendshapeInfoBlendshape::__Blendshape, open);
    });
    ASSERT_NE(_brow, nullptr);
    ASSERT_NE(_jaw, nullptr);
    Frame();
  }
  // The layer faces are read from and written to in the rigging context.
  CAnimStack* RigLayer() const {
    CAnimation* rig = CBlendshapeFace::AnimationFor(_walker, 0);
    return rig ? rig->GetCurrentStack() : nullptr;
  }
  CKeyBlendshape* KeyOf(CBlendshapeFaceController* controller) const {
    auto* track = dynamic_cast<CAnimTrackBlendshape*>(controller->GetTrack(RigLayer()));
    return track ? track->GetKeyBlendshape(0) : nullptr;
  }
  void SetUpValue(CBlendshapeFaceController* controller, float value) {
    Edit([&] {
      auto* track = dynamic_cast<CAnimTrackBlendshape*>(controller->GetTrack(RigLayer()));
      ASSERT_NE(track, nullptr);
      track->SetValue(0, CKeyBlendshape::VerticalBit, value);
    });
    Frame();
  }
  static QPoint CentreOf(const QRectangle& rect) {
    return QPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
  }
  std::vector<CContextMenu*> OpenMenus() const {
    std::vector<CContextMenu*> menus;
    for (CRenderControl* control : _host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus))
      if (auto* menu = dynamic_cast<CContextMenu*>(control)) menus.push_back(menu);
    return menus;
  }
  static QPoint MenuRow(const CContextMenu& menu, unsigned row) {
    const QRectangle client = menu.GetAbsClientRect();
    const int line = int(menu.GetLineHeight());
    return QPoint((client.left + client.right) / 2,
                  client.top + int(menu.GetTopMargin()) + line / 2 + int(row) * line + line / 2);
  }
  // The grid's cell `cell` on screen (the dialog covers the window from its corner, unscrolled).
  QPoint CellCentre(const CThumbnailDialog* grid, int cell) const {
    const QRectangle rect = grid->GetGridRect();
    const int by = CThumbnailDialog::_thumbnailsByLine;
    return QPoint(rect.left + 1 + (cell % by) * 129 + 64, rect.top + 1 + (cell / by) * 129 + 64);
  }
  // A point well inside `control`'s picked shape: the picked point nearest to the middle of all the
  // points the pick gives to it; (-1, -1) when none.
  QPoint MiddleOf(const CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    std::vector<QPoint> hits;
    _host->makeCurrent();
    for (int y = rect.top; y <= rect.bottom; y += 3)
      for (int x = rect.left; x <= rect.right; x += 3) {
        unsigned part = 0;
        if (_host->InterfacePick(QPoint(x, y), part) == control) hits.push_back(QPoint(x, y));
      }
    _host->doneCurrent();
    if (hits.empty()) return QPoint(-1, -1);
    QPoint sum(0, 0);
    for (const QPoint& hit : hits) sum += hit;
    const QPoint mean = sum / int(hits.size());
    return *std::min_element(hits.begin(), hits.end(), [&mean](const QPoint& a, const QPoint& b) {
      return (a - mean).manhattanLength() < (b - mean).manhattanLength();
    });
  }
  CRenderThumbnail* ThumbnailOf(const CFacesThumbnailDialog* grid, const CBlendshapeFace* face) const {
    return grid->FindThumbnail(face);
  }

  CCharacter* _walker = nullptr;
  CMesh* _face = nullptr;
  CBlendshapeFaceController* _brow = nullptr;
  CBlendshapeFaceController* _jaw = nullptr;
};

TEST_F(FaceThumbnailsSession, FacesAreStoredShownDraggedRenamedAndAppliedFromTheGrid) {
  BuildFaces();
  CSpinnerDialog* spinner = CSpinnerDialog::FindOpen();
  ASSERT_NE(spinner, nullptr);
  ASSERT_NE(RigLayer(), nullptr);
  ASSERT_NE(KeyOf(_brow), nullptr);
  ASSERT_NE(KeyOf(_jaw), nullptr);

  // Two faces from the point of view: the brow raised to 0.8 with the jaw at 0.5, then lowered.
  Edit([&] { CSelection::SelectObject(_brow); });
  Frame();
  ASSERT_TRUE(Run("SetBlendShapesPointOfView"));
  SetUpValue(_brow, 0.8f);
  SetUpValue(_jaw, 0.5f);
  ASSERT_TRUE(Run("CreateBlendshapeFace"));
  SetUpValue(_brow, 0.f);
  SetUpValue(_jaw, 0.f);
  ASSERT_TRUE(Run("CreateBlendshapeFace"));
  ASSERT_EQ(_face->GetBlendshapeFaces().GetCount(), 2u);
  CBlendshapeFace* raised = _face->GetBlendshapeFaces().GetAt(0);
  CBlendshapeFace* lowered = _face->GetBlendshapeFaces().GetAt(1);
  ASSERT_EQ(raised->GetKeyList().size(), 2u);
  EXPECT_FLOAT_EQ(raised->GetKeyList()[0].GetValue(1), 0.8f);
  EXPECT_FLOAT_EQ(raised->GetKeyList()[1].GetValue(1), 0.5f);
  EXPECT_EQ(raised->GetTextureObject()->GetData().size(), size_t(65536));
  // The pictures show the lit square in the middle and the empty background at the corners.
  for (const CBlendshapeFace* face : {raised, lowered}) {
    const QRgb middle = PixelOf(face, 64, 64);
    EXPECT_EQ(qAlpha(middle), 255);
    EXPECT_GT(qRed(middle) + qGreen(middle) + qBlue(middle), 150);
    EXPECT_EQ(qAlpha(PixelOf(face, 2, 2)), 0);
  }

  // The face drawer of the Spinner (in its face mode) opens the grid with one thumbnail per face.
  CRenderControl* drawer = spinner->GetButton(W::ButtonFaceDrawer);
  ASSERT_NE(drawer, nullptr);
  Frame();
  ASSERT_TRUE(drawer->IsVisible());
  ASSERT_FALSE(drawer->IsDisabled());
  // The drawer is a petal of the Spinner's corolla: a point the pick gives to it.
  const QPoint onDrawer = MiddleOf(drawer);
  ASSERT_NE(onDrawer, QPoint(-1, -1));
  Click(onDrawer);
  Frame();
  auto* grid = dynamic_cast<CFacesThumbnailDialog*>(
      CDialogManager::Get()->FindDialog(&CFacesThumbnailDialog::DialogReg));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(CSpinnerPreferences::Find()->GetMode(), W::ModeBlendshapeFace);
  ASSERT_EQ(grid->GetThumbnails().size(), 2u);
  EXPECT_EQ(grid->GetMesh(), _face);
  EXPECT_EQ(grid->GetLocalRect().Width(), _host->width());

  // Both faces are not placed yet: they stand cascaded at the grid's corner, the second on top.
  CRenderThumbnail* second = ThumbnailOf(grid, lowered);
  ASSERT_NE(second, nullptr);
  const QPoint start = CentreOf(second->GetWindowRect());
  const QPoint target = CellCentre(grid, 3);
  Move(start, Qt::NoButton);
  Press(Qt::LeftButton, start);
  for (int i = 1; i <= 8; ++i) {
    Move(start + (target - start) * i / 8, Qt::LeftButton);
    Wait(1);
  }
  Frame();
  ASSERT_TRUE(grid->IsDragging());
  EXPECT_EQ(grid->GetTargetCells(), (std::vector<int>{3}));
  {
    const QImage shown = Frame();
    // The resting thumbnail shows its picture's own colours, not a tinted (black) square.
    const QRectangle firstRect = ThumbnailOf(grid, raised)->GetWindowRect();
    const QRgb expected = PixelOf(raised, 64, 64);
    const QRgb seen = shown.pixel(CentreOf(firstRect));
    EXPECT_NEAR(qRed(seen), qRed(expected), 8);
    EXPECT_NEAR(qGreen(seen), qGreen(expected), 8);
    EXPECT_NEAR(qBlue(seen), qBlue(expected), 8);
    const QRectangle rect = grid->GetGridRect();
    EXPECT_TRUE(pomtest::MatchesGolden(
        shown.copy(rect.left, rect.top, 4 * 129 + 1, 2 * 129 + 1),
        QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/FaceThumbnailsDrag.png")));
  }
  Release(Qt::LeftButton, target);
  Frame();
  EXPECT_FALSE(grid->IsDragging());
  EXPECT_EQ(lowered->GetIndex(), 3);
  EXPECT_EQ(CentreOf(second->GetWindowRect()), target);

  // Rename from the context menu: the edit opens over the thumbnail's bottom.
  Press(Qt::RightButton, target);
  Release(Qt::RightButton, target);
  Frame();
  std::vector<CContextMenu*> menus = OpenMenus();
  ASSERT_EQ(menus.size(), 1u);
  ASSERT_EQ(menus[0]->GetEntryId(1), 1047u);
  Click(MenuRow(*menus[0], 1));
  Frame();
  Frame();
  ASSERT_NE(grid->GetRenameEdit(), nullptr);
  // The edit takes the focus with its whole text selected: typing replaces it.
  Type(QStringLiteral("Calm"));
  Key(Qt::Key_Return);
  Frame();
  EXPECT_EQ(lowered->GetName().GetName(), QStringLiteral("Calm"));

  // Only the upper-left quadrant pushed: the raised face's double click writes the brow's key
  // and leaves the jaw's.
  SetMemberValue(CSpinnerPreferences::Find(), CSpinnerPreferences::__BlendShapesQuadrantSelection, 1u);
  Frame();
  std::vector<bool> zones;
  CSpinnerDialog::GetSelectedBlendshapeZones(zones);
  ASSERT_EQ(zones, (std::vector<bool>{true, false, false, false}));
  CRenderThumbnail* first = ThumbnailOf(grid, raised);
  ASSERT_NE(first, nullptr);
  DoubleClick(CentreOf(first->GetWindowRect()));
  Frame();
  EXPECT_FLOAT_EQ(KeyOf(_brow)->GetValue(1), 0.8f);
  EXPECT_FLOAT_EQ(KeyOf(_jaw)->GetValue(1), 0.f);

  // Undo takes the brow back.
  CUndoRedoManager::Get()->Undo(Document());
  Frame();
  EXPECT_FLOAT_EQ(KeyOf(_brow)->GetValue(1), 0.f);
  EXPECT_EQ(lowered->GetName().GetName(), QStringLiteral("Calm"));

  // The drawer closes the grid again (the Spinner stays in front of the grid).
  Click(onDrawer);
  ASSERT_TRUE(QTest::qWaitFor([] { return !CFacesThumbnailDialog::IsOpen(); }, 2000));
}

}  // namespace
