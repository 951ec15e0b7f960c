// The Skin Atelier settings as the user reaches them: the Preferences window's skin page, typed
// into with the keyboard, keeps the influence count within its range and shows the settings.
#include "shell/tests/program/UserSession.h"

#include "app/preferences/SkinWorkshopPreferences.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/host/CustomControlGL.h"
#include "ui/pages/PreferencesDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

namespace {

class SkinAtelierSession : public UserSession {
 protected:
  // The centre of a control in the host's pixels.
  static QPoint CentreOf(const CRenderControl* control) {
    const QRectangle rect = control->GetWindowRect();
    return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  }
};

TEST_F(SkinAtelierSession, TheSkinPageOfThePreferencesWindowSetsTheBindingSettings) {
  ASSERT_NE(Open(WriteCharacterDocument("walker.pom", 0)), nullptr);
  Frame();
  CSkinWorkshopPreferences* node = CSkinWorkshopPreferences::Find();
  ASSERT_NE(node, nullptr);
  CPreferencesDialog* window = OpenPreferencesDialog(_host->GetRoot());
  ASSERT_NE(window, nullptr);
  window->SetActivePreferences(node);
  ASSERT_EQ(window->GetActivePreferences(), node);
  Frame();

  // The influence count: the user clicks into its edit, replaces 2 by 12 and presses Return; the
  // edit keeps the count at its largest, 8.
  CRenderControl* influences = nullptr;
  for (CRenderControl* child : window->GetPanel()->GetChildren())
    if (dynamic_cast<CRenderIntEditData<int32_t>*>(child)) influences = child;
  ASSERT_NE(influences, nullptr);
  Click(CentreOf(influences));
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
  Key(Qt::Key_Delete);
  Type(QStringLiteral("12"));
  Key(Qt::Key_Return);
  EXPECT_EQ(node->GetNbMaxJoints(), 8);
  Click(CentreOf(influences));
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Backspace);
  Key(Qt::Key_Delete);
  Type(QStringLiteral("3"));
  Key(Qt::Key_Return);
  EXPECT_EQ(node->GetNbMaxJoints(), 3);

  // The pointer rests outside the window, so that nothing is lit in the picture.
  Move(QPoint(2, 2), Qt::NoButton);
  Click(QPoint(2, 2));
  const QImage shown = Frame();
  const QRectangle rect = window->GetPanel()->GetWindowRect();
  EXPECT_TRUE(pomtest::MatchesGolden(
      shown.copy(rect.left, rect.top, rect.Width(), rect.Height()),
      QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/SkinAtelierPreferences.png")));
  window->DestroyWindow();
  Frame();
}

}  // namespace
