// The settings pop-up, the preferences window and the properties window: where the pop-up puts its
// page and follows its owner, the navigation's order and one page at a time, the options button's
// way in, the window's stored position, and properties rebuilt once per selection change with base
// pages first.
#include "animeditors/AnimBankPreferences.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/CurveboardPreferences.h"
#include "app/preferences/DialogPosition.h"
#include "app/preferences/DisplayPreferences.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/preferences/StackerPreferences.h"
#include "app/preferences/ThreeDRenderingPreferences.h"
#include "app/preferences/TimelinePreferences.h"
#include "app/selection/Selection.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObjectRegBase.h"
#include "objectmodel/FileObject.h"
#include "online/DataProtectionPreferences.h"
#include "render/RenderEngine.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/buttons/RenderButtonStamp.h"
#include "ui/controls/ColorBox.h"
#include "ui/controls/RenderText.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/dialogs/DialogCentring.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/dialogs/GenericDialog.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/edits/RenderFloatEditDataOnScene.h"
#include "ui/edits/RenderStringEditData.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/pages/PreferencesDialog.h"
#include "ui/pages/PropertiesDialog.h"
#include "ui/pages/SettingsDialog.h"
#include "ui/tests/SizedControl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace {

// Each test gets an empty preferences file, its own control host as the main root, and fresh
// dialog manager and preferences singletons.
class PreferenceWindowsTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    // A file left by an earlier run would change the default values and stored positions the tests
    // expect.
    QFile::remove(CPreferences::GetDefaultPath());
    CInterfaceInformation::InitInterfaceInformation();
    CHostServices::SetMainRoot(host.GetRoot());
    // Copies the hooks; they are global, and TearDown assigns the copy back.
    saved = DialogManagerHooks();
  }
  void TearDown() override {
    // Walks a copy, because destroying a window may change the root's child list during the loop.
    for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
      child->DestroyWindow();
    // DestroyWindow queues controls and this call really deletes them. It comes before the two
    // Release calls so that the dialogs go while the manager and the preferences they use still
    // exist.
    host.DestroyControls();
    CDialogManager::Release();
    DialogManagerHooks() = saved;
    CPreferences::Release();
    // Comes after the release, so that a file written up to that point does not reach the next
    // test.
    QFile::remove(CPreferences::GetDefaultPath());
    ActionTest::TearDown();
  }
  CGenericDialog* Owner(int x, int y) {
    auto* owner = new CGenericDialog(host.GetRoot(), 600);
    owner->MoveWindow(x, y);
    owner->ResizeWindow(200, 100);
    return owner;
  }
  CSettingsDialog* Settings() {
    return static_cast<CSettingsDialog*>(CSettingsDialog::DialogReg.CreateDialog(host.GetRoot()));
  }
  // The live (not queued) children of `parent`.
  std::vector<CRenderControl*> Live(CRenderControl* parent) {
    // A replaced page's controls may still be among the children until the host deletes them, so
    // counting GetChildren() directly could mix the old page with the new one.
    std::vector<CRenderControl*> live;
    for (CRenderControl* child : parent->GetChildren())
      if (!host.IsPendingDestruction(child)) live.push_back(child);
    return live;
  }

  // Declared before the host, so the fonts exist before the first control and outlive the last
  // one: members are destroyed in reverse order.
  TestFonts fonts;
  CControlHost host;
  CDialogManagerHooks saved;
};

TEST_F(PreferenceWindowsTest, SettingsPopupPlacesItsPageAndFollowsItsOwner) {
  CGenericDialog* owner = Owner(100, 50);
  CSettingsDialog* settings = Settings();
  // Sets the width that the Open call below is expected to keep.
  settings->ResizeWindow(180, 40);
  const QPoint offset(0, 100);
  // The width 0xFFFFFFFF leaves the pop-up at its present 180; the next test passes a real width,
  // 160. The offset is relative to the owner's top left corner.
  settings->Open(owner, C3DRenderingPreferences::ClassReg(), &offset, 10, 0xFFFFFFFFu);
  EXPECT_EQ(settings->GetLocalRect().Width(), 180);
  ASSERT_EQ(settings->GetCloseButton()->GetLocalRect().Height(), 16);
  EXPECT_EQ(settings->GetPageTop(), 38);
  // Starts far above any real coordinate, so a pop-up without page controls would fail the check
  // instead of passing by accident.
  int top = 1 << 20;
  for (CRenderControl* child : settings->GetChildren())
    if (child != settings->GetCloseButton()) top = std::min(top, child->GetLocalRect().top);
  EXPECT_EQ(top, 38);
  EXPECT_FALSE(settings->IsOpenAbove());
  // 180 - 16 - 4 = 160: the button is 16 wide and keeps 4 pixels free at the right.
  EXPECT_EQ(settings->GetCloseButton()->GetLocalRect().left, 180 - 16 - 4);
  EXPECT_EQ(settings->GetCloseButton()->GetLocalRect().top, 5);
  EXPECT_EQ(CDialogManager::Get()->FindSettingsDialog(owner), settings);
  EXPECT_EQ(settings->GetLocalRect().left, 100);
  // The owner's top, 50, plus the offset of 100.
  EXPECT_EQ(settings->GetLocalRect().top, 150);
  EXPECT_TRUE(settings->HasFocus());

  owner->MoveWindow(130, 70);
  // The pop-up catches up with its owner on refresh. The owner moved by (30, 20), so the offset of
  // (0, 100) now leads to (130, 170).
  settings->OnRefresh();
  EXPECT_EQ(settings->GetLocalRect().left, 130);
  EXPECT_EQ(settings->GetLocalRect().top, 170);

  // The gear closes it and gives the focus back to the owner.
  settings->OnMenuButtonClicked(CSettingsDialog::CloseSettingsId);
  EXPECT_TRUE(host.IsPendingDestruction(settings));
  EXPECT_TRUE(owner->HasFocus());
  // The pop-up is only queued so far. After the deletion the manager must no longer find it for
  // this owner.
  host.DestroyControls();
  EXPECT_EQ(CDialogManager::Get()->FindSettingsDialog(owner), nullptr);
}

TEST_F(PreferenceWindowsTest, SettingsPopupNearTheBottomOpensAboveAndGoesWithItsOwner) {
  CGenericDialog* owner = Owner(100, 500);  // 500 + 150 is past the 600 px client area
  CSettingsDialog* settings = Settings();
  // No offset and a top offset of 0, which leaves the pop-up free to choose its side.
  settings->Open(owner, C3DRenderingPreferences::ClassReg(), nullptr, 0, 160);
  EXPECT_TRUE(settings->IsOpenAbove());
  EXPECT_EQ(settings->GetPageTop(), 3);
  const QRectangle popup = settings->GetLocalRect();
  EXPECT_EQ(popup.Width(), 160);
  // The band is at the bottom: the pop-up ends just above the owner's top, the button at the bottom.
  EXPECT_EQ(popup.bottom, 500 + 16 + 10 - 1);
  // Five rows stay free below the button; the extra 1 is there because bottom is inclusive.
  EXPECT_EQ(settings->GetCloseButton()->GetLocalRect().bottom, popup.Height() - 5 - 1);
  // A pop-up with a top offset never opens above.
  CSettingsDialog* below = Settings();
  // Its owner is as low as the first one, so the top offset of 4 is what makes the difference.
  below->Open(Owner(300, 500), C3DRenderingPreferences::ClassReg(), nullptr, 4, 160);
  EXPECT_FALSE(below->IsOpenAbove());

  // Destroying the owner alone must queue its pop-up too, or the pop-up would be left with an
  // owner that no longer exists.
  owner->DestroyWindow();
  EXPECT_TRUE(host.IsPendingDestruction(settings));
}

TEST_F(PreferenceWindowsTest, NavigationListsNodesInKeyOrderAndShowsOnePageAtATime) {
  CPreferencesDialog* window = OpenPreferencesDialog(host.GetRoot());
  ASSERT_NE(window, nullptr);
  // A second request gives back the open window instead of making another.
  EXPECT_EQ(OpenPreferencesDialog(host.GetRoot()), window);
  EXPECT_TRUE(window->HasFocus());
  CPreferences* preferences = CPreferences::Get();
  auto* general = preferences->GetPrefNode<CGeneralPreferences>();
  auto* threeD = preferences->GetPrefNode<C3DRenderingPreferences>();
  auto* colours = preferences->GetPrefNode<CColorsPreferences>();
  auto* rendering = preferences->GetPrefNode<CRenderingPreferences>();
  // Without a requested node, the window starts on the general page.
  EXPECT_EQ(window->GetActivePreferences(), general);
  EXPECT_EQ(Live(window->GetPanel()).size(), 11u);

  const std::vector<CPreferenceNode*> nodes = window->GetNavigationNodes();
  // Gives the node's index, or the list's size when the node is missing. A missing node therefore
  // fails every comparison in which it stands on the left.
  auto at = [&nodes](CPreferenceNode* node) {
    return std::find(nodes.begin(), nodes.end(), node) - nodes.begin();
  };
  ASSERT_EQ(nodes.size(), 18u);  // the nodes with a page
  // The comparisons form a chain through ten of the nodes, so they fix the relative order of those
  // ten and leave the places of the other eight open.
  EXPECT_LT(at(threeD), at(preferences->GetPrefNode<CAnimBankPreferences>()));
  EXPECT_LT(at(preferences->GetPrefNode<CAnimBankPreferences>()), at(colours));
  EXPECT_LT(at(colours), at(preferences->GetPrefNode<CCurveboardPreferences>()));
  EXPECT_LT(at(preferences->GetPrefNode<CCurveboardPreferences>()),
            at(preferences->GetPrefNode<CDataProtectionPreferences>()));
  EXPECT_LT(at(preferences->GetPrefNode<CDataProtectionPreferences>()),
            at(preferences->GetPrefNode<CDisplayPreferences>()));
  EXPECT_LT(at(preferences->GetPrefNode<CDisplayPreferences>()), at(general));
  EXPECT_LT(at(general), at(rendering));
  EXPECT_LT(at(rendering), at(preferences->GetPrefNode<CStackerPreferences>()));
  EXPECT_LT(at(preferences->GetPrefNode<CStackerPreferences>()),
            at(preferences->GetPrefNode<CTimelinePreferences>()));

  window->SetActivePreferences(threeD);
  // Switches twice without a deletion in between, so two replaced pages are waiting when the host
  // cleans up. What remains must be the colours page alone.
  window->SetActivePreferences(colours);
  host.DestroyControls();
  // GetChildren() is enough here, since the queued controls have just been deleted.
  std::vector<CRenderControl*> page = window->GetPanel()->GetChildren();
  EXPECT_EQ(page.size(), 31u);  // sixteen controls, fifteen labels
  // The predicate returns a pointer, which counts as true when the cast succeeds. 14 of the 16
  // controls are colour boxes.
  EXPECT_EQ(std::count_if(page.begin(), page.end(),
                          [](CRenderControl* c) { return dynamic_cast<CRenderColorBox*>(c); }),
            14);
  EXPECT_EQ(window->GetActivePreferences(), colours);

  // The window's position is the centre of the host, stored for the current context.
  const CDialogPosition* position = window->GetSavedPositionOrNot();
  ASSERT_NE(position, nullptr);
  // The position is stored in the units of CentredPosX and CentredPosY, not in pixels; 800 x 600
  // is the host's client area.
  EXPECT_FLOAT_EQ(position->GetPosX(), dialogcentring::CentredPosX(800, window->GetLocalRect().Width()));
  EXPECT_FLOAT_EQ(position->GetPosY(), dialogcentring::CentredPosY(600, window->GetLocalRect().Height()));
}

TEST_F(PreferenceWindowsTest, AWindowLargerThanTheHostOpensAtItsEdgeAndStoresThatPlace) {
  // Half of the free space, rounded down and never negative: (801 - 300) / 2 = 250.5 gives 250,
  // and (200 - 300) / 2 gives 0 instead of -50.
  const struct {
    int host, size, offset;
  } cases[] = {{800, 300, 250}, {801, 300, 250}, {300, 300, 0}, {200, 300, 0}, {0, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.host << " " << c.size);
    EXPECT_EQ(dialogcentring::CentredOffset(c.host, c.size), c.offset);
  }
  // In a host smaller than the window, the window's title band stays on screen.
  const QRectangle client = CHostServices::GetClientRect();
  // The client area becomes 100 x 80, as the edges are inclusive.
  CHostServices::SetClientRect(QRectangle(0, 0, 99, 79));
  CPreferencesDialog* window = OpenPreferencesDialog(host.GetRoot());
  // The client area matters while the window opens. It is restored before the first assertion,
  // because a failing ASSERT leaves the test at once and the small area would stay for later
  // tests.
  CHostServices::SetClientRect(client);
  // Makes sure that the window really is wider than the host, without which the checks below would
  // prove nothing.
  ASSERT_GT(window->GetLocalRect().Width(), 100);
  EXPECT_EQ(window->GetLocalRect().left, 0);
  EXPECT_EQ(window->GetLocalRect().top, 0);
  const CDialogPosition* position = window->GetSavedPositionOrNot();
  ASSERT_NE(position, nullptr);
  EXPECT_FLOAT_EQ(position->GetPosY(), 0.f);
  // The left edge 0 is stored as a negative number, because x counts from the dock margin and not
  // from the host's edge.
  EXPECT_FLOAT_EQ(position->GetPosX(), -static_cast<float>(CRenderEngine::DockLeftRightScreenMargin) /
                                           static_cast<float>(CRenderEngine::DockLeftRightScreenMargin +
                                                              CRenderEngine::ControlWindowWidth));
}

TEST_F(PreferenceWindowsTest, TheOptionsButtonOpensTheWindowOnItsNode) {
  auto* threeD = CPreferences::Get()->GetPrefNode<C3DRenderingPreferences>();
  OpenPreferencesOnNode(host.GetRoot(), threeD);
  // The window is looked up by its registration. The cast passes a null result on, so the next
  // line also catches a window that was not opened.
  auto* window =
      dynamic_cast<CPreferencesDialog*>(CDialogManager::Get()->FindDialog(&CPreferencesDialog::DialogReg));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetActivePreferences(), threeD);
}

TEST_F(PreferenceWindowsTest, PropertiesShowBasePagesFirstAndRebuildOncePerChange) {
  // Gives two test classes a page of one row each. The rows are 17 and 19 high, so a wrong order
  // would also show in their positions.
  CInterfaceInformation base(&CActionTestNode::ClassReg);
  base.Add(600, CActionTestNode::__Mask, new CControlFactory<SizedControl<50, 17>>(),
           CInterfaceInformation::NoLabel);
  CInterfaceInformation own(&CActionTestObject3D::ClassReg);
  own.Add(601, CActionTestNode::__Count, new CControlFactory<SizedControl<50, 19>>(),
          CInterfaceInformation::NoLabel);
  // SetUp already ran this, but before the two pages above existed; it has to run again to take
  // them in.
  CInterfaceInformation::InitInterfaceInformation();

  CDataObject* scene = Make<CScene>(QStringLiteral("Stage"));
  CDialogManager::Get()->Init();  // shows the current document's scene
  auto* object = Make<CActionTestObject3D>(QStringLiteral("objet"), scene);
  auto* window = static_cast<CPropertiesDialog*>(CPropertiesDialog::DialogReg.CreateDialog(host.GetRoot()));
  CRenderControl* content = window->GetContent();
  // With no selection a refresh must leave the content empty.
  content->OnRefresh();
  EXPECT_TRUE(Live(content).empty());  // nothing selected

  CSelection::SelectObject(object);
  CloseSetUpStep();
  content->OnSelectionChanged();
  // Two notifications come before one refresh: they mark the page as out of date, and the refresh
  // builds it. There must be one set of rows, not two.
  content->OnSelectionChanged();
  content->OnRefresh();
  std::vector<CRenderControl*> page = Live(content);
  ASSERT_EQ(page.size(), 2u);
  // The row of the base class comes first although the selected object is of the derived class.
  EXPECT_EQ(page[0]->GetName().GetId(), 600u);
  EXPECT_EQ(page[0]->GetLocalRect().top, 0);
  EXPECT_EQ(page[1]->GetName().GetId(), 601u);
  // The first row is 17 high and one pixel separates the rows: 17 + 1 = 18.
  EXPECT_EQ(page[1]->GetLocalRect().top, 18);
  // A following page would start one pixel below the last row.
  auto* spare = new CRenderControl(host.GetRoot(), 602);
  // A separate parent, so that BuildPages can be called directly for its return value without
  // touching the window's content.
  spare->ResizeWindow(300, 300);
  // The second row starts at 18 and is 19 high, and one more pixel follows: 38.
  EXPECT_EQ(propertieswindow::BuildPages(spare, object), 18 + 19 + 1);
  // No change since: a refresh keeps the same controls.
  content->OnRefresh();
  // Compares pointers, so a rebuild with equal rows would fail here.
  EXPECT_EQ(Live(content), page);
  // The focus inside the page does not stop the rebuild.
  page[1]->SetFocus();
  content->OnSelectionChanged();
  content->OnRefresh();
  // The focused control belonged to the old page, so the focus must be cleared with it and not
  // stay on a control about to be deleted.
  EXPECT_EQ(host.GetFocus(), nullptr);
  EXPECT_EQ(Live(content).size(), 2u);
  // The old row can still be asked about because it is queued and not yet deleted.
  EXPECT_TRUE(host.IsPendingDestruction(page[0]));
  EXPECT_EQ(window->GetManualEntryURL().endsWith(QStringLiteral("/manual/properties")), true);

  // The windows go here rather than in TearDown, because the two page descriptions are locals of
  // this test and end before TearDown runs.
  for (CRenderControl* child : std::vector<CRenderControl*>(host.GetRoot()->GetChildren()))
    child->DestroyWindow();
  host.DestroyControls();
  // The class registrations outlive this test, so they must not keep pointers to the local
  // descriptions.
  CActionTestNode::ClassReg()->SetInterfaceInformation(nullptr);
  CActionTestObject3D::ClassReg()->SetInterfaceInformation(nullptr);
}

TEST_F(PreferenceWindowsTest, ASelectedJointShowsTheObjectPageWithItsNameAndFlags) {
  CDataObject* scene = Make<CScene>(QStringLiteral("Stage"));
  CDialogManager::Get()->Init();
  auto* hip = Make<CJoint>(QStringLiteral("Hip"), scene);
  auto* window = static_cast<CPropertiesDialog*>(CPropertiesDialog::DialogReg.CreateDialog(host.GetRoot()));
  CRenderControl* content = window->GetContent();
  CSelection::SelectObject(hip);
  CloseSetUpStep();
  // The content is told about the selection by hand; the refresh that follows then builds the
  // page.
  content->OnSelectionChanged();
  content->OnRefresh();

  // Label and edit of the name, then the two check boxes, which carry their own texts.
  std::vector<CRenderControl*> page = Live(content);
  // The count has to hold before the fixed indices below are read.
  ASSERT_EQ(page.size(), 4u);
  auto* label = dynamic_cast<CRenderText*>(page[0]);
  auto* name = dynamic_cast<CRenderStringEditData*>(page[1]);
  auto* visible = dynamic_cast<CRenderCheckBoxFlagData*>(page[2]);
  auto* compensate = dynamic_cast<CRenderCheckBoxFlagData*>(page[3]);
  // One check for all four casts: a null from any of them would crash the lines below.
  ASSERT_TRUE(label && name && visible && compensate);
  EXPECT_EQ(QString(label->GetName()), QStringLiteral("Name"));
  // Loads the text from the joint without painting the edit.
  name->RefreshValue();
  EXPECT_EQ(name->GetText(), QStringLiteral("Hip"));
  EXPECT_EQ(QString(visible->GetName()), QStringLiteral("Visible"));
  EXPECT_EQ(visible->GetMask(), 0x1u);
  EXPECT_EQ(QString(compensate->GetName()), QStringLiteral("Compensate scale"));
  EXPECT_EQ(compensate->GetMask(), 0x2u);
  // Rows go down the page in that order.
  EXPECT_LT(name->GetLocalRect().top, visible->GetLocalRect().top);
  EXPECT_LT(visible->GetLocalRect().top, compensate->GetLocalRect().top);

  // A new joint is visible and compensates its parent's scale; each box edits its own bit only.
  EXPECT_TRUE(visible->IsChecked());
  EXPECT_TRUE(compensate->IsChecked());
  // The flags are compared with their value before the edits, so that other bits a new joint may
  // carry are checked as unchanged too.
  const uint32_t before = hip->GetFlags();
  visible->SetCheck(false);
  // The low two bits go from 3 to 2 here, and to 0 once the second box is cleared.
  EXPECT_EQ(hip->GetFlags(), before & ~0x1u);
  EXPECT_FALSE(visible->IsChecked());
  // Clearing one box must not disturb the other, although both edit the same flags member.
  EXPECT_TRUE(compensate->IsChecked());
  compensate->SetCheck(false);
  EXPECT_EQ(hip->GetFlags(), before & ~0x3u);
}

TEST_F(PreferenceWindowsTest, TheDisplayPageEditsItsNodeAndTheCurrentScenesSizeFactors) {
  CScene* first = Make<CScene>(QStringLiteral("Stage"), _document);
  CFileObject* other = NewDocument();
  CScene* second = Make<CScene>(QStringLiteral("Stage"), other);
  // Only the second scene gets a value of its own. The first keeps its default, so the row's text
  // tells which scene it reads.
  SetMemberValue(second, CScene::__PivotRenderSize, 1.25f);
  CloseSetUpStep();
  CDialogManager::Get()->Init();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentScene(), first);

  CPreferencesDialog* window = OpenPreferencesDialog(host.GetRoot());
  auto* display = CDisplayPreferences::Find();
  ASSERT_NE(display, nullptr);
  window->SetActivePreferences(display);
  // Deletes the controls of the page shown first, which the switch replaced.
  host.DestroyControls();
  ASSERT_EQ(window->GetActivePreferences(), display);

  // The rows in order: the check box carries its own text, every other row has a label.
  std::vector<CRenderControl*> controls;
  // Labels are left out so that the indices below count editing rows and do not shift with the
  // labels.
  for (CRenderControl* child : Live(window->GetPanel()))
    if (!dynamic_cast<CRenderText*>(child)) controls.push_back(child);
  std::vector<unsigned> ids;
  for (CRenderControl* control : controls) ids.push_back(control->GetName().GetId());
  // The order of the ids justifies the fixed indices used later: 0 is the check box, 3 the display
  // mode and 6 the pivot factor. The extra parentheses keep the macro from splitting the list at
  // its commas.
  EXPECT_EQ(ids, (std::vector<unsigned>{1152, 1228, 1110, 1149, 1220, 1219, 1221, 1223}));
  // An ASSERT, unlike the check above, so a shorter list stops the test before an index runs past
  // its end.
  ASSERT_EQ(controls.size(), 8u);

  // A new preferences document: decorations toggle on the focused view only, joints drawn Light.
  auto* allViews = dynamic_cast<CRenderCheckBoxData*>(controls[0]);
  auto* mode = dynamic_cast<CRenderComboTextData*>(controls[3]);
  ASSERT_TRUE(allViews && mode);
  EXPECT_FALSE(allViews->IsChecked());
  EXPECT_EQ(QString(mode->GetName()), QStringLiteral("Joint display mode"));
  EXPECT_FLOAT_EQ(display->GetSkinningZoneAlpha(), 0.5f);
  EXPECT_FLOAT_EQ(display->GetBlendshapeInteractiveZoneAlpha(), 0.5f);
  EXPECT_EQ(display->GetJointDisplayMode(), CDisplayPreferences::JointDisplayLight);
  // Takes effect on the preference node at once; no Return key is needed as in the edit below.
  allViews->SetCheck(true);
  EXPECT_TRUE(display->GetShowHideOnAllViews());

  // "Pivot size factor" writes the current document's scene, not the preference node.
  auto* pivot = dynamic_cast<CRenderFloatEditDataOnScene*>(controls[6]);
  ASSERT_NE(pivot, nullptr);
  EXPECT_EQ(QString(pivot->GetName()), QStringLiteral("Pivot size factor"));
  pivot->Paint();
  // The default of a new scene, shown with three decimals.
  EXPECT_EQ(pivot->GetText(), "3.000");
  host.SetFocus(pivot);
  // Selects the whole text so that the typed characters replace it instead of being added to it.
  pivot->SetSelection(0, pivot->GetText().size());
  for (QChar c : QStringLiteral("4.5")) pivot->OnChar(c.unicode(), 1, 0);
  pivot->OnKeyDown(Qt::Key_Return, 1, 0);
  // The keys are sent by direct calls, so the test also makes the call that follows a message
  // before it looks at the scene and the log.
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FLOAT_EQ(first->GetPivotRenderSize(), 4.5f);
  // The other document's scene must keep its value although the same edit control serves both.
  EXPECT_FLOAT_EQ(second->GetPivotRenderSize(), 1.25f);
  // A log line begins with the command's name; section(' ', 0, 0) takes the part before the first
  // space.
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().back().section(' ', 0, 0),
            QStringLiteral("CUserActionEditFloatOnScene"));

  // Another document made current: the row shows that document's value.
  MakeCurrent(other);
  // The page is not rebuilt: the same edit looks up the current scene again on refresh.
  pivot->OnRefresh();
  pivot->Paint();
  EXPECT_EQ(pivot->GetText(), "1.250");
}

}  // namespace
