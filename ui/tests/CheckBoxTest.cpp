// Check boxes and radio groups: press, move off and release; flag bits and the inversed box on one
// member; boxes without their object; a group selecting by its head, compared as bytes.
#include "objectmodel/FileObject.h"
#include "render/InterfaceDrawEngine.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/buttons/RenderCheckBox.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/buttons/RenderRadioButton.h"
#include "ui/edits/RenderRadioButtonData.h"
#include "ui/tests/ByteTestNode.h"

#include <gtest/gtest.h>

namespace {

// A head that keeps its value.
class ValueHead : public CRenderRadioButton {
 public:
  using CRenderRadioButton::CRenderRadioButton;
  unsigned char GetValue() override { return value; }
  void SetValue(unsigned char v) override { value = v; }
  unsigned char value = 0;
};

class ChoiceTest : public ActionTest {
 protected:
  // Press, optionally leave and come back, release over (part 0) or away from the control.
  template <class C>
  static void Click(C* control, bool releaseOver = true, bool leaveFirst = false) {
    control->OnLButtonDown(0, QPoint(1, 1), 0);
    if (leaveFirst) {
      control->OnMouseMove(0, QPoint(-50, 1), 1);
      control->OnMouseMove(0, QPoint(1, 1), 0);
    }
    if (!releaseOver) control->OnMouseMove(0, QPoint(-50, 1), 1);
    control->OnLButtonUp(0, QPoint(1, 1), releaseOver ? 0 : 1);
  }
  CControlHost host;
};

TEST_F(ChoiceTest, ReleasingAwayLeavesTheBoxComingBackToggles) {
  auto* box = new CRenderCheckBoxString(host.GetRoot(), 600);
  EXPECT_TRUE(box->IsChecked());
  Click(box, false);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_FALSE(box->IsPressed());
  EXPECT_FALSE(box->HasCapture());
  Click(box, true, true);
  EXPECT_FALSE(box->IsChecked());
  box->ModifyStyle(CRenderControl::StyleDisabled, 0);
  Click(box);
  EXPECT_FALSE(box->IsChecked());
}

TEST_F(ChoiceTest, FlagBoxesReadAndWriteTheirBit) {
  auto* node = Make<CActionTestNode>(QStringLiteral("node"));
  node->mask = 0x5;
  auto* box = new CRenderCheckBoxFlagData(host.GetRoot(), 601, node, CActionTestNode::__Mask, 0x4);
  auto* inversed =
      new CRenderCheckBoxFlagDataInversed(host.GetRoot(), 602, node, CActionTestNode::__Mask, 0x4);
  EXPECT_TRUE(box->IsChecked());
  EXPECT_FALSE(inversed->IsChecked());
  Click(box);
  EXPECT_EQ(node->mask, 0x1u);
  EXPECT_TRUE(inversed->IsChecked());
  inversed->SetCheck(false);
  EXPECT_EQ(node->mask, 0x5u);
  // Hover shows the mark: dim when unchecked, bright when checked.
  box->OnMouseMove(0, QPoint(1, 1), 0);
  EXPECT_EQ(box->MarkColor().r, CInterfaceDrawEngine::colorHighlight.r);
  inversed->OnMouseMove(0, QPoint(1, 1), 0);
  EXPECT_EQ(inversed->MarkColor().r, CInterfaceDrawEngine::colorBackTop.r);
}

TEST_F(ChoiceTest, BoxesWithoutTheirObjectShowUncheckedAndIgnoreClicks) {
  auto* none =
      new CRenderCheckBoxFlagDataInversed(host.GetRoot(), 603, nullptr, CActionTestNode::__Mask, 0x4);
  EXPECT_FALSE(none->IsChecked());
  EXPECT_FALSE(none->HasState());
  Click(none);
  EXPECT_FALSE(none->IsPressed());
  none->SetCheck(true);
  EXPECT_EQ(none->MarkColor().a, 0);
}

TEST_F(ChoiceTest, RadioGroupsSelectThroughTheirHead) {
  auto* head = new ValueHead(host.GetRoot(), 500);
  head->AddChild(head);
  auto* second = head->AddChild(new CRenderRadioButton(host.GetRoot(), 501));
  auto* third = head->AddChild(new CRenderRadioButton(host.GetRoot(), 502));
  EXPECT_TRUE(head->IsRadioSet(head));
  Click(third);
  EXPECT_EQ(head->value, 2);
  EXPECT_TRUE(third->IsRadioSet(third));
  EXPECT_FALSE(second->IsRadioSet(second));
  auto* stranger = new CRenderRadioButton(host.GetRoot(), 503);
  EXPECT_EQ(head->IndexOf(stranger), 3u);  // outside the list: the list size
  EXPECT_FALSE(head->IsRadioSet(stranger));
  delete second;  // the list forgets a destroyed button
  EXPECT_EQ(head->GetMembers().size(), 2u);
  // A plain head always reports 0: its first button looks selected.
  auto* plain = new CRenderRadioButton(host.GetRoot(), 510);
  plain->AddChild(plain);
  auto* other = plain->AddChild(new CRenderRadioButton(host.GetRoot(), 511));
  Click(other);
  EXPECT_TRUE(plain->IsRadioSet(plain));
}

TEST_F(ChoiceTest, BoolBoxesAndByteRadioGroupsWriteTheirMember) {
  auto* node = Make<CByteTestNode>(QStringLiteral("node"));
  auto* box = new CRenderCheckBoxData(host.GetRoot(), 620, node, CByteTestNode::__Shown);
  EXPECT_TRUE(box->HasState());
  EXPECT_FALSE(box->IsChecked());
  Click(box);
  EXPECT_TRUE(node->shown);
  EXPECT_TRUE(box->IsChecked());
  Click(box);
  EXPECT_FALSE(node->shown);
  // A bool box given a member of another type has no state.
  auto* wrong = new CRenderCheckBoxData(host.GetRoot(), 621, node, CByteTestNode::__Index);
  EXPECT_FALSE(wrong->HasState());
  Click(wrong);
  EXPECT_EQ(node->index, 0);

  // A group named 500 of three buttons named 500, 501 and 502 over the byte.
  CRenderRadioButtonData* head =
      CRenderRadioButtonData::BuildRadioButton(host.GetRoot(), 500, node, CByteTestNode::__Index, 3);
  ASSERT_EQ(head->GetMembers().size(), 3u);
  EXPECT_EQ(head->GetMembers()[2]->GetName(), CLocalString(502));
  EXPECT_TRUE(head->IsRadioSet(head));
  Click(head->GetMembers()[2]);
  EXPECT_EQ(node->index, 2);
  EXPECT_TRUE(head->IsRadioSet(head->GetMembers()[2]));
  node->index = 1;  // read at every paint
  EXPECT_TRUE(head->IsRadioSet(head->GetMembers()[1]));
  // Without its object: reads 0 and writes nothing.
  CRenderRadioButtonData* none =
      CRenderRadioButtonData::BuildRadioButton(host.GetRoot(), 510, nullptr, CByteTestNode::__Index, 2);
  Click(none->GetMembers()[1]);
  EXPECT_EQ(none->GetValue(), 0);
}

}  // namespace
