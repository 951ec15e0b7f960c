// Edits bound to a member: writes through the member edit command for objects of a scene (every
// selected object in one undo step) and through an accessor elsewhere, no value and no write
// without an object, change notices from another thread that only set a flag, and degrees.
#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/IntEditBounds.h"
#include "app/selection/SelectionActions.h"
#include "objectmodel/Atom.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderFloatEditData.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/edits/RenderObjectMemberEditData.h"
#include "ui/edits/RenderStringEditData.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Objects = std::vector<CDataObject*>;

// Drives the edits through focus, key and paint calls and reads the results from the objects, the
// undo manager and the command log. Both helpers end with AfterMessage, so a selection and the
// edit after it count as separate messages.
class BoundEditTest : public ActionTest {
 protected:
  // The action receives the address of this by-value copy, so the pointer is good only until
  // Select returns.
  void Select(Objects objects) {
    CUserActionManager::Get()->ExecuteAction(CActionSelectObjectArray::ActionInfo,
                                             CParamList(1, new CParameterDirect<Objects*>(&objects)),
                                             nullptr);
    CUserActionManager::Get()->AfterMessage();
  }
  // Types `text` over the whole text of `edit` and presses Return.
  void Enter(CRenderEdit* edit, const QString& text) {
    host.SetFocus(edit);
    // With the whole text selected the first character replaces it; otherwise "2,5" would be mixed
    // into the "0.000" already there.
    edit->SetSelection(0, edit->GetText().size());
    for (QChar c : text) edit->OnChar(c.unicode(), 1, 0);
    edit->OnKeyDown(Qt::Key_Return, 1, 0);
    CUserActionManager::Get()->AfterMessage();
  }
  CControlHost host;
};

// The edits are bound to one object each, yet the write must reach the whole selection, because
// the object belongs to a scene.
TEST_F(BoundEditTest, EditingOneOfThreeSelectedObjectsWritesAllInOneUndoStep) {
  CActionTestNode* scene = MakeScene();
  auto* a = Make<CActionTestObject3D>(QStringLiteral("a"), scene);
  auto* b = Make<CActionTestObject3D>(QStringLiteral("b"), scene);
  auto* c = Make<CActionTestObject3D>(QStringLiteral("c"), scene);
  Select({a, b, c});
  auto* edit = new CRenderFloatEditData(host.GetRoot(), 500, b, CActionTestNode::__Value, nullptr, 0);
  // Reads the member at once. The other tests call Paint instead, which runs the refresh still
  // pending from construction.
  edit->RefreshValue();
  EXPECT_EQ(edit->GetText(), "0.000");
  // A comma works as the decimal separator: "2,5" is stored as 2.5.
  Enter(edit, "2,5");
  for (auto* o : {a, b, c}) EXPECT_FLOAT_EQ(o->value, 2.5f);
  // The first word of a log line is the command's name, which shows that the write went through
  // the command and not straight to the member.
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().back().section(' ', 0, 0), "CUserActionEditFloat");
  // A single Undo must bring all three back to 0; with one step per object, two of them would
  // still hold 2.5.
  CUndoRedoManager::Get()->Undo(_document);
  for (auto* o : {a, b, c}) EXPECT_FLOAT_EQ(o->value, 0.f);

  auto* count = new CRenderIntEditData<int>(host.GetRoot(), 501, a, CActionTestNode::__Count,
                                            CRenderIntEditDataParam<int>{-10, 10, 0});
  // -70 lies below the lower bound of -10, so -10 is what all three objects get, and the text is
  // rewritten to match. The selection has survived the Undo above.
  Enter(count, "-70");
  for (auto* o : {a, b, c}) EXPECT_EQ(o->count, -10);
  EXPECT_EQ(count->GetText(), "-10");
}

TEST_F(BoundEditTest, ObjectsOutsideASceneAreWrittenThroughAnAccessor) {
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  ASSERT_EQ(loose->GetScene(), nullptr);
  // Counted before typing, so that an equal count afterwards proves the write left no trace in the
  // log.
  const size_t lines = CUserActionManager::Get()->GetLogLines().size();
  auto* edit = new CRenderFloatEditData(host.GetRoot(), 502, loose, CActionTestNode::__Value, nullptr, 0);
  Enter(edit, "7");
  EXPECT_FLOAT_EQ(loose->value, 7.f);
  EXPECT_EQ(CUserActionManager::Get()->GetLogLines().size(), lines);  // no command logged
  auto* tag = new CRenderStringEditData(host.GetRoot(), 503, loose, CActionTestNode::__Tag);
  Enter(tag, "wrist");
  EXPECT_EQ(loose->tag, CAtom("wrist"));
}

// Covers both ways of having no object: an edit built with a null one, and an edit whose object is
// erased while it is shown.
TEST_F(BoundEditTest, WithoutAnObjectNothingIsShownEnabledOrWritten) {
  auto* none = new CRenderFloatEditData(host.GetRoot(), 504, nullptr, CActionTestNode::__Value, nullptr, 0);
  none->Paint();  // the pending refresh runs before anything is drawn
  EXPECT_TRUE(none->IsDisabled());
  EXPECT_EQ(none->GetText(), "");
  EXPECT_EQ(none->GetToolTipText(0), "");
  // SetText still changes the text of a disabled edit. Had validation parsed it, the text would
  // have come back formatted, as "3.000".
  none->SetText("3");
  none->ValidateValue(true);
  EXPECT_EQ(none->GetText(), "3");  // nothing parsed, nothing written

  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  loose->value = 1.f;
  auto* edit = new CRenderFloatEditData(host.GetRoot(), 505, loose, CActionTestNode::__Value, nullptr, 0);
  auto* name = new CRenderStringEditData(host.GetRoot(), 506, loose, CDataObject::__Name);
  edit->Paint();
  name->Paint();
  EXPECT_EQ(edit->GetText(), "1.000");
  EXPECT_EQ(name->GetText(), "loose");
  // The edits have painted this object and hold on to it. Once it is erased and the step closed,
  // the next paint must find them without it.
  loose->Erase();
  CloseSetUpStep();
  edit->Paint();
  name->Paint();
  EXPECT_EQ(edit->GetObject(), nullptr);
  EXPECT_TRUE(edit->IsDisabled());
  EXPECT_EQ(edit->GetText(), "");
  EXPECT_TRUE(name->IsDisabled());
  // Nothing is compared after these calls: they are here because an edit that had kept its old
  // pointer would write into the erased object.
  edit->SetText("4");
  edit->ValidateValue(true);
  name->ValidateValue(true);
}

TEST_F(BoundEditTest, ChangeNoticesFromAnotherThreadOnlySetAFlag) {
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  auto* edit = new CRenderFloatEditData(host.GetRoot(), 507, loose, CActionTestNode::__Value, nullptr, 0);
  // Uses up the refresh pending from construction; left pending, it could be mistaken for the
  // effect of the notice below.
  edit->Paint();
  EXPECT_EQ(edit->GetText(), "0.000");
  // A plain assignment sends no notice, so the edit goes on showing 0 until OnRefValueChanged is
  // called by hand.
  loose->value = 5.f;
  // Clears the host's invalid state, so that finding it set after the worker has run can only come
  // from the notice.
  host.TakeInvalidate();
  std::thread worker([&] { edit->OnRefValueChanged(loose, CActionTestNode::__Value.GetNameAtom()); });
  worker.join();
  EXPECT_EQ(edit->GetText(), "0.000");  // untouched on the worker
  EXPECT_TRUE(host.IsInvalid());
  edit->Paint();
  EXPECT_EQ(edit->GetText(), "5.000");
  // A notice about another member changes nothing.
  loose->value = 6.f;
  // Notices are matched by member name. The edit shows `__Value`, so one about `__Count` requests
  // no refresh and the text stays at 5 although the member is 6.
  edit->OnRefValueChanged(loose, CActionTestNode::__Count.GetNameAtom());
  edit->Paint();
  EXPECT_EQ(edit->GetText(), "5.000");
}

// A parent whose drawing is cached: it draws again only when marked dirty.
class CachedParent : public CRenderControl {
 public:
  using CRenderControl::CRenderControl;
  // Stands in for a real draw by clearing the protected flag, so each check starts from a clean
  // parent.
  void MarkDrawn() { _dirty = false; }
};

// A notice on a worker may not touch the parent chain, so marking the parent dirty is put off
// until OnRefresh runs on the test's own thread. Without that step a cached parent would keep
// showing the old drawing.
TEST_F(BoundEditTest, WorkerNoticesReachACachedParentAtTheNextRefresh) {
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  auto* parent = new CachedParent(host.GetRoot(), 520);
  auto* edit = new CRenderFloatEditData(parent, 521, loose, CActionTestNode::__Value, nullptr, 0);
  const CRenderComboTextDataParam items(2, 101u, 102u);
  auto* combo = new CRenderComboTextData(parent, 522, loose, CActionTestNode::__Count, items);
  auto* box = new CRenderCheckBoxFlagData(parent, 523, loose, CActionTestNode::__Mask, 0x1);
  edit->Paint();
  combo->Paint();
  // Pairs each control with the member it is bound to, since a notice naming another member would
  // be ignored.
  struct Case {
    CRenderControl* control;
    const CMemberAtomBase& member;
  };
  const Case cases[] = {
      {edit, CActionTestNode::__Value}, {combo, CActionTestNode::__Count}, {box, CActionTestNode::__Mask}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString(c.control->GetName()).toStdString());
    parent->MarkDrawn();
    // The cast crosses from the control to its CRefOwner side and is used unchecked, so every
    // control in the table must derive from both.
    std::thread worker(
        [&] { dynamic_cast<CRefOwner*>(c.control)->OnRefValueChanged(loose, c.member.GetNameAtom()); });
    worker.join();
    EXPECT_FALSE(parent->IsDirty());  // the tree is left alone on the worker
    c.control->OnRefresh();
    EXPECT_TRUE(parent->IsDirty());
    // The second OnRefresh must find the flag already used up; if it stayed set, every refresh
    // would make the parent draw again.
    parent->MarkDrawn();
    c.control->OnRefresh();  // once only
    EXPECT_FALSE(parent->IsDirty());
  }
  loose->count = 1;
  // No notice announces this write, so the combo must take its selection from the member while
  // painting: a count of 1 selects index 1.
  combo->Paint();
  EXPECT_EQ(combo->GetSel(), 1);
}

TEST_F(BoundEditTest, DegreesRefuseANegativeText) {
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  loose->value = 12.f;
  auto* edit =
      new CRenderFloatEditDataDegrees(host.GetRoot(), 508, loose, CActionTestNode::__Value, nullptr, 0);
  edit->Paint();
  // The two escaped bytes are the UTF-8 form of the degree sign, which the edit adds after the
  // number.
  EXPECT_EQ(edit->GetText(), QString::fromUtf8("12.000 \xc2\xb0"));
  // A negative text is refused outright, not clamped to 0: the member keeps its 12. The degree
  // sign need not be typed, as the "30" below shows.
  Enter(edit, "-30");
  EXPECT_FLOAT_EQ(loose->value, 12.f);
  Enter(edit, "30");
  EXPECT_FLOAT_EQ(loose->value, 30.f);
  EXPECT_EQ(edit->GetText(), QString::fromUtf8("30.000 \xc2\xb0"));
}

TEST_F(BoundEditTest, FractionMemberEditsClampThroughTheAccessor) {
  auto* loose = Make<CActionTestNode>(QStringLiteral("loose"));
  // The range 0 to 1 is given to the edit itself, and the object has no scene, so clamping has to
  // happen on the accessor path.
  auto* edit = new CRenderObjectMemberEditData(host.GetRoot(), 509, nullptr, loose, CActionTestNode::__Value,
                                               0.f, 1.f, 0);
  edit->Paint();
  // Trailing zeros are dropped but the point stays, giving "0." and later "1."; the slide variant
  // below shows two decimals, "1.00".
  EXPECT_EQ(edit->GetText(), "0.");
  Enter(edit, ".5");
  EXPECT_FLOAT_EQ(loose->value, 0.5f);
  Enter(edit, "5");  // reads as 500
  EXPECT_FLOAT_EQ(loose->value, 1.f);
  edit->Paint();
  EXPECT_EQ(edit->GetText(), "1.");
  auto* slide = new CRenderObjectMemberEditDataSlide(host.GetRoot(), 510, nullptr, loose,
                                                     CActionTestNode::__Value, 0.f, 1.f, 0);
  slide->Paint();
  EXPECT_EQ(slide->GetText(), "1.00");
  auto* none = new CRenderObjectMemberEditData(host.GetRoot(), 511, nullptr, nullptr,
                                               CActionTestNode::__Value, 0.f, 1.f, 0);
  none->Paint();
  EXPECT_TRUE(none->IsDisabled());
  // Even a value set from code leaves the text empty, because there is no member to show.
  none->SetValue(0.3f);
  EXPECT_EQ(none->GetText(), "");
}

}  // namespace
