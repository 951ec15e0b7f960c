// The update message (its check box and its download button) and the welcome dialog (its place in
// both contexts, its check box, its links and sample scenes).
#include "animation/AnimStack.h"
#include "animation/AnimTrackMRS.h"
#include "animation/Animation.h"
#include "animation/KeyMRS.h"
#include "scene/MRSKey.h"
#include "app/preferences/DialogPosition.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/services/HttpRequesterPomelia.h"
#include "app/workspace/WorkspaceManager.h"
#include "objectmodel/FileObject.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "shell/UpdateCheck.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/core/WebPages.h"
#include "ui/dialogs/DialogCentring.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/RenderMsgBox.h"
#include "ui/dialogs/RenderMsgBoxUpdateAccess.h"
#include "ui/dialogs/WelcomeDialog.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/tests/TestFonts.h"
#include "ui/tests/UrlRecorder.h"
#include "scene/CameraBase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

namespace {

// Fixture that gives each test a control host of its own and default preferences. The fonts member
// is declared before the host, so it is built first and destroyed last.
class WelcomeUpdateTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // A file left by an earlier run could hold a set skip flag, and the check that the update box
    // starts unchecked would then fail.
    QFile::remove(CPreferences::GetDefaultPath());
    // ShowUpdateMessage takes no root, so the host's root is made the main one; the tests then
    // look for the box among its children.
    CHostServices::SetMainRoot(host.GetRoot());
  }
  void TearDown() override {
    // The loop runs over a copy of the child list, so a child that leaves the list while it is
    // destroyed cannot upset the iteration.
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    // Controls go first, then the dialog manager, then the preferences: the check boxes write into
    // a preferences node and must not outlive it.
    host.DestroyControls();
    CDialogManager::Release();
    CPreferences::Release();
    // Deleted only after the release, so that a file written up to that point does not reach the
    // next test.
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }
  // Fetches the node on each call instead of keeping a pointer, since TearDown releases the
  // preferences.
  CGeneralPreferences* General() { return CPreferences::Get()->GetPrefNode<CGeneralPreferences>(); }

  TestFonts fonts;
  CControlHost host;
};

TEST_F(WelcomeUpdateTest, UpdateMessageBindsItsBoxAndOpensTheDownloadPage) {
  apptools::ShowUpdateMessage();
  ASSERT_EQ(host.GetRoot()->GetChildren().size(), 1u);
  auto* box = dynamic_cast<CRenderMsgBoxUpdateAccess*>(host.GetRoot()->GetChildren()[0]);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(host.GetModalTop(), nullptr);  // not modal
  CRenderCheckBoxData* skip = box->GetSkipBox();
  const QRectangle client = box->GetClientRect();
  const QRectangle check = skip->GetLocalRect();
  // The box sits 10 from the right edge: with a client width of 400 and a box width of 150, left
  // is 400 - 150 - 10 = 240. Widths are used rather than client.right, so the origin of the client
  // rectangle does not matter.
  EXPECT_EQ(check.left, (client.right - client.left) - (check.right - check.left) - 10);
  EXPECT_EQ(check.top, (client.bottom - client.top) - 24);
  EXPECT_FALSE(skip->IsChecked());
  // Checking the box is enough to change the preference; no button has been clicked yet.
  skip->SetCheck(true);
  EXPECT_TRUE(General()->GetSkipUpdateWindow());

  // Created just before the click, so the single address it holds can only come from that click.
  UrlRecorder urls;
  box->OnMenuButtonClicked(CRenderMsgBox::IdOk);
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], CHttpRequesterPomelia::DownloadPageAddress());
  // The download button also closes the message, unlike the links of the welcome dialog, which
  // leave it open.
  EXPECT_TRUE(host.IsPendingDestruction(box));
}

TEST_F(WelcomeUpdateTest, WelcomeIsCentredInBothContextsAndKeepsItsLinks) {
  OpenWelcomeDialog(CHostServices::GetMainRoot());
  auto* welcome =
      dynamic_cast<CWelcomeDialog*>(CDialogManager::Get()->FindDialog(&CWelcomeDialog::DialogReg));
  // Fails both when the manager knows no such dialog and when the one it found has another type.
  ASSERT_NE(welcome, nullptr);
  EXPECT_TRUE(welcome->HasFocus());
  const QRectangle local = welcome->GetLocalRect();
  // 400 and 300 are the halves of the 800 by 600 area used below. A dialog 188 high would have its
  // top at 300 - 94 = 206.
  EXPECT_EQ(local.left, 400 - local.Width() / 2);
  EXPECT_EQ(local.top, 300 - local.Height() / 2);
  const CAtom name = CWelcomeDialog::DialogReg.GetDialogAtom();
  // The dialog was opened once, yet a position must exist for every context, so that switching
  // context finds it centred too.
  for (const CAtom& context : CPreferences::InterfaceContexts) {
    CDialogPosition* position = CPreferences::Get()->GetDialogPositionOrNot(context, name, false);
    ASSERT_NE(position, nullptr);
    // Stored positions are fractions of the host size, not pixels, hence the float comparison.
    EXPECT_FLOAT_EQ(position->GetPosX(), dialogcentring::CentredPosX(800, local.Width()));
    EXPECT_FLOAT_EQ(position->GetPosY(), dialogcentring::CentredPosY(600, local.Height()));
  }
  // A fixed example that does not depend on the dialog's real height: 206 / 600, about 0.343.
  EXPECT_FLOAT_EQ(dialogcentring::CentredPosY(600, 188), (300.f - 94.f) / 600.f);

  welcome->GetSkipBox()->SetCheck(true);
  EXPECT_TRUE(General()->GetSkipWelcomeWindow());

  UrlRecorder urls;
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  ASSERT_EQ(urls.opened.size(), 1);
  EXPECT_EQ(urls.opened[0], CWebPages::BaseAddress() + QStringLiteral("/forum"));
  // A missing sample scene opens nothing; the dialog stays open after every link.
  const QString sample = CWelcomeDialog::SamplePath(CWelcomeDialog::SampleLinks[2]);
  EXPECT_TRUE(sample.endsWith(QStringLiteral("/Templates/Maren.pom")));
  // A precondition of the next click: if the sample were on disk, a document would open and the
  // count below would change.
  ASSERT_FALSE(QFileInfo::exists(sample));
  const size_t documents = CWorkspaceManager::Get()->GetDocumentCount();
  welcome->OnMenuButtonClicked(CWelcomeDialog::SampleLinks[2]);
  EXPECT_EQ(CWorkspaceManager::Get()->GetDocumentCount(), documents);
  EXPECT_FALSE(host.IsPendingDestruction(welcome));
  // An id that is a link but not a sample has no path.
  EXPECT_TRUE(CWelcomeDialog::SamplePath(CWelcomeDialog::LinkForum).isEmpty());
}

TEST_F(WelcomeUpdateTest, SampleLinksAreGreyedUntilTheirSceneIsInstalled) {
  // The build writes the first and fourth samples into the resource folder; the second is
  // installed in the public documents; the others are nowhere.
  const QString installed = CWelcomeDialog::SamplePath(CWelcomeDialog::SampleLinks[1]);
  // mkpath also succeeds when the folder is already there.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(installed).path()));
  {
    // The inner scope closes the file before the dialog is opened. An empty file will do, because
    // this test looks only at how the link is shown and does not click it.
    QFile file(installed);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  CWelcomeDialog* welcome = OpenWelcomeDialog(host.GetRoot());
  ASSERT_NE(welcome, nullptr);
  // Finds a link by the id in its name. The result is null when no child has the id and also when
  // that child is not a text, so the assertion in the loop covers both.
  const auto link = [welcome](unsigned id) -> CRenderText* {
    for (CRenderControl* child : welcome->GetChildren())
      if (child->GetName().GetId() == id) return dynamic_cast<CRenderText*>(child);
    return nullptr;
  };
  struct Case {
    unsigned id;
    bool active;
  };
  const Case cases[] = {
      {CWelcomeDialog::LinkManual, true},      {CWelcomeDialog::LinkHome, true},
      {CWelcomeDialog::SampleLinks[0], true},  {CWelcomeDialog::SampleLinks[1], true},
      {CWelcomeDialog::SampleLinks[2], false}, {CWelcomeDialog::SampleLinks[3], true},
      {CWelcomeDialog::SampleLinks[4], false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CRenderText* text = link(c.id);
    ASSERT_NE(text, nullptr);
    // Style and enabled state are checked apart: an active link has the link bit and is enabled, a
    // greyed one has neither.
    EXPECT_EQ((text->GetStyle() & CRenderText::StyleLink) != 0, c.active);
    EXPECT_EQ(text->IsDisabled(), !c.active);
  }
  // TearDown does not touch this file, and a sample left behind would make the second link active
  // in later runs.
  QFile::remove(installed);
}

TEST_F(WelcomeUpdateTest, ALinkNoBrowserCanOpenSaysSoInABox) {
  // No address handler is installed, so the desktop is asked; an address that does not parse (a
  // port out of range) is refused before any browser starts.
  QSettings().setValue(QStringLiteral("Web/BaseAddress"), QStringLiteral("http://example.invalid:99999"));
  CWelcomeDialog* welcome = OpenWelcomeDialog(host.GetRoot());
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  // Collects the open message boxes afresh on each call and leaves out those already due for
  // destruction, so a closed box is not counted.
  const auto boxes = [this] {
    std::vector<CRenderMsgBox*> live;
    for (CRenderControl* child : host.GetRoot()->GetChildren())
      if (auto* box = dynamic_cast<CRenderMsgBox*>(child))
        if (!host.IsPendingDestruction(box)) live.push_back(box);
    return live;
  };
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0]->GetMessage(),
            CWebPages::OpenFailedText(QStringLiteral("http://example.invalid:99999/forum")));
  // Checked on its own, because the comparison above would still hold if OpenFailedText itself
  // left the address out.
  EXPECT_TRUE(boxes()[0]->GetMessage().contains(QStringLiteral("http://example.invalid:99999/forum")));
  // The setting is stored outside the fixture, so it has to be removed here or later tests would
  // use the bad address.
  QSettings().remove(QStringLiteral("Web/BaseAddress"));

  // A page that opens shows no box.
  UrlRecorder urls;
  welcome->OnMenuButtonClicked(CWelcomeDialog::LinkForum);
  EXPECT_EQ(urls.opened.size(), 1);
  // The one box is still that of the first click, which nobody closed; an unchanged count means
  // that no second one appeared.
  EXPECT_EQ(boxes().size(), 1u);
}

// The samples the build writes open as characters with a skeleton, keyed poses, and views that
// show the joints.
TEST_F(WelcomeUpdateTest, TheShippedSampleLinksOpenKeyedCharacters) {
  CWelcomeDialog* welcome = OpenWelcomeDialog(host.GetRoot());
  struct Case {
    unsigned link;
    const char* character;
    const char* animation;
    std::vector<int32_t> times;
  } cases[] = {
      {CWelcomeDialog::SampleLinks[0], "Nilo", "Walk", {0, 15, 30, 45}},
      {CWelcomeDialog::SampleLinks[3], "Oskar", "Wave", {0, 12, 24, 36, 48}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.character);
    const QString path = CWelcomeDialog::SamplePath(c.link);
    // Shows that the sample comes from the resource folder and not from the public documents.
    EXPECT_TRUE(path.contains(QStringLiteral("/Resources/Resource/Templates/"))) << path.toStdString();
    welcome->OnMenuButtonClicked(c.link);
    ASSERT_NE(CWorkspaceManager::Get()->GetCurrentDocument(), nullptr);
    // A document is named by its path, so this tells the sample just clicked from the one opened
    // in the previous round.
    ASSERT_EQ(CWorkspaceManager::Get()->GetCurrentDocument()->GetName().GetName(), path);
    CScene* scene = CWorkspaceManager::Get()->GetCurrentScene<CScene>();
    ASSERT_NE(scene, nullptr);
    CCharacter* character = scene->GetCurrentCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetName().GetName(), QString::fromUtf8(c.character));
    // The controllers can include other kinds, so only those that are joints are counted.
    size_t joints = 0;
    for (size_t i = 0; i < character->GetControllers().GetCount(); ++i)
      if (dynamic_cast<CJoint*>(character->GetControllers().GetAt(i))) ++joints;
    EXPECT_EQ(joints, 17u);
    ASSERT_EQ(scene->GetCameraList().GetCount(), 8u);
    for (size_t i = 0; i < scene->GetCameraList().GetCount(); ++i)
      EXPECT_TRUE(scene->GetCameraList().GetAt(i)->HasRenderFlag(CCameraBase::RenderJoints));

    CAnimation* animation = character->GetCurrentAnim();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetName().GetName(), QString::fromUtf8(c.animation));
    ASSERT_EQ(animation->GetStackList().GetCount(), 1u);
    CAnimStack* layer = animation->GetStackList()[0];
    std::vector<int32_t> times;
    for (uint32_t i = 0; i < layer->GetTimeArraySize(); ++i) times.push_back(layer->Time(i));
    // Comparing whole vectors checks the number of keys, their times and their order at once.
    EXPECT_EQ(times, c.times);
    // Every joint has a track, and the keys hold different poses.
    size_t tracks = 0, moving = 0;
    for (CDataObject* child : layer->GetChildren()) {
      auto* track = dynamic_cast<CAnimTrackMRS*>(child);
      // The layer may hold children other than tracks; they are passed over.
      if (!track) continue;
      ++tracks;
      // Each track needs a key at every time of the layer; the loop below also relies on key 0
      // being there.
      ASSERT_EQ(track->GetKeyCount(), c.times.size());
      const Quatf first = track->GetKeyMRS(0)->GetMRS().rotation;
      // The dot product of two unit quaternions is the cosine of half the angle between them, and
      // its absolute value is taken because q and -q are the same rotation. Below 0.999 means a
      // turn of more than about 5 degrees from the first key.
      for (uint32_t k = 1; k < track->GetKeyCount(); ++k)
        if (std::abs(glm::dot(first, track->GetKeyMRS(k)->GetMRS().rotation)) < 0.999f) {
          ++moving;
          // One differing key is enough, so a track counts once however many of its poses differ.
          break;
        }
    }
    // The same number as the joints counted above.
    EXPECT_EQ(tracks, 17u);
    EXPECT_GE(moving, 3u);
  }
}

}  // namespace
