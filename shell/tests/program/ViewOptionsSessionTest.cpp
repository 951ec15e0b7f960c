// The view-options button in the running program: in the bottom-left corner of the window, a click
// opens its menu (compared with its golden picture), the wireframe button of the menu draws the
// mesh's edges over its shading in the focused view, and a second click on the
// options button closes the menu without opening another. The menu's "Preferences" entry opens the
// preferences window, and "Hide UI" hides the interface until the button that brings it back.
#include "shell/tests/program/UserSession.h"

#include "objectmodel/FileObject.h"
#include "scene/CameraBase.h"
#include "scene/Character.h"
#include "scene/PomeliaView.h"
#include "scene/Scene.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PreferencesDialog.h"
#include "views/RenderOptionsButton.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

QPoint Centre(const QRectangle& rect) {
  return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

int Differing(const QImage& a, const QImage& b, const QRectangle& rect) {
  int count = 0;
  for (int y = rect.top; y <= rect.bottom; ++y)
    for (int x = rect.left; x <= rect.right; ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) ++count;
  return count;
}

// A panel of three by two quads, 6 units wide, in front of the hip and skinned to it.
void AddPanel(CCharacter* walker) {
  std::vector<Vec4f> vertices;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column)
      vertices.emplace_back(-3.f + 2.f * column, -14.f + 3.f * row, 0.f, 1.f);
  std::vector<std::array<uint32_t, 4>> quads;
  for (uint32_t row = 0; row < 2; ++row)
    for (uint32_t column = 0; column < 3; ++column) {
      const uint32_t v = row * 4 + column;
      quads.push_back({v, v + 1, v + 5, v + 4});
    }
  UserSession::AddSkinnedQuads(walker, QStringLiteral("Panel"), vertices, quads);
}

TEST_F(UserSession, TheOptionsMenuShowsTheWireframeOfTheFocusedViewAndASecondClickClosesIt) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 1)), nullptr);
  CCharacter* walker = CCharacter::FindCharacter(Find(JointNames.first()));
  ASSERT_NE(walker, nullptr);
  Edit([&] { AddPanel(walker); });
  const QString path = QDir(_folder).filePath(QStringLiteral("panel.pom"));
  ASSERT_TRUE(Document()->Save(path, nullptr, false, false));
  ASSERT_NE(Open(path), nullptr);
  CCameraBase* camera = Scene()->GetFocusedCam();
  ASSERT_NE(camera, nullptr);
  ASSERT_EQ(camera->GetRenderFlags() & CCameraBase::RenderWireframe, 0u);
  const uint32_t flags = camera->GetRenderFlags();

  // The button sits in the bottom-left corner of the window.
  auto* button = dynamic_cast<CRenderOptionsButton*>(
      _host->GetRoot()->GetChild(CLocalString(CRenderOptionsButton::NameText)));
  ASSERT_NE(button, nullptr);
  const QImage shown = Frame();
  const QRectangle corner = button->GetWindowRect();
  EXPECT_EQ(corner.left, 0);
  EXPECT_EQ(corner.bottom, shown.height() - 1);

  Click(Centre(corner));
  ASSERT_TRUE(button->IsMenuOpen());
  CContextMenu* menu = button->GetMenu();
  ASSERT_NE(menu, nullptr);
  // The pointer rests away from the menu, so that no row or button is lit in the picture.
  Move(InView(0, 0.9f, 0.1f), Qt::NoButton);
  const QRectangle rect = menu->GetWindowRect();
  const QImage open = Frame();
  EXPECT_TRUE(
      pomtest::MatchesGolden(open.copy(rect.left, rect.top, rect.Width(), rect.Height()),
                             QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/ViewOptionsMenu.png")));

  CRenderControl* wireframe = menu->GetChild(CLocalString(907));
  ASSERT_NE(wireframe, nullptr);
  Click(Centre(wireframe->GetWindowRect()));
  EXPECT_EQ(camera->GetRenderFlags(), flags | CCameraBase::RenderWireframe);
  // The menu stays open for more choices.
  EXPECT_TRUE(button->IsMenuOpen());
  EXPECT_EQ(button->GetMenu(), menu);

  // A second click on the options button closes the menu and opens none.
  Click(Centre(corner));
  EXPECT_FALSE(button->IsMenuOpen());
  EXPECT_EQ(button->GetMenu(), nullptr);
  EXPECT_TRUE(_host->GetControlHost()->GetPopups(CControlHost::PopupContextMenus).empty());

  // The view now draws the panel's edges over its shading.
  Move(InView(0, 0.9f, 0.1f), Qt::NoButton);
  const QImage wired = Frame();
  CPomeliaView* view = Scene()->GetFocusedView();
  ASSERT_NE(view, nullptr);
  const QPoint low = OnScreen(Vec3f(-3.f, -14.f, 0.f));
  const QPoint high = OnScreen(Vec3f(3.f, -8.f, 0.f));
  const QRectangle panel(std::min(low.x(), high.x()) - 2, std::min(low.y(), high.y()) - 2,
                         std::max(low.x(), high.x()) + 2, std::max(low.y(), high.y()) + 2);
  EXPECT_GT(Differing(shown, wired, panel), 20);
  EXPECT_EQ(Differing(shown, wired, view->m_rect), Differing(shown, wired, panel))
      << "only the panel changed (the options button looks as it did before its menu opened)";
}

TEST_F(UserSession, TheOptionsMenuOpensThePreferencesWindowAndHidesTheInterface) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  auto* button = dynamic_cast<CRenderOptionsButton*>(
      _host->GetRoot()->GetChild(CLocalString(CRenderOptionsButton::NameText)));
  ASSERT_NE(button, nullptr);
  Frame();
  const QPoint corner = Centre(button->GetWindowRect());
  CDialogManager* dialogs = CDialogManager::Get();
  ASSERT_EQ(dialogs->FindDialog(&CPreferencesDialog::DialogReg), nullptr);

  // "Preferences", two rows under "Hide UI" (below "Shortcut Manager"), opens the preferences
  // window and closes the menu.
  Click(corner);
  ASSERT_NE(button->GetMenu(), nullptr);
  CContextMenu* menu = button->GetMenu();
  CRenderControl* hideRow = menu->GetChild(CLocalString(CRenderOptionsButton::EntryHideUI));
  ASSERT_NE(hideRow, nullptr);
  const QRectangle row = hideRow->GetWindowRect();
  Frame();
  Click(QPoint(row.left + 10, (row.top + row.bottom) / 2 + 2 * static_cast<int>(menu->GetLineHeight())));
  Frame();
  EXPECT_FALSE(button->IsMenuOpen());
  EXPECT_NE(dialogs->FindDialog(&CPreferencesDialog::DialogReg), nullptr);

  // "Hide UI" hides the interface, the options button with it; the corner button brings it back.
  Click(corner);
  ASSERT_NE(button->GetMenu(), nullptr);
  CRenderControl* hide = button->GetMenu()->GetChild(CLocalString(CRenderOptionsButton::EntryHideUI));
  ASSERT_NE(hide, nullptr);
  Frame();
  Click(Centre(hide->GetWindowRect()));
  Wait(20);
  Frame();
  EXPECT_FALSE(_host->GetShowHUD());
  EXPECT_FALSE(button->IsMenuOpen());
  CRenderControl* back = _host->GetHUDBackButton();
  ASSERT_NE(back, nullptr);
  Click(Centre(back->GetWindowRect()));
  Wait(20);
  Frame();
  EXPECT_TRUE(_host->GetShowHUD());
}

}  // namespace
