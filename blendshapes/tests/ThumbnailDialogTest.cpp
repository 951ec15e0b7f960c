// The thumbnail grid dialog driven through its thumbnails' mouse reports: its size on the screen,
// selection, a drag and its drop or cancellation, deletion from the menu, renaming in place and
// the growth of the grid behind pushed thumbnails, and what painting the grid draws.
#include "blendshapes/ThumbnailData.h"
#include "blendshapes/ThumbnailDialog.h"
#include "blendshapes/tests/BlendshapeFixture.h"

#include "app/actions/UserActionManager.h"
#include "app/services/HeldModifiers.h"
#include "render/Texture.h"
#include "tests/support/RecordingEngine.h"
#include "ui/controls/RenderStringEdit.h"
#include "ui/controls/RenderThumbnail.h"
#include "ui/core/ControlHost.h"
#include "ui/core/HostServices.h"
#include "ui/core/RenderControlRoot.h"

#include <algorithm>
#include <map>

namespace {

using blendshapetest::BlendshapeFixture;

// Held is handed over as a plain function pointer and cannot reach the fixture, so the modifiers
// it reports live at file scope. Click and DragTo set them just for the call that should see them.
int s_held = 0;
int Held() {
  return s_held;
}

// Tests feed mouse reports straight into the dialog, either through its thumbnail entry points or
// through its own mouse handlers. Each one starts from a new dialog with no thumbnails, so a test
// calls Thumbnails first if it needs some.
class ThumbnailDialogTest : public BlendshapeFixture {
 protected:
  void SetUp() override {
    BlendshapeFixture::SetUp();
    _previousHeld = heldmodifiers::SetProvider(&Held);
    s_held = 0;
    // The dialog takes its size from this rectangle when it is built, so it must be set before the
    // constructor runs. The bounds are inclusive: 0 to 999 is 1000 pixels.
    CHostServices::SetClientRect(QRectangle(0, 0, 999, 699));
    _dialog = new CThumbnailDialog(_host.GetRoot());
  }
  void TearDown() override {
    // Controls go first, while the client rectangle and the modifier provider they were used with
    // are still in place.
    _host.DestroyControls();
    CHostServices::Reset();
    heldmodifiers::SetProvider(_previousHeld);
    CUserActionManager::Release();
    BlendshapeFixture::TearDown();
  }
  // One thumbnail per name, the data in cell `cells[i]`.
  void Thumbnails(const std::vector<std::pair<const char*, int>>& cells) {
    for (const auto& [name, cell] : cells) {
      auto* data = Make<CThumbnailData>(name, _head);
      // The index is written straight into the member, so a test can start from any arrangement,
      // gaps and stacked cells included, without going through a drop.
      SetMemberValue(data, CThumbnailData::__Index, int32_t(cell));
      _data[name] = data;
      _thumbnail[name] = _dialog->AddThumbnail(data);
    }
    Finalize("Thumbnails");
    // Placing comes last because it needs every index to be set; before it the controls do not yet
    // stand in their cells.
    _dialog->PlaceThumbnails();
  }
  // The centre of cell `cell` on screen (the dialog covers the client area from its corner).
  QPoint Centre(int cell) const {
    const QRectangle grid = _dialog->GetGridRect();
    // A cell is 128 pixels plus a one pixel line, hence the step of 129. Cell 10 is column 3 of
    // row 1: x = 48 + 1 + 387 + 64 = 500 and y = 27 + 1 + 129 + 64 = 221. The seven columns are
    // fixed here, so this holds for the 1000 pixel wide client area only. Scrolling is not
    // subtracted: cell 200 gets y = 3704, far below the window. Taking 64 off both coordinates
    // gives the cell's inner top left corner, which the tests compare with Corner.
    return QPoint(grid.left + 1 + (cell % 7) * 129 + 64, grid.top + 1 + (cell / 7) * 129 + 64);
  }
  void Click(const char* name, int held = 0) {
    s_held = held;
    _dialog->LButtonDownOnThumbnail(Centre(Index(name)), _thumbnail.at(name));
    _dialog->LButtonUpOnThumbnail();
    s_held = 0;
  }
  // Presses `name` with `held` modifiers, moves onto it to start the drag, then to the centre of
  // `cell`.
  void DragTo(const char* name, int cell, int held = 0) {
    const QPoint from = Centre(Index(name));
    s_held = held;
    _dialog->LButtonDownOnThumbnail(from, _thumbnail.at(name));
    // The modifiers count for the press alone; the moves that follow are made with none held.
    s_held = 0;
    // Three pixels are enough to turn the press into a drag. This first move still arrives through
    // the thumbnail, the later ones through the dialog itself.
    _dialog->MouseMove(from + QPoint(3, 0), _thumbnail.at(name));
    // A failed ASSERT leaves only this helper, and the calling test carries on, so look at the
    // first failure reported.
    ASSERT_TRUE(_dialog->IsDragging());
    _dialog->OnMouseMove(1, Centre(cell), 0);
  }
  int Index(const char* name) const { return _data.at(name)->GetIndex(); }
  std::vector<int> Indices(const std::vector<const char*>& names) const {
    std::vector<int> out;
    for (const char* name : names) out.push_back(Index(name));
    return out;
  }
  QPoint Corner(const char* name) const {
    const QRectangle at = _thumbnail.at(name)->GetLocalRect();
    return QPoint(at.left, at.top);
  }

  heldmodifiers::Provider _previousHeld = nullptr;
  CControlHost _host;
  CThumbnailDialog* _dialog = nullptr;
  // Both maps hold plain pointers and nothing removes an entry when its thumbnail is deleted.
  // After a deletion, use them for the survivors only.
  std::map<std::string, CThumbnailData*> _data;
  std::map<std::string, CRenderThumbnail*> _thumbnail;
};

TEST_F(ThumbnailDialogTest, TheGridCoversTheClientAreaAndKeepsItsSizeOnATinyWindow) {
  EXPECT_EQ(_dialog->GetLocalRect(), QRectangle(0, 0, 999, 699));
  EXPECT_EQ(CThumbnailDialog::_thumbnailsByLine, 7);
  EXPECT_EQ(CThumbnailDialog::_thumbnailsByColumn, 5);
  // 200 cells at 7 per row make 28 full rows; the remainder of 4 cells gets no row of its own. Ten
  // per row, further down, gives 20.
  EXPECT_EQ(_dialog->GetRowCount(), 28);
  EXPECT_EQ(_dialog->GetGridRect(), QRectangle(48, 27, 951, 672));
  EXPECT_TRUE(_dialog->GetStyle() & CRenderControl::StyleVScroll);
  EXPECT_TRUE(_dialog->GetDialogStyle() & CRenderDialog::DialogFixedPosition);
  EXPECT_EQ(_dialog->GetSquareIndexFromPoint(Centre(10)), 10);

  // A main window smaller than two cells changes nothing; a larger one lays the grid out again.
  _dialog->OnMainWindowResize(QRectangle(0, 0, 200, 699));
  // The resize report above came while the client rectangle still had its old size. Now the stored
  // rectangle itself is 201 pixels wide, less than two cells, and laying out directly must refuse
  // it too.
  CHostServices::SetClientRect(QRectangle(0, 0, 200, 699));
  _dialog->AdaptSizeToScreen();
  EXPECT_EQ(_dialog->GetLocalRect(), QRectangle(0, 0, 999, 699));
  EXPECT_EQ(CThumbnailDialog::_thumbnailsByLine, 7);
  CHostServices::SetClientRect(QRectangle(0, 0, 1299, 799));
  _dialog->OnMainWindowResize(QRectangle(0, 0, 1299, 799));
  EXPECT_EQ(_dialog->GetLocalRect(), QRectangle(0, 0, 1299, 799));
  // (1300 - 1) / 129 gives 10 whole columns. Centre no longer matches the grid from here on, as it
  // counts seven.
  EXPECT_EQ(CThumbnailDialog::_thumbnailsByLine, 10);
  EXPECT_EQ(_dialog->GetRowCount(), 20);
}

TEST_F(ThumbnailDialogTest, ClicksSelectWithControlTogglingAndShiftExtendingFromTheAnchor) {
  Thumbnails({{"A", 0}, {"B", 3}, {"C", 5}, {"D", 7}, {"E", 9}});
  // Names are listed in a fixed order, so the string does not depend on the order of the clicks.
  const auto selected = [this] {
    std::string out;
    for (const char* name : {"A", "B", "C", "D", "E"})
      if (_thumbnail.at(name)->IsSelected()) out += name;
    return out;
  };
  Click("B");
  EXPECT_EQ(selected(), "B");
  // The plain click made B the anchor, so the range runs from its cell to D's and picks up C in
  // cell 5. A in cell 0 and E in cell 9 stay out.
  Click("D", Qt::ShiftModifier);
  EXPECT_EQ(selected(), "BCD") << "cells 3 to 7";
  Click("C", Qt::ControlModifier);
  EXPECT_EQ(selected(), "BD") << "Ctrl-click deselects and keeps the others";
  Click("E", Qt::ControlModifier);
  EXPECT_EQ(selected(), "BDE");
  Click("A");
  EXPECT_EQ(selected(), "A") << "a plain click keeps only the clicked one";
  EXPECT_EQ(_dialog->GetAnchor(), _thumbnail.at("A"));
  EXPECT_FALSE(_dialog->IsDragging()) << "no move, no drag";
}

TEST_F(ThumbnailDialogTest, DroppingTwoOfFourOntoTheSecondCellPushesTheThirdAlong) {
  Thumbnails({{"A", 0}, {"B", 1}, {"C", 2}, {"D", 5}});
  // C is clicked, D pressed with Ctrl (which adds it) and dragged at once.
  Click("C");
  DragTo("D", 1, Qt::ControlModifier);
  // With C before it, D on cell 1 would put C on cell 0, which A keeps. The group moves one cell
  // to the right instead: C takes 1, D takes 2, and B has to leave cell 1.
  EXPECT_EQ(_dialog->GetDropCell(), 2);
  EXPECT_EQ(_dialog->GetTargetCells(), (std::vector<int>{1, 2}));
  EXPECT_EQ(_dialog->GetDisplaced(), (std::vector<CRenderThumbnail*>{_thumbnail.at("B")}));
  // The group follows the pointer, C lined up left of D.
  EXPECT_EQ(Corner("C").x(), Corner("D").x() - 129);
  EXPECT_EQ(Corner("C").y(), Corner("D").y());

  _dialog->OnLButtonUp(0, Centre(1), 0);
  // Stored indices are compared only after this call; the release alone is not relied on to have
  // changed them.
  CUserActionManager::Get()->AfterMessage();
  // B goes to 3, the first cell behind the group, and cell 5, which D left, stays empty.
  EXPECT_EQ(Indices({"A", "C", "D", "B"}), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(_dialog->IsDragging());
  EXPECT_TRUE(_dialog->GetTargetCells().empty());
  EXPECT_EQ(Corner("B"), Centre(3) - QPoint(64, 64)) << "the thumbnails sit in their new cells";

  // The drop is one undo step; undoing it shows once the thumbnails are placed again.
  Undo(_head);
  _dialog->PlaceThumbnails();
  EXPECT_EQ(Indices({"A", "B", "C", "D"}), (std::vector<int>{0, 1, 2, 5}));
  EXPECT_EQ(Corner("D"), Centre(5) - QPoint(64, 64));
}

TEST_F(ThumbnailDialogTest, LosingTheCaptureMidDragPutsEveryThumbnailBack) {
  Thumbnails({{"A", 0}, {"B", 1}, {"C", 2}});
  Click("A");
  DragTo("B", 9, Qt::ControlModifier);
  // Shows that the drag really moved B; otherwise the corner checks after the cancellation would
  // pass without proving anything.
  ASSERT_NE(Corner("B"), Centre(1) - QPoint(64, 64));
  _dialog->OnLoseCapture();
  EXPECT_FALSE(_dialog->IsDragging());
  EXPECT_FALSE(_dialog->IsButtonDown());
  EXPECT_EQ(_dialog->GetDropCell(), -1);
  EXPECT_TRUE(_dialog->GetDisplaced().empty());
  for (const char* name : {"A", "B", "C"})
    EXPECT_EQ(Corner(name), Centre(Index(name)) - QPoint(64, 64)) << name;
  EXPECT_EQ(Indices({"A", "B", "C"}), (std::vector<int>{0, 1, 2}));
  // A release outside the cells changes no index either.
  DragTo("B", 4);
  // The drag first pointed at cell 4, so this checks that a drop cell already found is dropped
  // again. The point lies inside the dialog but left of the grid's 48 and above its 27.
  _dialog->OnMouseMove(1, QPoint(5, 5), 0);
  EXPECT_EQ(_dialog->GetDropCell(), -1);
  _dialog->OnLButtonUp(0, QPoint(5, 5), 0);
  EXPECT_EQ(Indices({"A", "B", "C"}), (std::vector<int>{0, 1, 2}));
}

TEST_F(ThumbnailDialogTest, PushedThumbnailsGrowTheGrid) {
  // Indices may lie beyond the 28 rows of the layout, whose last cell is 195.
  Thumbnails({{"A", 200}, {"B", 201}, {"D", 202}, {"C", 5}});
  EXPECT_EQ(_dialog->GetRowCount(), 29) << "cells 196 to 202 make row 29";
  // C leaves cell 5 for 200, and the unbroken run 200 to 202 moves up by one. Cell 203 is 29 * 7,
  // the first of the thirtieth row.
  DragTo("C", 200);
  EXPECT_EQ(_dialog->GetDisplaced().size(), 3u);
  _dialog->OnLButtonUp(0, Centre(200), 0);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(Indices({"C", "A", "B", "D"}), (std::vector<int>{200, 201, 202, 203}));
  EXPECT_EQ(_dialog->GetRowCount(), 30) << "cell 203 is drawn on a new row";
  // The scroll range is in pixels, not rows: 30 rows of 129 are 3870.
  EXPECT_EQ(_dialog->GetScrollInfo(0).GetRange(), 30 * 129);
  EXPECT_EQ(Corner("D"), Centre(203) - QPoint(64, 64));
}

TEST_F(ThumbnailDialogTest, DeleteOnOneOfThreeSelectedDeletesAllThree) {
  Thumbnails({{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}});
  Click("A");
  Click("B", Qt::ControlModifier);
  Click("D", Qt::ControlModifier);
  // A right click on a thumbnail that is already selected keeps the whole selection, so the menu
  // command applies to A, B and D.
  _dialog->RButtonUpOnThumbnail(Centre(1), _thumbnail.at("B"));
  _dialog->OnContextMenuClicked(0, 0, CThumbnailDialog::MenuDelete, nullptr);
  CUserActionManager::Get()->AfterMessage();
  // The dialog must outlive this call, since the next line reads its list. Counts are taken only
  // after it.
  _host.DestroyControls();
  ASSERT_EQ(_dialog->GetThumbnails().size(), 1u);
  EXPECT_EQ(_dialog->GetThumbnails()[0], _thumbnail.at("C"));
  // On an unselected thumbnail only that one goes; "Delete All Faces" takes the rest.
  Undo(_head);
  std::vector<CThumbnailData*> back;
  // The restored data are looked up among the head's children rather than through _data, whose
  // pointers date from before the deletion.
  for (CDataObject* child : _head->GetChildren())
    if (auto* data = dynamic_cast<CThumbnailData*>(child)) back.push_back(data);
  ASSERT_EQ(back.size(), 4u);
  for (CThumbnailData* data : back)
    if (!_dialog->FindThumbnail(data)) _dialog->AddThumbnail(data);
  CRenderThumbnail* first = _dialog->GetThumbnails()[1];
  _dialog->RButtonUpOnThumbnail(Centre(0), first);
  _dialog->OnContextMenuClicked(0, 0, CThumbnailDialog::MenuDelete, nullptr);
  CUserActionManager::Get()->AfterMessage();
  _host.DestroyControls();
  EXPECT_EQ(_dialog->GetThumbnails().size(), 3u);
  // The point lies off the grid and the report goes to the dialog itself, so no thumbnail is the
  // menu's subject.
  _dialog->OnRButtonUp(0, QPoint(2, 2), 0);
  _dialog->OnContextMenuClicked(0, 2, CThumbnailDialog::MenuDeleteAllFaces, nullptr);
  CUserActionManager::Get()->AfterMessage();
  _host.DestroyControls();
  EXPECT_TRUE(_dialog->GetThumbnails().empty());
}

TEST_F(ThumbnailDialogTest, RenamingInPlaceIgnoresBlankNamesAndKeepsNamesUnique) {
  Thumbnails({{"Smile", 0}, {"Frown", 1}});
  _dialog->RButtonUpOnThumbnail(Centre(1), _thumbnail.at("Frown"));
  _dialog->OnContextMenuClicked(0, 1, CThumbnailDialog::MenuRename, nullptr);
  // The edit field is looked for only after a refresh; choosing the menu entry is not expected to
  // show it at once.
  _dialog->OnRefresh();
  CRenderStringEdit* edit = _dialog->GetRenameEdit();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetString(), QStringLiteral("Frown"));
  // The field spans the thumbnail's width and ends at its lower edge; its top is left unchecked.
  EXPECT_EQ(edit->GetLocalRect().left, _thumbnail.at("Frown")->GetLocalRect().left);
  EXPECT_EQ(edit->GetLocalRect().right, _thumbnail.at("Frown")->GetLocalRect().right);
  EXPECT_EQ(edit->GetLocalRect().bottom, _thumbnail.at("Frown")->GetLocalRect().bottom);
  // Three spaces count as blank: the name stays and the field still closes.
  edit->SetString(QStringLiteral("   "));
  edit->ValidateValue(true);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_data.at("Frown")->GetName().GetName(), QStringLiteral("Frown"));
  EXPECT_EQ(_dialog->GetRenameEdit(), nullptr);

  _dialog->BeginRename(_data.at("Frown"));
  _dialog->OnRefresh();
  ASSERT_NE(_dialog->GetRenameEdit(), nullptr);
  _dialog->GetRenameEdit()->SetString(QStringLiteral("Smile"));
  _dialog->GetRenameEdit()->ValidateValue(true);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_EQ(_dialog->GetRenameEdit(), nullptr);
  EXPECT_EQ(_data.at("Frown")->GetName().GetName(), QStringLiteral("Smile_02"));
  // A single undo must lead back to Frown, so the typed name and its change to a unique one belong
  // to the same step.
  Undo(_head);
  EXPECT_EQ(_data.at("Frown")->GetName().GetName(), QStringLiteral("Frown"));
}

// Painting the grid: every placed thumbnail shows its own picture in its own cell, and the
// selected one gets its frame; thumbnails stacked on one cell are drawn whole one after the other,
// so the later one lies on top.
TEST_F(ThumbnailDialogTest, EachThumbnailShowsItsOwnPictureAndStackedOnesAreDrawnInTurn) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, int>> cells;
  };
  const Case cases[] = {
      {"apart", {{"A", 0}, {"B", 1}, {"C", 8}}},
      {"stacked", {{"A", 0}, {"B", 1}, {"C", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case records into its own engine, so draws of the first case cannot count in the
    // second.
    RecordingEngineScope recording;
    CInterfaceDrawEngine::Get();
    _host.DestroyControls();
    _data.clear();
    _thumbnail.clear();
    // The dialog is built anew under the recording engine, and the cleared maps leave only this
    // case's thumbnails for the loop below.
    _dialog = new CThumbnailDialog(_host.GetRoot());
    Thumbnails(c.cells);
    std::map<unsigned, CRenderThumbnail*> byTexture;
    for (const auto& [name, data] : _data) {
      CTexture* texture = Make<CTexture>("Thumbnail", data);
      // All pictures have the same bytes, so the texture id is the only thing that tells their
      // draws apart.
      texture->SetData(std::vector<unsigned char>(16 * 16 * 4, 90));
      data->SetTexture(texture);
      byTexture[data->GetTexture()->textureId] = _thumbnail.at(name);
    }
    _thumbnail.at("B")->SetSelected(true);
    _dialog->Paint();

    using Call = CRecordingRenderEngine::Call;
    const std::vector<Call> draws = recording.engine->CallsOf(CRecordingRenderEngine::DrawCall);
    // Positions in the draw list are kept instead of the calls, because the last check needs their
    // order.
    std::vector<size_t> pictures;
    for (size_t i = 0; i < draws.size(); ++i)
      if (draws[i].textured) pictures.push_back(i);
    // Stops here when a picture is missing, which also keeps front() and back() below from being
    // called on an empty list.
    ASSERT_EQ(pictures.size(), 3u);
    for (size_t i : pictures) {
      ASSERT_TRUE(byTexture.count(draws[i].texture));
      const QRectangle cell = byTexture.at(draws[i].texture)->PaintRect(_dialog->GetScrollPos(0));
      EXPECT_EQ(draws[i].rect.Width(), cell.Width());
      // Positions may be off by one pixel, while the width must match exactly.
      EXPECT_LE(std::abs(draws[i].rect.left - cell.left), 1) << "picture of texture " << draws[i].texture;
      EXPECT_LE(std::abs(draws[i].rect.top - cell.top), 1);
    }
    // The frame is recognised by colour: some untextured draw must have a vertex that equals the
    // highlight colour in all four channels.
    const auto framed = std::any_of(draws.begin(), draws.end(), [](const Call& draw) {
      const RGBAi h = CInterfaceDrawEngine::colorHighlight;
      return !draw.textured && std::any_of(draw.colors.begin(), draw.colors.end(), [h](const RGBAi& color) {
               return color.r == h.r && color.g == h.g && color.b == h.b && color.a == h.a;
             });
    });
    EXPECT_TRUE(framed);
    // Drawn in turn, a thumbnail's back comes after the picture of the one before it.
    const bool backBetweenPictures = std::any_of(draws.begin() + std::ptrdiff_t(pictures.front()),
                                                 draws.begin() + std::ptrdiff_t(pictures.back()),
                                                 [](const Call& draw) {
                                                   // Requiring triangles keeps untextured draws of
                                                   // other primitives from counting as a back.
                                                   return !draw.textured && draw.primitive == EPrimitive::Triangles;
                                                 });
    // In cells 0, 1 and 8 nothing overlaps, and no back may fall between the first and the last
    // picture. With B and C both in cell 1, the back of the later one must follow the earlier
    // one's picture to cover it.
    EXPECT_EQ(backBetweenPictures, std::string(c.what) == "stacked");
  }
}

}  // namespace
