// The matching windows in the running program. The animation bank's retargeting button opens
// "ANIMATION RETARGETING" over the scene's characters with the advice about reference poses; the
// user drags targets between the stock and the target column with the mouse, and the stamp button
// retargets. Weights copied from one character and pasted onto another whose joints have other
// names open "WEIGHT PASTE INFLUENCE MATCHING", whose "Paste weights" writes them as paired.
#include "shell/tests/program/PartialFrames.h"
#include "shell/tests/program/UserSession.h"

#include "animeditors/AnimBankDialog.h"
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/services/LogProgressManager.h"
#include "exchange/CopySkinDialog.h"
#include "exchange/MatchingLists.h"
#include "exchange/RetargetingDialog.h"
#include "mesh/Mesh.h"
#include "mesh/VertexSelectionActions.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/Dummy.h"
#include "objectmodel/FileObject.h"
#include "rig/ActionAddReverseFoot.h"
#include "rig/ControllerReverseFoot.h"
#include "rig/ReverseFootLocator_VK.h"
#include "scene/Character.h"
#include "scene/CharacterPose.h"
#include "scene/Controller3D.h"
#include "scene/Joint.h"
#include "scene/RetargetingMatching.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonText.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

namespace {

const QRgb kAlert = qRgb(244, 67, 54);
const QRgb kStandard = qRgb(153, 153, 153);
const QRgb kDimmed = qRgb(62, 62, 62);

QRgb RgbOf(const RGBAi& colour) {
  return qRgb(colour.r, colour.g, colour.b);
}

template <class T>
T* OpenWindow() {
  CRenderControl* root = CHostServices::GetMainRoot();
  if (!root) return nullptr;
  CControlHost* host = root->GetHost();
  for (CRenderControl* child : root->GetChildren())
    if (auto* window = dynamic_cast<T*>(child); window && !(host && host->IsPendingDestruction(child)))
      return window;
  return nullptr;
}

// The objects' names, ", " between them (an empty slot gives an empty name).
std::string Names(const std::vector<CDataObject*>& objects) {
  QStringList names;
  for (const CDataObject* object : objects) names << (object ? object->GetName().GetName() : QString());
  return names.join(QStringLiteral(", ")).toStdString();
}

class MatchingSession : public UserSession {
 protected:
  void SetUp() override {
    UserSession::SetUp();
    ASSERT_NE(Open(WriteCharacterDocument("matching.pom", Context())), nullptr);
    _walker = CCharacter::FindCharacter(Find(QStringLiteral("Hip")));
    ASSERT_NE(_walker, nullptr);
  }
  void TearDown() override {
    if (auto* window = OpenWindow<CSloughToTargetDialog>()) window->DestroyWindow();
    if (auto* box = OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>()) box->DestroyWindow();
    Frame();
    UserSession::TearDown();
  }

  // The interface context the document opens in: the animation context, with the bank.
  virtual int Context() const { return 1; }
  // A character of a joint chain standing up beside the walker. Call inside Edit.
  CCharacter* AddCharacter(const char* name, const QStringList& joints) {
    auto* character = pomtest::MakeNamed<CCharacter>(name, Scene());
    CDataObject* parent = character;
    for (const QString& jointName : joints) {
      CJoint* joint = pomtest::MakeNamed<CJoint>(jointName, parent);
      joint->SetLTM(glm::translate(Mat4f(1.f), Vec3f(parent == character ? 20.f : 0.f, 5.f, 0.f)));
      parent = joint;
    }
    return character;
  }
  CObject3D* Named(const CCharacter* character, const char* name) const {
    for (uint32_t i = 0; i < character->GetControllers().GetCount(); ++i)
      if (CObject3D* object = character->GetControllers().GetAt(i);
          object && object->GetName().GetName() == QString::fromLatin1(name))
        return object;
    return nullptr;
  }
  // A stored pairing of `source`'s objects to `target`'s, remembered as the last used pair.
  void StorePairs(CCharacter* source, CCharacter* target,
                  const std::vector<std::pair<const char*, const char*>>& pairs) {
    Edit([&] {
      auto* table = pomtest::MakeNamed<CRetargetingMatching>("Matching", source);
      table->SetTargetCharacter(target);
      for (const auto& [s, t] : pairs) table->SetMatch(Named(source, s), Named(target, t));
      Scene()->SetLastPOANCharactersUsed(source, target);
    });
  }

  // The bank's retargeting button, pressed with the mouse.
  CPOANImportDialog* OpenFromTheBank() {
    auto* bank =
        dynamic_cast<CAnimBankDialog*>(CDialogManager::Get()->FindDialog(&CAnimBankDialog::DialogReg));
    EXPECT_NE(bank, nullptr) << "the bank window opens with the animation context";
    if (!bank) return nullptr;
    const QPoint button = PointOn(bank, bank->GetRetargetButton());
    EXPECT_NE(button, QPoint(-1, -1));
    Click(button);
    Frame();
    return OpenWindow<CPOANImportDialog>();
  }
  void CloseAdvice() {
    auto* box = OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>();
    ASSERT_NE(box, nullptr);
    Click(PointOn(box, box->GetOkButton()));
    Frame();
    EXPECT_EQ(OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>(), nullptr);
  }

  // A host point in the middle of `row` of `list` (scrolled into view beforehand), or (-1, -1).
  static QPoint RowAt(const CRenderListCtrl* list, unsigned row) {
    const QRectangle rect = list->GetWindowRect();
    const int x = rect.left + 24;
    int first = -1, last = -1;
    for (int y = rect.top + 1; y < rect.bottom; ++y)
      if (list->ComputeDragDestIndex(QPoint(x, y)) == int(row)) {
        if (first < 0) first = y;
        last = y;
      }
    return first < 0 ? QPoint(-1, -1) : QPoint(x, (first + last) / 2);
  }
  // Presses at `from`, moves past the start-drag distance, then in steps to `to`, where the button
  // is released unless `hold`.
  void DragRows(QPoint from, QPoint to, bool hold = false) {
    Move(from, Qt::NoButton);
    Press(Qt::LeftButton, from);
    Move(from + QPoint(QApplication::startDragDistance() + 2, 0), Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) {
      Move(from + (to - from) * i / 8, Qt::LeftButton);
      Wait(1);
    }
    if (!hold) Release(Qt::LeftButton, to);
    Frame();
  }
  QImage DialogPicture(const CRenderControl* dialog) {
    const QImage frame = Frame();
    const QRectangle rect = dialog->GetWindowRect();
    return frame.copy(rect.left, rect.top, rect.Width(), rect.Height());
  }
  static QString Golden(const char* name) {
    return QStringLiteral(POM_SOURCE_DIR "/shell/tests/program/data/") + QString::fromLatin1(name);
  }

  CCharacter* _walker = nullptr;
};

TEST_F(MatchingSession, TheBankButtonOpensTheRetargetingWindowWithAStoredPairAndTheAdvice) {
  CCharacter* able = nullptr;
  Edit([&] { able = AddCharacter("Able", JointNames); });
  // A stored pairing of other names, inverting the hip and the chest: both rows conflict.
  StorePairs(able, _walker, {{"Hip", "Chest"}, {"Chest", "Hip"}});
  CPOANImportDialog* dialog = OpenFromTheBank();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(true), able);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(false), _walker);
  EXPECT_EQ(Names(dialog->Sloughs()), "Hip, Chest, Neck, Head");
  EXPECT_EQ(Names(dialog->Targets()), "Chest, Hip, Neck, Head");
  EXPECT_TRUE(dialog->Stock().empty());
  EXPECT_TRUE(dialog->GetRetargetButton()->IsDisabled()) << "a conflict keeps the stamp off";
  for (unsigned row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    RGBAi colour{};
    dialog->GetSloughList()->GetTextColor(row, colour);
    EXPECT_EQ(RgbOf(colour), row < 2 ? kAlert : kStandard);
  }
  auto* box = OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>();
  ASSERT_NE(box, nullptr) << "the advice opens with the window";
  EXPECT_TRUE(pomtest::MatchesGolden(DialogPicture(dialog), Golden("RetargetingWindowConflict.png")));
  CloseAdvice();
}

TEST_F(MatchingSession, OpeningFollowsTheCharactersTheRememberedPairAndTheAdviceSwitch) {
  const auto open = [&] {
    CUserActionManager::Get()->ExecuteAction(CActionStartRetargetingDialog::ActionInfo,
                                             CParamList(1, new CParameterDirect<CScene*>(Scene())), nullptr);
    Frame();
    return OpenWindow<CPOANImportDialog>();
  };
  const auto warned = [](size_t since) {
    CLogProgressManager::Get()->DeliverThreadRequests();
    CLogProgressManager::Get()->Flush();
    const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
    return std::any_of(log.begin() + long(std::min(since, log.size())), log.end(), [](const QString& line) {
      return line.contains(
          QStringLiteral("At least two characters with joints are needed on the scene in order to "
                         "retarget."));
    });
  };
  // One character, then none at all (a command replayed without a scene): a warning, no window.
  size_t mark = CLogProgressManager::Get()->GetMessages().size();
  EXPECT_EQ(open(), nullptr);
  EXPECT_TRUE(warned(mark));
  mark = CLogProgressManager::Get()->GetMessages().size();
  CUserActionManager::Get()->ExecuteAction(CActionStartRetargetingDialog::ActionInfo,
                                           CParamList(1, new CParameterDirect<CScene*>(nullptr)), nullptr);
  Frame();
  EXPECT_EQ(OpenWindow<CPOANImportDialog>(), nullptr);
  EXPECT_TRUE(warned(mark));

  // Able and the walker, nothing remembered: the first by name is the source, the last the target.
  CCharacter* able = nullptr;
  CCharacter* cole = nullptr;
  Edit([&] {
    able = AddCharacter("Able", {"Pelvis", "Torso"});
    cole = AddCharacter("Cole", {});
  });
  CPOANImportDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetCharacters(), (std::vector<CCharacter*>{able, _walker})) << "Cole has no joint";
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(true), able);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(false), _walker);
  ASSERT_NE(OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>(), nullptr);
  CloseAdvice();

  // Picking another target refills the same window, without the advice.
  dialog->GetTargetCombo()->SetSel(0);
  Frame();
  EXPECT_EQ(OpenWindow<CPOANImportDialog>(), dialog);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(false), able);
  EXPECT_EQ(Names(dialog->Targets()), "Pelvis, Torso") << "paired with themselves";
  EXPECT_EQ(OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>(), nullptr);

  // A change of a chosen character's "Controllers" closes the window.
  Edit([&] { pomtest::MakeNamed<CJoint>("Tail", Named(able, "Torso")); });
  Frame();
  EXPECT_EQ(OpenWindow<CPOANImportDialog>(), nullptr);

  // A remembered pair wins; "Do not show again" keeps the advice away from then on.
  StorePairs(_walker, able, {});
  dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(true), _walker);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(false), able);
  auto* box = OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>();
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetSkipBox(), nullptr);
  Click(PointOn(box, box->GetSkipBox()));
  CloseAdvice();
  EXPECT_TRUE(CRenderMsgBoxRetargetingAlignRefPoses::IsSkipped());
  dialog->DestroyWindow();
  Frame();

  // A remembered character without a listable joint gives way: the source becomes the first
  // listed character that is not the target.
  StorePairs(cole, able, {});
  dialog = open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(true), _walker);
  EXPECT_EQ(dialog->GetSourceOrTargetCharacter(false), able);
  EXPECT_EQ(OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>(), nullptr);

  // Another document made current closes it.
  ASSERT_NE(Open(WriteCharacterDocument("other.pom", 1)), nullptr);
  EXPECT_EQ(OpenWindow<CPOANImportDialog>(), nullptr);
}

TEST_F(MatchingSession, TargetsAreDraggedBetweenTheStockAndTheRows) {
  CCharacter* able = nullptr;
  Edit([&] {
    able = AddCharacter("Able", {"Pelvis", "Torso", "Collar", "Skull"});
    pomtest::MakeNamed<CController3D>("Prop", _walker);
  });
  CPOANImportDialog* dialog = OpenFromTheBank();
  ASSERT_NE(dialog, nullptr);
  CloseAdvice();
  CSloughToTargetDialogSloughList* sources = dialog->GetSloughList();
  CSloughToTargetDialogTargetList* column = dialog->GetTargetList();
  CSloughToTargetDialogStockList* stock = dialog->GetStockList();
  const std::vector<CDataObject*> none(4, nullptr);
  ASSERT_EQ(dialog->Targets(), none);
  ASSERT_EQ(Names(dialog->Stock()), "Chest, Head, Hip, Neck, Prop");
  const auto stockRow = [&](const char* name) {
    const auto& objects = dialog->Stock();
    for (unsigned i = 0; i < objects.size(); ++i)
      if (objects[i]->GetName().GetName() == QString::fromLatin1(name)) return RowAt(stock, i);
    return QPoint(-1, -1);
  };

  // Prop is a controller, no joint: over the rows of joints it is refused (marked while it hovers), and
  // dropped there it stays in the stock, selected, the row unchanged.
  DragRows(stockRow("Prop"), RowAt(column, 0), true);
  EXPECT_TRUE(column->IsRefused(0));
  EXPECT_TRUE(pomtest::MatchesGolden(DialogPicture(dialog), Golden("RetargetingWindowRefusedDrag.png")));
  Release(Qt::LeftButton, RowAt(column, 0));
  Frame();
  EXPECT_EQ(dialog->Targets(), none);
  ASSERT_EQ(Names(dialog->Stock()), "Chest, Head, Hip, Neck, Prop");
  EXPECT_TRUE(stock->IsSelected(4));

  // Chest onto the third row and Head onto the last, one at a time.
  DragRows(stockRow("Chest"), RowAt(column, 2));
  DragRows(stockRow("Head"), RowAt(column, 3));
  ASSERT_EQ(Names(dialog->Targets()), ", , Chest, Head");
  ASSERT_EQ(Names(dialog->Stock()), "Hip, Neck, Prop");

  // Three stock objects onto the second-to-last row: two land, their former targets go to the
  // stock, the third has no row and stays.
  Click(stockRow("Hip"));
  Click(stockRow("Prop"), Qt::ShiftModifier);
  ASSERT_TRUE(stock->IsSelected(0) && stock->IsSelected(1) && stock->IsSelected(2));
  DragRows(stockRow("Hip"), RowAt(column, 2));
  EXPECT_EQ(Names(dialog->Targets()), ", , Hip, Neck");
  EXPECT_EQ(Names(dialog->Stock()), "Chest, Head, Prop");

  // A row's target dropped on another row: that row's target goes to the stock, its own row stays
  // empty, never refilled by the matching.
  DragRows(stockRow("Chest"), RowAt(column, 0));
  ASSERT_EQ(Names(dialog->Targets()), "Chest, , Hip, Neck");
  DragRows(RowAt(column, 2), RowAt(column, 0));
  EXPECT_EQ(Names(dialog->Targets()), "Hip, , , Neck");
  EXPECT_EQ(Names(dialog->Stock()), "Chest, Head, Prop");

  // A target dragged into the stock leaves its row empty for good.
  DragRows(RowAt(column, 3), stockRow("Head"));
  EXPECT_EQ(Names(dialog->Targets()), "Hip, , , ");
  EXPECT_EQ(Names(dialog->Stock()), "Chest, Head, Neck, Prop");
  RGBAi colour{};
  column->GetTextColor(3, colour);
  EXPECT_EQ(RgbOf(colour), kDimmed);
  QString text;
  column->GetString(3, text);
  EXPECT_EQ(text, QStringLiteral("Drag target"));

  // Stock and column selections exclude each other; the scene selection follows.
  Click(stockRow("Neck"));
  EXPECT_TRUE(stock->IsSelected(2));
  EXPECT_EQ(Selected(), "Neck");
  Click(RowAt(column, 0));
  EXPECT_TRUE(column->IsSelected(0));
  EXPECT_FALSE(stock->IsSelected(2));
  EXPECT_EQ(Selected(), "Hip");
  // A click on a source row selects that source in the scene.
  Click(RowAt(sources, 1));
  EXPECT_EQ(Selected(), "Torso");
  EXPECT_EQ(Named(able, "Torso")->IsLastSelected(), true);
}

// Rows dropped and the window dragged by its frame redraw only where the window lies, over the
// picture the frames before left; each time the window looks as a whole frame draws it.
TEST_F(MatchingSession, DropsAndMovesDrawPartialFramesThatMatchWholeOnes) {
  Edit([&] { AddCharacter("Able", {"Pelvis", "Torso", "Collar", "Skull"}); });
  CPOANImportDialog* dialog = OpenFromTheBank();
  ASSERT_NE(dialog, nullptr);
  CloseAdvice();
  CSloughToTargetDialogTargetList* column = dialog->GetTargetList();
  CSloughToTargetDialogStockList* stock = dialog->GetStockList();
  ASSERT_EQ(dialog->Targets(), std::vector<CDataObject*>(4, nullptr));

  int partial = _host->GetPartialFrameCount();
  DragRows(RowAt(stock, 0), RowAt(column, 2));
  EXPECT_NE(dialog->Targets()[2], nullptr) << "the row took the dropped target";
  EXPECT_TRUE(PartialFramesMatchAWholeFrame(_host, partial)) << "rows dropped";

  const QRectangle before = dialog->GetWindowRect();
  const QPoint grip = PointOn(dialog, dialog);
  ASSERT_NE(grip, QPoint(-1, -1));
  partial = _host->GetPartialFrameCount();
  Move(grip, Qt::NoButton);
  Press(Qt::LeftButton, grip);
  for (int i = 1; i <= 4; ++i) {
    Move(grip + QPoint(-12 * i, 9 * i), Qt::LeftButton);
    Frame();
  }
  EXPECT_NE(dialog->GetWindowRect(), before) << "the window follows the pointer";
  EXPECT_TRUE(PartialFramesMatchAWholeFrame(_host, partial)) << "the window moved";
  Release(Qt::LeftButton, grip + QPoint(-48, 36));
  Frame();
}

TEST_F(MatchingSession, TheStampRetargetsEachTimeIntoAFolderOfItsOwn) {
  CCharacter* able = nullptr;
  Edit([&] { able = AddCharacter("Able", JointNames); });
  StorePairs(_walker, able, {});
  CPOANImportDialog* dialog = OpenFromTheBank();
  ASSERT_NE(dialog, nullptr);
  CloseAdvice();
  ASSERT_EQ(dialog->GetSourceOrTargetCharacter(true), _walker);
  ASSERT_FALSE(dialog->GetRetargetButton()->IsDisabled());
  const auto folders = [&] {
    int count = 0;
    for (CDataObject* child : able->GetAnimDummy()->GetChildren())
      if (child->GetName().GetName().startsWith(QStringLiteral("Retargeted From "))) ++count;
    return count;
  };
  const QPoint stamp = PointOn(dialog, dialog->GetRetargetButton());
  for (int press = 1; press <= 2; ++press) {
    Click(stamp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return folders() == press; }, 10000)) << "press " << press;
    EXPECT_EQ(OpenWindow<CPOANImportDialog>(), dialog) << "the window stays open";
  }
}

TEST_F(MatchingSession, ReverseFootLocatorsAreNeverListed) {
  // A leg below the walker's hip, built as the user builds one (each joint takes its place in the
  // reference pose too), and a reverse foot on it from the top of the leg to the ball joint.
  const char* const leg[] = {"thigh_L", "knee_L", "ankle_L", "ball_L"};
  const Vec3f offsets[] = {Vec3f(-6.f, 26.f, 0.f), Vec3f(0.f, -4.f, 1.f), Vec3f(0.f, -4.f, -1.f),
                           Vec3f(0.f, -1.f, 6.f)};
  CCharacter* able = nullptr;
  CControllerReverseFoot* foot = nullptr;
  Edit([&] {
    able = AddCharacter("Able", JointNames);
    CDataObject* parent = Named(_walker, "Hip");
    for (int i = 0; i < 4; ++i) {
      CJoint* joint = pomtest::MakeNamed<CJoint>(leg[i], parent);
      const Mat4f local = glm::translate(Mat4f(1.f), offsets[i]);
      if (CCharacterPose* pose = _walker->FindRefPose()) pose->SetMatrix(joint->GetControllerIndex(), local);
      joint->SetLTM(local);
      parent = joint;
    }
    foot = CActionAddReverseFoot::PublicExecute(Named(_walker, leg[0]), Named(_walker, leg[3]));
  });
  ASSERT_NE(foot, nullptr);
  const auto locators = [](const std::vector<CDataObject*>& objects) {
    return std::count_if(objects.begin(), objects.end(), [](const CDataObject* object) {
      return dynamic_cast<const CReverseFootLocator_VK*>(object) != nullptr;
    });
  };
  std::vector<CDataObject*> controllers;
  for (uint32_t i = 0; i < _walker->GetControllers().GetCount(); ++i)
    controllers.push_back(_walker->GetControllers().GetAt(i));
  ASSERT_GT(locators(controllers), 0) << "the foot's locators are controllers of the walker";

  // The walker as the target (its objects in the column and the stock), then as the source.
  for (const bool walkerIsSource : {false, true}) {
    SCOPED_TRACE(walkerIsSource ? "source" : "target");
    if (walkerIsSource) StorePairs(_walker, able, {});
    CPOANImportDialog* dialog = OpenFromTheBank();
    ASSERT_NE(dialog, nullptr);
    if (OpenWindow<CRenderMsgBoxRetargetingAlignRefPoses>()) CloseAdvice();
    ASSERT_EQ(dialog->GetSourceOrTargetCharacter(walkerIsSource), _walker);
    EXPECT_EQ(locators(dialog->Sloughs()), 0) << Names(dialog->Sloughs());
    EXPECT_EQ(locators(dialog->Targets()), 0) << Names(dialog->Targets());
    EXPECT_EQ(locators(dialog->Stock()), 0) << Names(dialog->Stock());
    // The leg's joints are listed all the same.
    const std::vector<CDataObject*> listed = walkerIsSource ? dialog->Sloughs() : [&] {
      std::vector<CDataObject*> all = dialog->Targets();
      all.insert(all.end(), dialog->Stock().begin(), dialog->Stock().end());
      return all;
    }();
    for (const char* name : leg)
      EXPECT_NE(std::find(listed.begin(), listed.end(), Named(_walker, name)), listed.end()) << name;
    dialog->DestroyWindow();
    Frame();
  }
}

// A window of the matching itself, recording what it is told.
class RecordingMatchingDialog : public CSloughToTargetDialog {
 public:
  using CSloughToTargetDialog::CSloughToTargetDialog;
  void EnableButtons(bool enable) override { calls.push_back(enable); }
  bool MustCheckHierarchy() const override { return checks; }
  std::vector<bool> calls;
  bool checks = true;
};

TEST_F(MatchingSession, InitializingKeepsTheListsAndColoursTheRows) {
  std::vector<CDataObject*> joints;
  for (const QString& name : JointNames) joints.push_back(Find(name));
  auto* dialog = new RecordingMatchingDialog(CHostServices::GetMainRoot());
  dialog->SetRegistration(&CSloughToTargetDialog::DialogReg);
  dialog->Init();
  dialog->Initialize(CLocalString(636), CLocalString(638), {}, CLocalString(639), joints, CLocalString(640),
                     false);
  const auto only = [](const std::vector<bool>& calls, bool value) {
    return !calls.empty() &&
           std::all_of(calls.begin(), calls.end(), [&](bool call) { return call == value; });
  };
  EXPECT_TRUE(only(dialog->calls, false)) << "no source: nothing to apply";
  EXPECT_EQ(Names(dialog->Stock()), "Chest, Head, Hip, Neck");
  CSloughToTargetDialogSloughList* sources = dialog->GetSloughList();
  CSloughToTargetDialogTargetList* column = dialog->GetTargetList();
  CSloughToTargetDialogStockList* stock = dialog->GetStockList();
  Frame();
  stock->SelectDataArray({1});

  // Refreshed with sources: the same controls, the stock sorted again and unselected.
  CCharacter* many = nullptr;
  QStringList names;
  for (int i = 0; i < 40; ++i) names << QStringLiteral("Bone%1").arg(i, 2, 10, QLatin1Char('0'));
  Edit([&] { many = AddCharacter("Many", names); });
  std::vector<CDataObject*> bones;
  for (const QString& name : names) bones.push_back(Named(many, name.toLatin1().constData()));
  dialog->calls.clear();
  dialog->Initialize(CLocalString(636), CLocalString(638), bones, CLocalString(639), bones, CLocalString(640),
                     true);
  EXPECT_EQ(dialog->GetSloughList(), sources);
  EXPECT_EQ(dialog->GetTargetList(), column);
  EXPECT_EQ(dialog->GetStockList(), stock);
  EXPECT_TRUE(only(dialog->calls, true));
  EXPECT_EQ(dialog->Targets(), bones) << "each bone with itself";
  EXPECT_FALSE(stock->IsSelected(0));
  Frame();

  // The source list and the column scroll together.
  ASSERT_GT(sources->GetCount(), unsigned(sources->GetVisibleRows()));
  Wheel(RowAt(sources, 1), -240);
  Frame();
  EXPECT_GT(sources->GetFirstVisibleRow(), 0);
  EXPECT_EQ(column->GetFirstVisibleRow(), sources->GetFirstVisibleRow());
  Wheel(RowAt(column, 1), 120);
  Frame();
  EXPECT_EQ(sources->GetFirstVisibleRow(), column->GetFirstVisibleRow());

  // Without hierarchy checks the rows take their objects' class colours.
  dialog->checks = false;
  dialog->calls.clear();
  dialog->Initialize(CLocalString(636), CLocalString(638), bones, CLocalString(639), {}, CLocalString(640),
                     true);
  EXPECT_TRUE(dialog->calls.empty());
  RGBAi colour{};
  sources->GetTextColor(0, colour);
  EXPECT_EQ(RgbOf(colour), qRgb(17, 155, 88));
  dialog->DestroyWindow();
  Frame();

  // Equal sort texts keep their order: Spine at 12 and Spine1 at 2 both read "Spine12".
  std::vector<CDataObject*> objects(13, nullptr);
  std::vector<CDummy*> dummies;
  for (int i = 0; i < 13; ++i) {
    dummies.push_back(static_cast<CDummy*>(CDummy::Create_()));
    dummies.back()->SetName(CAtom(i == 12  ? QStringLiteral("Spine")
                                  : i == 2 ? QStringLiteral("Spine1")
                                           : QStringLiteral("X%1").arg(i)));
    objects[size_t(i)] = dummies.back();
  }
  std::vector<bool> selection(13, false);
  selection[12] = true;
  CSloughToTargetDialogStockList::SortByNameAndPosition(objects, selection);
  EXPECT_EQ(objects[0], dummies[2]);
  EXPECT_EQ(objects[1], dummies[12]);
  EXPECT_EQ(selection, (std::vector<bool>{false, true, false, false, false, false, false, false, false, false,
                                          false, false, false}));
  for (CDummy* dummy : dummies) dummy->Destroy();
}

class CopySkinSession : public MatchingSession {
 protected:
  // The rigging context, where weights are copied and pasted.
  int Context() const override { return 0; }
  // `robot` gets a skin beside the walker's; both characters leave their poses for the skin mode.
  void AddSkins(CCharacter* robot) {
    Edit([&] {
      _walkerSkin = AddSkinnedPlane(_walker, QStringLiteral("WalkerSkin"), -10.f, 0.f, 0.f, 5.f, 5.f);
      _robotSkin = AddSkinnedPlane(robot, QStringLiteral("RobotSkin"), 15.f, 0.f, 0.f, 5.f, 5.f);
      for (CCharacter* character : {_walker, robot})
        SetMemberValue(character, CCharacter::__CurrentPose, static_cast<CCharacterPose*>(nullptr));
    });
  }
  // The walker's skin copied, the robot's selected, the paste run as its shortcut does.
  void CopyAndPaste() {
    SelectAll(_walkerSkin);
    ASSERT_TRUE(Run("CopyWeights"));
    SelectAll(_robotSkin);
    ASSERT_TRUE(Run("PasteWeights"));
    Frame();
  }
  void SelectAll(CMesh* mesh) {
    CUserActionManager::Get()->ExecuteAction(
        CActionSelectVertices::ActionInfo,
        CParamList(3, new CParameterDirect<CObject3D*>(mesh),
                   new CParameterDirect<CVertexFlags>(CVertexFlags(std::vector<bool>(25, true))),
                   new CParameterDirect<unsigned>(0u)),
        nullptr);
    CUserActionManager::Get()->AfterMessage();
    Frame();
  }
  static CRenderControl* PasteButton(CRenderControl* dialog) {
    for (CRenderControl* child : dialog->GetChildren())
      if (child->GetName().GetId() == CSloughToTargetCopySkinDialog::PasteButtonName) return child;
    return nullptr;
  }
  CMesh* _walkerSkin = nullptr;
  CMesh* _robotSkin = nullptr;
  static std::set<uint32_t> Bones(const CMesh* mesh) {
    std::set<uint32_t> bones;
    for (const CVertexWeightArray& vertex : mesh->GetSkinWeightArray())
      for (const CVertexWeight& influence : vertex.WeightArray) bones.insert(influence.BoneIndex);
    return bones;
  }
};

TEST_F(CopySkinSession, WeightsCopiedFromOneCharacterArePastedOntoAnotherThroughTheMatching) {
  CCharacter* robot = nullptr;
  Edit([&] { robot = AddCharacter("Robot", {"Root", "Spine"}); });
  AddSkins(robot);
  ASSERT_EQ(Bones(_robotSkin), std::set<uint32_t>{0});
  const uint32_t spine = 1;
  ASSERT_EQ(robot->GetJointArray().GetAt(spine)->GetName().GetName(), QStringLiteral("Spine"));

  // The names do not pair: the window opens with the copied skin's joint as the source.
  CopyAndPaste();
  auto* dialog = OpenWindow<CSloughToTargetCopySkinDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(Names(dialog->Sloughs()), "Hip");
  EXPECT_EQ(Names(dialog->Stock()), "Root, Spine");
  EXPECT_TRUE(pomtest::MatchesGolden(DialogPicture(dialog), Golden("CopySkinMatchingWindow.png")));

  // Clicks on the rows leave the scene selection alone.
  const std::string before = Selected();
  Click(RowAt(dialog->GetSloughList(), 0));
  Click(RowAt(dialog->GetStockList(), 0));
  EXPECT_EQ(Selected(), before);

  DragRows(RowAt(dialog->GetStockList(), 1), RowAt(dialog->GetTargetList(), 0));
  ASSERT_EQ(Names(dialog->Targets()), "Spine");
  RGBAi colour{};
  dialog->GetTargetList()->GetTextColor(0, colour);
  EXPECT_EQ(RgbOf(colour), qRgb(17, 155, 88)) << "a joint's own colour";
  CRenderControl* paste = PasteButton(dialog);
  ASSERT_NE(paste, nullptr);
  Click(PointOn(dialog, paste));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Bones(_robotSkin) == std::set<uint32_t>{spine}; }, 10000));
  EXPECT_EQ(OpenWindow<CSloughToTargetCopySkinDialog>(), nullptr);
}

TEST_F(CopySkinSession, ACharacterWithoutJointsRefusesThePaste) {
  CCharacter* robot = nullptr;
  Edit([&] { robot = AddCharacter("Hollow", {}); });
  AddSkins(robot);
  const std::vector<CVertexWeightArray> before = _robotSkin->GetSkinWeightArray();
  CopyAndPaste();
  auto* dialog = OpenWindow<CSloughToTargetCopySkinDialog>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->Stock().empty());
  Click(PointOn(dialog, PasteButton(dialog)));
  Wait(50);
  EXPECT_EQ(OpenWindow<CSloughToTargetCopySkinDialog>(), nullptr);
  EXPECT_EQ(Bones(_robotSkin), std::set<uint32_t>{0}) << "nothing changed";
  EXPECT_EQ(_robotSkin->GetSkinWeightArray().size(), before.size());
  CLogProgressManager::Get()->DeliverThreadRequests();
  CLogProgressManager::Get()->Flush();
  const std::vector<QString>& log = CLogProgressManager::Get()->GetMessages();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& line) {
    return line.contains(
        QStringLiteral("Skinning / Hollow has no joints to receive the weights; nothing was pasted."));
  }));
}

}  // namespace
