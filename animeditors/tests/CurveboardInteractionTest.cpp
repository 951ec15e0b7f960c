// The curve editor's mouse handling without OpenGL: presses on the pick identifiers the pick pass
// gives, drags as one mouse action each (one undo step, one log line), the right-button scaling,
// tangent handles, the context menu, the tooltips and the time bar's tangent buttons, on a
// character whose hip and hand are keyed at 0, 10 and 20 with X = 1, 2, 3 (the layer closes at 30).
#include "animation/AnimTrackSelection.h"
#include "animeditors/Curveboard.h"
#include "animeditors/CurveboardActions.h"
#include "animeditors/tests/StackCommandsFixture.h"
#include "ui/controls/ContextMenu.h"
#include "ui/core/ControlHost.h"
#include "ui/core/RenderControlRoot.h"

#include <QApplication>

#include <cmath>
#include <memory>

using namespace stackcommandstest;

namespace {

using Masks = CAnimTrackSelection::Masks;
using Selection = std::vector<Masks>;
// Flag bits of the mouse messages, combined with 0x1 for the left button.
constexpr unsigned kShift = 0x4;
constexpr unsigned kRight = 0x2;
// Channel bit of translation X in a selection mask; channel c has bit 1 << c.
constexpr unsigned TX = 0x1;
constexpr int kKeys = 3;  // keys considering the loop: the closing entry is no key

// Drives a real board through its mouse handlers. The tests pass the pick identifier themselves,
// so the element hit depends on that number and not on what lies under the pointer.
class CurveboardInteractionTest : public StackCommandsFixture {
 protected:
  void SetUp() override {
    StackCommandsFixture::SetUp();
    SetMemberValue(_scene, CScene::__LayoutIndex, int32_t(CScene::LayoutSingle));
    SetMemberValue(_scene, CScene::__CurveboardForeground, true);
    Finalize("Curve editor shown");
    _stack = Layer({0, 10, 20, 30}, {_hip, _hand});
    MakeCurrentLayer(_stack);
    _host = std::make_unique<CControlHost>();
    CDialogManager::Get()->SetRoot(_host->GetRoot());
    _board = new CCurveboard(_host->GetRoot());
    _board->ResizeWindow(1000, 600);
    Select({_hip});
    // Set after Select, whose refresh frames a window that was never framed and would replace
    // these limits. A known range of 20 makes the pixel distances in the tests predictable.
    SetMemberValue(_animation, CAnimation::__CurveboardInfo, CCurveboardInfo{-10.f, 10.f});
    Finalize("Window");
  }
  void TearDown() override {
    if (CDialogManager* dialogs = CDialogManager::GetOrNot()) dialogs->SetRoot(nullptr);
    _host.reset();
    StackCommandsFixture::TearDown();
  }
  // The order matters: the refresh rebuilds the shown tracks from the new selection, and the loop
  // then gives those tracks the selection objects that SelectionOf and SetMasks rely on.
  void Select(const std::vector<CDataObject*>& objects) {
    SelectObjects(objects);
    CDialogManager::Get()->OnSelectionChanged();
    _board->RecCallMessageMethod(&CRenderControl::OnRefresh);
    // The key selections the end of a command gives the shown tracks.
    for (size_t t = 0; t < _board->GetTracks().GetCount(); ++t)
      curveboardactions::EnsureTrackSelection(_board->GetTracks()[t]);
    Finalize("Track selections");
  }
  // The relative pick identifiers of one shown track.
  unsigned CurveId(int channel, int track = 0) const {
    // Identifier 0 is the zero line, so curves start at 1, with 16 reserved per track: channel 3
    // of track 0 is 4.
    return 1u + 16u * unsigned(track) + unsigned(channel);
  }
  // Key identifiers follow the curve block, three per key: element 0 is the incoming handle, 1 the
  // key, 2 the outgoing handle. With one track, KeyId(0, 1, 1) is 1 + 16 + 3 * 1 + 1 = 21. The
  // result depends on the number of tracks shown, so it must be computed again after Select
  // changes them.
  unsigned KeyId(int channel, int key, int element, int track = 0) const {
    const unsigned tracks = static_cast<unsigned>(_board->GetTracks().GetCount());
    return 1u + 16u * tracks + 3u * ((16u * unsigned(track) + unsigned(channel)) * kKeys + unsigned(key)) +
           unsigned(element);
  }
  // Rounds to whole pixels, so the value under the returned point can differ slightly from
  // `value`. Tests that need the exact one ask GetValueAt.
  QPoint At(float time, float value) const {
    const CCurveboard::Mapping map = _board->GetMapping();
    return QPoint(static_cast<int>(std::lround(map.TimeToX(time))),
                  static_cast<int>(std::lround(map.ValueToY(value))));
  }
  static CAnimTrackSelection* SelectionOf(CAnimTrackBase* track) {
    return static_cast<CAnimTrackSelection*>(track->GetChild(CAnimTrackSelection::ClassReg()));
  }
  CAnimTrackMRS* Hip() const { return TrackIn(_stack, _hip); }
  // Takes one entry per time of the layer, the closing one included, so four here. Each entry
  // holds the channel masks of the incoming handle, the key and the outgoing handle, in that
  // order.
  void SetMasks(CAnimTrackBase* track, const Selection& masks) {
    SelectionOf(track)->SetSelectionArray(masks);
    Finalize("Masks");
  }
  static float Value(CAnimTrackBase* track, int key, unsigned channel) {
    std::vector<float> values;
    track->ConvertKeyToChannelValues(key, values);
    return values[channel];
  }
  // Angle in radians of the tangent divided by 0.01: a stored tangent of 0.15 gives atan(15),
  // about 1.504.
  static float TangentAngle(CAnimTrackBase* track, int key, bool in, unsigned channel) {
    std::vector<float> values;
    track->ConvertTangentKeyToChannelValues(key, in, values);
    return std::atan(values[channel] / (10.f * 0.001f));
  }
  // The event loop's end of a message.
  static void Message() { CUserActionManager::Get()->AfterMessage(); }
  // Moves in quarters of the way, the last landing exactly on `to`, and ends each event as its own
  // message. A drag thus spans six messages, which lets the tests check that they still make one
  // action.
  void LeftDrag(unsigned id, QPoint from, QPoint to, unsigned flags = 0) {
    _board->OnLButtonDown(flags | 0x1, from, id);
    Message();
    for (int i = 1; i <= 4; ++i) {
      _board->OnMouseMove(flags | 0x1, from + (to - from) * i / 4, id);
      Message();
    }
    _board->OnLButtonUp(flags, to, id);
    Message();
  }
  static size_t LogCount() { return CUserActionManager::Get()->GetLogLines().size(); }
  static QString LastLog() { return CUserActionManager::Get()->GetLogLines().back(); }
  // A closed menu can remain a child of the root until it is destroyed, so those awaiting
  // destruction are passed over.
  CContextMenu* OpenMenu() const {
    for (CRenderControl* child : _host->GetRoot()->GetChildren())
      if (auto* menu = dynamic_cast<CContextMenu*>(child))
        if (!_host->IsPendingDestruction(menu)) return menu;
    return nullptr;
  }

  CAnimStack* _stack = nullptr;
  std::unique_ptr<CControlHost> _host;
  // Created as a child of the host's root and not deleted here; it must not be used once the host
  // is gone.
  CCurveboard* _board = nullptr;
};

TEST_F(CurveboardInteractionTest, APressOnASelectedKeyDefersToTheReleaseOrDragsTheWholeSelection) {
  ASSERT_EQ(_board->GetTracks().GetCount(), 1u);
  SetMasks(Hip(), {{0, TX, 0}, {0, TX, 0}, {}, {}});
  const QPoint key = At(10.f, 2.f);
  // A click without a drag: nothing at the press, the key alone at the release.
  _board->OnLButtonDown(0x1, key, KeyId(0, 1, 1));
  Message();
  EXPECT_EQ(SelectionOf(Hip())->GetSelectionArray(), (Selection{{0, TX, 0}, {0, TX, 0}, {}, {}}));
  _board->OnLButtonUp(0, key, KeyId(0, 1, 1));
  Message();
  EXPECT_EQ(SelectionOf(Hip())->GetSelectionArray(), (Selection{{}, {0, TX, 0}, {}, {}}));

  // A drag from a selected key moves every selected key by the value the pointer rose, as one
  // undo step and one log line.
  SetMasks(Hip(), {{0, TX, 0}, {0, TX, 0}, {}, {}});
  const size_t lines = LogCount();
  // Screen rows grow downwards, so subtracting 60 raises the pointer. At 20 units over 510 rows
  // that is about 2.35 in value.
  const QPoint up = key - QPoint(0, 60);
  // The offset is the value under the pointer less the pressed key's value.
  const float rise = _board->GetValueAt(up.y()) - 2.f;
  ASSERT_GT(rise, 0.f);
  LeftDrag(KeyId(0, 1, 1), key, up);
  EXPECT_NEAR(Value(Hip(), 0, 0), 1.f + rise, 1e-4f);
  EXPECT_NEAR(Value(Hip(), 1, 0), 2.f + rise, 1e-4f);
  EXPECT_FLOAT_EQ(Value(Hip(), 2, 0), 3.f);
  // Having been dragged, the release no longer reduces the selection to the pressed key.
  EXPECT_EQ(SelectionOf(Hip())->GetSelectionArray(), (Selection{{0, TX, 0}, {0, TX, 0}, {}, {}}));
  EXPECT_EQ(LogCount(), lines + 1);
  EXPECT_TRUE(LastLog().startsWith(QStringLiteral("CurveboardMoveKey "))) << LastLog().toStdString();
  // A single undo must bring both keys back, which shows that the moves of the drag were joined
  // into one step.
  UndoLast();
  EXPECT_FLOAT_EQ(Value(Hip(), 0, 0), 1.f);
  EXPECT_FLOAT_EQ(Value(Hip(), 1, 0), 2.f);
}

TEST_F(CurveboardInteractionTest, APressOnACurveSelectsItAndDragsItsKeys) {
  const QPoint from = At(5.f, 1.5f);
  const QPoint to = from - QPoint(0, 30);
  // A curve has no pressed key to measure from, so the offset is the difference between the values
  // under the two pointer positions.
  const float rise = _board->GetValueAt(to.y()) - _board->GetValueAt(from.y());
  LeftDrag(CurveId(0), from, to);
  // The press selects the channel on all four entries, the closing one included.
  EXPECT_EQ(SelectionOf(Hip())->GetSelectionArray(), (Selection(4, Masks{0, TX, 0})));
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Value(Hip(), k, 0), float(k + 1) + rise, 1e-4f);
}

TEST_F(CurveboardInteractionTest, ARightDragScalesAroundThePointersOrTheKeysValue) {
  struct Case {
    const char* what;
    unsigned id;
    QPoint press;
    float pivot;
  };
  // The curve has the value 1.5 at frame 5, not 4. The identifier alone makes this a press on the
  // curve, and the distance shows that the pivot is the pointer's value rather than the curve's.
  const QPoint onCurve = At(5.f, 4.f);
  const std::vector<Case> cases = {
      {"the zero line scales around 0", 0u, At(5.f, 0.f), 0.f},
      {"a curve scales around the value under the pointer", CurveId(0), onCurve,
       _board->GetValueAt(onCurve.y())},
      {"a key scales around its own value", KeyId(0, 1, 1), At(10.f, 2.f), 2.f},
  };
  // Two pixels beyond the start distance, so that the first move is sure to begin the drag.
  const int start = QApplication::startDragDistance() + 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMasks(Hip(), {{0, TX, 0}, {0, TX, 0}, {0, TX, 0}, {}});
    const size_t lines = LogCount();
    _board->OnRButtonDown(kRight, c.press, c.id);
    Message();
    // The drag starts past the start distance and scales from there: 40 pixels down.
    _board->OnMouseMove(kRight, c.press + QPoint(0, start), c.id);
    Message();
    _board->OnMouseMove(kRight, c.press + QPoint(0, start + 40), c.id);
    Message();
    _board->OnRButtonUp(0, c.press + QPoint(0, start + 40), c.id);
    Message();
    EXPECT_EQ(OpenMenu(), nullptr) << "a right drag opens no menu";
    // Each pixel down multiplies the distance to the pivot by 0.995, so 40 pixels give about
    // 0.818. Around the pivot 2, the values 1, 2, 3 become about 1.18, 2 and 2.82.
    const float f = std::pow(0.995f, 40.f);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(Value(Hip(), k, 0), (float(k + 1) - c.pivot) * f + c.pivot, 1e-4f);
    EXPECT_EQ(LogCount(), lines + 1);
    // Restores the values 1, 2, 3 that the next case starts from.
    UndoLast();
    EXPECT_FLOAT_EQ(Value(Hip(), 0, 0), 1.f);
  }
}

TEST_F(CurveboardInteractionTest, AHandleDraggedAcrossItsKeyTurnsNearlyVerticalInsteadOfFlipping) {
  // Separates the incoming from the outgoing tangents first, so that dragging one handle isn't
  // tied to the other.
  for (unsigned channel = 0; channel < 9; ++channel)
    for (int key = 0; key < 4; ++key) Hip()->SetTangentUnified(key, channel, false);
  SetMasks(Hip(), {{}, {0, 0, TX}, {}, {}});
  struct Case {
    const char* what;
    int element;
    QPoint to;
    float sign;  // of the angle reached
  };
  // The key is at frame 10, so frame 6 is on the wrong side for its outgoing handle and frame 14
  // for its incoming one. The incoming handle pulled up gives a negative angle, because the curve
  // then falls towards the key.
  const std::vector<Case> cases = {
      {"the outgoing handle dragged up left of its key", 2, At(6.f, 8.f), 1.f},
      {"the outgoing handle dragged down left of its key", 2, At(6.f, -4.f), -1.f},
      {"the incoming handle dragged up right of its key", 0, At(14.f, 8.f), -1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMasks(Hip(), c.element == 2 ? Selection{{}, {0, 0, TX}, {}, {}} : Selection{{}, {TX, 0, 0}, {}, {}});
    LeftDrag(KeyId(0, 1, c.element), At(10.f, 2.f), c.to);
    const float angle = TangentAngle(Hip(), 1, c.element == 0, 0);
    // A vertical tangent would be pi / 2, about 1.571, so 1.5 demands a steep one while the sign
    // tells that it didn't flip.
    EXPECT_GT(angle * c.sign, 1.5f);
    // Type 15 is the one the tooltip calls Custom: dragging a handle replaces the type its tangent
    // had.
    EXPECT_EQ(c.element == 0 ? Hip()->GetTangentInType(1, 0) : Hip()->GetTangentOutType(1, 0), 15);
    UndoLast();
  }
}

TEST_F(CurveboardInteractionTest, ARotationHandleSelectsAndDragsItsKey) {
  const unsigned RY = 0x10;
  const QPoint from = At(10.f, 0.f);
  LeftDrag(KeyId(4, 1, 2), from, from - QPoint(0, 50));
  // The press was on element 2, the outgoing handle, yet the mask set is the key's: a rotation
  // handle acts for its key.
  EXPECT_EQ(SelectionOf(Hip())->GetSelectionArray(), (Selection{{}, {0, RY, 0}, {}, {}}));
  EXPECT_GT(Value(Hip(), 1, 4), 0.1f);
  EXPECT_NEAR(Value(Hip(), 0, 4), 0.f, 1e-4f);
}

TEST_F(CurveboardInteractionTest, TheShiftRightClickMenuAndSelectController) {
  Select({_hand, _hip});
  ASSERT_EQ(_board->GetTracks().GetCount(), 2u);
  // The targets are read from the board because its track order need not be the order of
  // selection.
  const CObject3D* first = _board->GetTracks()[0]->GetTarget();
  const CObject3D* second = _board->GetTracks()[1]->GetTarget();
  // A Shift right click over the views: the menu of no element.
  const QPoint at(300, 300);
  // Press and release at one point with no move between them: the same button with a move would
  // zoom the window.
  _board->OnCurveboardMouseBtDown(kShift | kRight, at);
  _board->OnCurveboardMouseBtUp(at, CCurveboard::NavZoom);
  CContextMenu* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  std::vector<unsigned> ids;
  // The top byte of an entry's identifier is masked off before comparing it with a command number.
  for (unsigned i = 0; i < menu->GetEntryCount(); ++i) ids.push_back(menu->GetEntryId(i) & 0xFFFFFFu);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 831u), 0) << "no Break tangents";
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 840u), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 835u), 1);
  for (unsigned i = 0; i < menu->GetEntryCount(); ++i)
    if ((menu->GetEntryId(i) & 0xFFFFFFu) == 832u) {
      EXPECT_TRUE(menu->IsDisabled(i)) << "nothing selected";
    }
  menu->Close();

  // "Select controller" without a picked curve selects the first shown track's target alone.
  _board->OnContextMenuClicked(0, 0, 840, nullptr);
  Message();
  EXPECT_TRUE(first->IsSelected());
  EXPECT_FALSE(second->IsSelected());
}

TEST_F(CurveboardInteractionTest, TheMenuOfAKeyOffersBreakingOrUnifyingItsTangents) {
  struct Case {
    unsigned channel;
    bool unified;
    unsigned tangentEntry;  // 0: none
  };
  // Unified tangents offer 831 to break them and broken ones 842 to unify them; rotation Y,
  // channel 4, offers neither.
  const std::vector<Case> cases = {{0, true, 831}, {0, false, 842}, {4, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel * 10 + c.unified);
    Hip()->SetTangentUnified(1, c.channel, c.unified);
    Finalize("Unified");
    _board->DisplayContextMenu(QPoint(200, 200), static_cast<int>(KeyId(static_cast<int>(c.channel), 1, 1)));
    CContextMenu* menu = OpenMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<unsigned> ids;
    for (unsigned i = 0; i < menu->GetEntryCount(); ++i) ids.push_back(menu->GetEntryId(i) & 0xFFFFFFu);
    // The tangent entry comes first when there is one; otherwise the menu starts with 832.
    EXPECT_EQ(ids.front(), c.tangentEntry ? c.tangentEntry : 832u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 835u), 0) << "no face shapes on a move-rotate-scale track";
    menu->Close();
  }
  // Breaking from the menu: the selected key's tangents.
  SetMasks(Hip(), {{}, {0, TX, 0}, {}, {}});
  _board->OnContextMenuClicked(0, 0, 831, nullptr);
  Message();
  EXPECT_FALSE(Hip()->IsTangentUnified(1, 0));
}

TEST_F(CurveboardInteractionTest, TooltipsNameTheTrackOrTheKeysTangents) {
  Hip()->SetTangentInType(1, 0, 0);
  Hip()->SetTangentOutType(1, 0, 1);
  Hip()->SetTangentUnified(1, 0, true);
  Finalize("Tangents");
  // The text gives the incoming type, then the outgoing one, then whether they are unified. The
  // handle asked for below gets the same form of text as the key here.
  EXPECT_EQ(_board->GetToolTipText(KeyId(0, 1, 1)), QStringLiteral("Spline|Linear Unified"));
  Hip()->SetTangentInType(1, 0, 15);
  Hip()->SetTangentUnified(1, 0, false);
  Finalize("Tangents");
  EXPECT_EQ(_board->GetToolTipText(KeyId(0, 1, 2)), QStringLiteral("Custom|Linear Broken"));
  EXPECT_EQ(_board->GetToolTipText(CurveId(3)), _hip->GetName().GetName());
}

TEST_F(CurveboardInteractionTest, TheTimeBarsTangentButtons) {
  SelectKeys(_stack, {0, 0, 0, 0});
  Hip()->SetTangentInType(1, 0, 1);
  Hip()->SetTangentOutType(1, 0, 1);
  Finalize("Linear");
  // 0x2F has bits 0 to 3 and 5 set; 0, 1 and 5 are the spline, linear and stepped types used in
  // this test.
  EXPECT_EQ(_board->GetApplicableTangentTypeMask(), 0x2Fu);
  // The result is a type when the selected tangents share one, -1 when they differ and -2 when
  // nothing is selected.
  EXPECT_EQ(_board->GetSelectedTangentType(), -2) << "nothing selected";
  SetMasks(Hip(), {{}, {0, TX, 0}, {}, {}});
  EXPECT_EQ(_board->GetSelectedTangentType(), 1);
  SetMasks(Hip(), {{}, {0, TX, 0}, {0, TX, 0}, {}});
  // Key 2 gets a spline incoming tangent while key 1 stays linear, so the two selected keys no
  // longer agree.
  Hip()->SetTangentInType(2, 0, 0);
  Finalize("Spline");
  EXPECT_EQ(_board->GetSelectedTangentType(), -1) << "types differ";
  // "Stepped Tangents" makes both selected keys step.
  _board->OnMenuButtonClicked(722);
  Message();
  EXPECT_EQ(_board->GetSelectedTangentType(), 5);
  // Key 0 isn't selected, so the button must leave its type alone.
  EXPECT_NE(Hip()->GetTangentInType(0, 0), 5);
}

}  // namespace
