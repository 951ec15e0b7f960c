// Property pages: where rows go (labels beside or above, narrow parents, the filling row), pages
// built under a parent from their descriptions, the registry where the later description of a
// class wins, and the general, rendering, 3D rendering and colour pages' rows.
#include "app/preferences/ColorsPreferences.h"
#include "app/preferences/GeneralPreferences.h"
#include "app/preferences/RenderingPreferences.h"
#include "app/preferences/ThreeDRenderingPreferences.h"
#include "objectmodel/DataObjectRegBase.h"
#include "render/RenderEngine.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/controls/ColorBox.h"
#include "ui/core/ControlFactory.h"
#include "ui/core/ControlHost.h"
#include "ui/pages/InterfaceInformation.h"
#include "ui/edits/RenderCheckBoxData.h"
#include "ui/edits/RenderComboTextData.h"
#include "ui/core/RenderControlRoot.h"
#include "ui/edits/RenderIntEditData.h"
#include "ui/controls/RenderText.h"
#include "ui/tests/SizedControl.h"
#include "ui/tests/TestFonts.h"

#include <gtest/gtest.h>

namespace {

using propertypage::PlaceRow;
using propertypage::RowInput;

// Checks property pages from the bare row arithmetic up to the finished preference pages. PlaceRow
// is tried first on plain RowInput values; its nextY is the y of the following row. CreateControls
// is then tried with real controls: it takes a start y, adds children to a panel and returns the y
// after its last row, so several descriptions can share one panel. The last tests go through the
// class registrations, which InitInterfaceInformation fills before a page is read. Tests that
// describe CActionTestNode clear its binding when they finish.
TEST(PropertyPageRows, PlacesRowsByTheirFlags) {
  const int L = CRenderEngine::InterfaceInformationTextLeftOffset;
  // Two check-box rows of 17 px from y = 2.
  RowInput row;
  row.y = 2;
  row.flags = CInterfaceInformation::NoLabel;
  row.controlWidth = 100;
  row.controlHeight = 17;
  row.parentWidth = 300;
  auto first = PlaceRow(row);
  EXPECT_EQ(first.controlX, L);
  EXPECT_EQ(first.controlY, 2);
  // Rows are chained by hand here, with one free pixel between them: 2 + 17 + 1 = 20, then 20 + 17
  // + 1 = 38.
  row.y = first.nextY;
  auto second = PlaceRow(row);
  EXPECT_EQ(second.controlY, 20);
  EXPECT_EQ(second.nextY, 38);

  // A 30 px label beside a 20 px control: centred, the next row 31 below.
  RowInput beside;
  beside.y = 10;
  beside.labelWidth = 80;
  beside.labelHeight = 30;
  beside.controlWidth = 60;
  beside.controlHeight = 20;
  beside.parentWidth = 300;
  auto placed = PlaceRow(beside);
  EXPECT_EQ(placed.labelX, L);
  EXPECT_EQ(placed.labelY, 10);
  // Centred against the taller label: 10 + (30 - 20) / 2 = 15. The row takes the label's 30 px,
  // hence 10 + 30 + 1 = 41 for the next.
  EXPECT_EQ(placed.controlY, 15);
  EXPECT_EQ(placed.controlX, 300 - 60 - L);
  EXPECT_EQ(placed.nextY, 41);

  // Too narrow for label, control and the criterion: the control goes one row down, right-aligned.
  beside.parentWidth = 80 + 60 + CRenderEngine::InterfaceInformationCarriageReturnCriterion - 1;
  placed = PlaceRow(beside);
  EXPECT_EQ(placed.labelY, 10);
  // The second line is as tall as the label, from y = 40 to 69, and the control is centred in it
  // at 40 + (30 - 20) / 2 = 45. Both lines count for the next row, which starts at 71.
  EXPECT_EQ(placed.controlY, 10 + 30 + 5);
  EXPECT_EQ(placed.controlX, beside.parentWidth - 60 - L);
  EXPECT_EQ(placed.nextY, 10 + 30 + 30 + 1);
  beside.parentWidth += 1;  // exactly enough room
  EXPECT_EQ(PlaceRow(beside).controlY, 15);

  // Label above.
  RowInput above = beside;
  above.flags = CInterfaceInformation::LabelAbove;
  placed = PlaceRow(above);
  // Label, control and the offset above the label together. The label starts the offset below y,
  // so 10 + d - 20 is where it ends, and the gap separates the control from it.
  const int d = 30 + 20 + CRenderEngine::InterfaceInformationTextAboveHeightOffset;
  EXPECT_EQ(placed.labelY, 10 + CRenderEngine::InterfaceInformationTextAboveHeightOffset);
  EXPECT_EQ(placed.controlX, L);
  EXPECT_EQ(placed.controlY, 10 + d - 20 + CRenderEngine::InterfaceInformationTextAboveHeightGap);
  EXPECT_EQ(placed.nextY, 10 + d + 1);

  // Filling what is left.
  RowInput fill = row;
  fill.y = 40;
  fill.flags = CInterfaceInformation::NoLabel | CInterfaceInformation::FillLeftover;
  // The filling row is measured against the parent's height: of 200 px, the 160 below y = 40 are
  // left, less a fixed margin. The 100 by 17 copied from row give way to the computed size.
  fill.parentHeight = 200;
  placed = PlaceRow(fill);
  EXPECT_EQ(placed.controlWidth, 300 - CRenderEngine::InterfaceInformationOccupyLeftoverSpaceWidthLeft);
  EXPECT_EQ(placed.controlHeight,
            200 - 40 - CRenderEngine::InterfaceInformationOccupyLeftoverSpaceHeightLeft);
  EXPECT_EQ(placed.nextY, 40 + placed.controlHeight + 1);
}

class PropertyPageTest : public ActionTest {
 protected:
  CRenderControl* Panel() {
    auto* panel = new CRenderControl(host.GetRoot(), 422);
    panel->ResizeWindow(300, 400);
    return panel;
  }
  // Declared before the host, so the fonts are built first and destroyed last.
  TestFonts fonts;
  CControlHost host;
};

TEST_F(PropertyPageTest, PagesBuildTheirRowsUnderTheParent) {
  CInterfaceInformation page(&CActionTestNode::ClassReg);
  page.Add(600, CActionTestNode::__Mask, new CControlFactory<SizedControl<100, 17>>(),
           CInterfaceInformation::NoLabel);
  page.Add(601, CActionTestNode::__Count, new CControlFactory<SizedControl<100, 17>>(),
           CInterfaceInformation::NoLabel);
  CRenderControl* panel = Panel();
  auto* node = MakeNode(QStringLiteral("nœud"));
  EXPECT_EQ(page.CreateControls(panel, node, 2), 38);
  ASSERT_EQ(panel->GetChildren().size(), 2u);
  EXPECT_EQ(panel->GetChildren()[0]->GetLocalRect().top, 2);
  EXPECT_EQ(panel->GetChildren()[1]->GetLocalRect().top, 20);
  EXPECT_EQ(panel->GetChildren()[1]->GetName().GetId(), 601u);

  // A labelled row: a transparent text beside the control.
  CInterfaceInformation labelled(&CActionTestNode::ClassReg);
  labelled.Add(465, CActionTestNode::__Value, new CControlFactory<SizedControl<40, 20>>(), 0);
  // Continues below the first page by starting at the 38 it returned. The label comes before its
  // control, so it is child 2 and the control child 3.
  const int end = labelled.CreateControls(panel, node, 38);
  ASSERT_EQ(panel->GetChildren().size(), 4u);
  auto* label = dynamic_cast<CRenderText*>(panel->GetChildren()[2]);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->GetStyle() & CRenderText::StyleTransparent);
  // The label's height depends on the font, so the taller of the two is taken; a 16 px label would
  // leave the row at 20 and end it at 59.
  const int rowHeight = std::max(20, label->GetLocalRect().Height());
  EXPECT_EQ(end, 38 + rowHeight + 1);
  // An empty description adds nothing.
  CInterfaceInformation empty(&CActionTestNode::ClassReg);
  EXPECT_EQ(empty.CreateControls(panel, node, 7), 7);
  // The descriptions are locals of this test, so the registration, which lives on, must not keep a
  // pointer to one.
  CActionTestNode::ClassReg()->SetInterfaceInformation(nullptr);
}

TEST_F(PropertyPageTest, TheLaterDescriptionOfAClassWins) {
  auto* earlier = new CInterfaceInformation(&CActionTestNode::ClassReg);
  auto* later = new CInterfaceInformation(&CActionTestNode::ClassReg);
  // With two descriptions for one class, the order of construction decides which of them this call
  // leaves bound.
  CInterfaceInformation::InitInterfaceInformation();
  EXPECT_EQ(CActionTestNode::ClassReg()->GetInterfaceInformation(), later);
  // The preference pages are bound too.
  EXPECT_NE(CGeneralPreferences::ClassReg()->GetInterfaceInformation(), nullptr);
  EXPECT_NE(CColorsPreferences::ClassReg()->GetInterfaceInformation(), nullptr);
  delete later;
  delete earlier;
  // later has just been deleted, and a binding to it would reach the tests that follow in this
  // process.
  CActionTestNode::ClassReg()->SetInterfaceInformation(nullptr);
}

TEST_F(PropertyPageTest, PreferencePagesListTheirRows) {
  CInterfaceInformation::InitInterfaceInformation();
  struct Page {
    CDataObjectRegBase* reg;
    std::vector<unsigned> labels;
  };
  const Page pages[] = {
      {CGeneralPreferences::ClassReg(), {1201, 1204, 1203, 1190, 1188, 1206, 1200, 1205, 1194}},
      {CRenderingPreferences::ClassReg(), {1196}},
      {C3DRenderingPreferences::ClassReg(), {1078}},
      {CColorsPreferences::ClassReg(),
       {1127, 1135, 1136, 1131, 1132, 1141, 1139, 1142, 1140, 1144, 1143, 1128, 1129, 1130, 1133, 1134}},
  };
  for (const Page& page : pages) {
    const CInterfaceInformation* info = page.reg->GetInterfaceInformation();
    ASSERT_NE(info, nullptr);
    std::vector<unsigned> labels;
    for (const auto& entry : info->GetEntries()) labels.push_back(entry.label.GetId());
    // Compared as whole lists, so a missing, extra or moved row fails.
    EXPECT_EQ(labels, page.labels);
  }
  // The general page's edits keep their ranges; its check boxes show their own labels.
  auto* general = Make<CGeneralPreferences>(QStringLiteral("general"));
  CRenderControl* panel = Panel();
  CGeneralPreferences::ClassReg()->GetInterfaceInformation()->CreateControls(panel, general, 2);
  std::vector<std::pair<unsigned, unsigned>> ranges;
  int boxes = 0;
  for (CRenderControl* child : panel->GetChildren()) {
    // Matches edits over unsigned int only; one over another number type would not appear in
    // ranges. The pairs come in child order.
    if (auto* edit = dynamic_cast<CRenderIntEditData<unsigned int>*>(child))
      ranges.emplace_back(edit->GetMinimum(), edit->GetMaximum());
    if (dynamic_cast<CRenderCheckBoxData*>(child)) ++boxes;
  }
  EXPECT_EQ(ranges, (std::vector<std::pair<unsigned, unsigned>>{{0, 1000}, {10, 1000}}));
  // Two edits and seven boxes account for the nine ids listed for this page.
  EXPECT_EQ(boxes, 7);
  EXPECT_EQ(panel->GetChildren().size(), 11u);  // nine controls and the edits' two labels

  // The colour page: fourteen colour boxes with their defaults, one combo, one check box.
  auto* colours = Make<CColorsPreferences>(QStringLiteral("colours"));
  CRenderControl* colourPanel = Panel();
  CColorsPreferences::ClassReg()->GetInterfaceInformation()->CreateControls(colourPanel, colours, 2);
  int colourBoxes = 0, combos = 0;
  for (CRenderControl* child : colourPanel->GetChildren()) {
    if (dynamic_cast<CRenderColorBox*>(child)) ++colourBoxes;
    if (dynamic_cast<CRenderComboTextData*>(child)) ++combos;
  }
  EXPECT_EQ(colourBoxes, 14);
  EXPECT_EQ(combos, 1);
}

}  // namespace
