// A keyed layer's Stacker key cells and Mixer row as the editors draw them, as screenshots compared
// with goldens and by the colours of chosen pixels: key numbers, the extreme and breakdown signs,
// a switch key tinted for a selected controller and grey for another, the loop key, dark numbers on
// a light layer; the layer-weight bar and the show and edit-lock switches pushed and released.

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/RenderKeyList.h"
#include "animeditors/StackDrawing.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/OpenGLRenderEngine.h"
#include "render/RenderingFont.h"
#include "render/gltests/AnimEditorFixture.h"
#include "scene/Character.h"
#include "scene/Joint.h"
#include "scene/Scene.h"
#include "tests/support/NamedObject.h"
#include "tests/support/ScreenshotCompare.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderSlide.h"
#include "ui/core/RenderControlRoot.h"

#include <QOpenGLContext>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using E = CInterfaceDrawEngine;

const CDataObject* s_selected = nullptr;

bool Same(const QColor& c, const RGBAi& rgb) {
  return c.red() == rgb.r && c.green() == rgb.g && c.blue() == rgb.b;
}

// The left and right quarters of a key cell, where the mark signs and the switch sign go and the
// centred label does not reach.
QRectangle LeftEnd(const QRectangle& cell) {
  return QRectangle(cell.left, cell.top, cell.left + cell.Width() / 4 - 1, cell.bottom);
}
QRectangle RightEnd(const QRectangle& cell) {
  return QRectangle(cell.right - cell.Width() / 4 + 1, cell.top, cell.right, cell.bottom);
}

// Hero (Hip > Hand, and Prop under the hip) with its current animation "Walk"; the hand is the
// selected controller.
class StackerMixerGL : public AnimEditorGL {
 protected:
  void AddJoints() override {
    _hand = pomtest::MakeNamed<CJoint>("Hand", _hip);
    _prop = pomtest::MakeNamed<CJoint>("Prop", _hip);
  }

  void SetUp() override {
    AnimEditorGL::SetUp();
    ObjectModelHooks().isSelected = [](const CDataObject* o) { return o == s_selected; };
    ObjectModelHooks().isLastSelected = [](const CDataObject* o) { return o == s_selected; };
    CUndoRedoManager::Get()->FinalizeAction(CAtom("New"), 0);
    s_selected = _hand;
    Follow();
    _host = std::make_unique<CControlHost>();
    _engine->Clear(E::colorBackBottom);
    // The interface draws blended, as the GL host sets it up.
    _engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    _engine->EnableBlend(true);
  }

  void TearDown() override {
    _host.reset();
    s_selected = nullptr;
    AnimEditorGL::TearDown();
  }

  // The dialog manager takes the scene's current character, animation and layer.
  static void Follow() {
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
  }

  // Top row first.
  QImage Grab() { return GrabHost().mirrored(false, true); }

  std::unique_ptr<CControlHost> _host;
  CJoint* _hand = nullptr;
  CJoint* _prop = nullptr;
};

// Column of key cells of one layer, as the Stacker's key list lays them out.
struct KeyColumn {
  int centre;
  int top;
  int cellHeight;
  int pitch;
  QRectangle Cell(int row) const {
    const int half = CRenderEngine::StackerKeyListWidth;
    const int y = top + row * pitch;
    return QRectangle(centre - half, y, centre + half - 1, y + cellHeight - 1);
  }
};

TEST_F(StackerMixerGL, StackerKeys) {
  // A dark looping layer: plain, selected, extreme, breakdown, switch (the selected hand), loop.
  const RGBAi dark{40, 60, 120, 255};
  CAnimStack* looping = NewLayer({0, 10, 20, 30, 40, 50}, dark, true);
  looping->TimeArraySetFlags(2, 0x1);
  looping->TimeArraySetFlags(3, 0x2);
  // Looping back to key 0 returns the hand to its parent: the loop key switches too.
  SwitchSpace(_hand, looping, 4, _prop);
  // A light layer: plain, a switch of the hip (not selected: grey), closing entry not shown.
  const RGBAi light{230, 200, 90, 255};
  CAnimStack* plain = NewLayer({0, 10, 20}, light, false);
  SwitchSpace(_hip, plain, 1, _prop);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
  ASSERT_TRUE(looping->IsASwitchKey(40, nullptr));
  ASSERT_TRUE(plain->IsASwitchKey(10, nullptr));

  auto* list = new CRenderKeyList(_host->GetRoot());
  ASSERT_NE(list->GetKeySign(), nullptr);
  ASSERT_NE(list->GetBreakdownSign(), nullptr);
  ASSERT_NE(list->GetSpaceSwitchSign(), nullptr);
  ASSERT_NE(CRenderKeyList::GetKeyFont(), nullptr);
  const int line = CRenderKeyList::GetKeyFont()->GetLineHeight();
  const int height = line + CRenderEngine::StackerKeyTopOffset;
  const KeyColumn columns[] = {{100, 20, height, height + 2}, {260, 20, height, height + 2}};
  CAnimStack* layers[] = {looping, plain};
  RGBAi drawnText[2][6];
  for (int c = 0; c < 2; ++c) {
    CAnimStack* layer = layers[c];
    for (int k = 0; k < layer->GetNbKeysConsideringLoop(); ++k) {
      RGBAi key = layer->GetColor();
      RGBAi text = E::colorText;
      layer->StackerDrawKey(list, k, columns[c].Cell(k), key, text, layer->GetTimeArray()[k].Flags,
                            c == 0 && k == 1);
      drawnText[c][k] = text;
    }
  }
  const QImage image = Grab();

  const auto corner = [&](int c, int k) {
    const QRectangle cell = columns[c].Cell(k);
    return image.pixelColor(cell.left + 1, cell.top + 1);
  };
  EXPECT_TRUE(Same(corner(0, 0), dark));
  EXPECT_TRUE(Same(corner(0, 1), StackDrawing::SelectedKeyColor));
  EXPECT_TRUE(Same(corner(1, 0), light));
  // Light numbers on the dark layer, dark ones on the selected key and on the light layer.
  EXPECT_GT(CountNear(image, columns[0].Cell(0), StackDrawing::LightTextColor), 0);
  EXPECT_GT(CountNear(image, columns[0].Cell(1), StackDrawing::DarkTextColor), 0);
  EXPECT_GT(CountNear(image, columns[1].Cell(0), StackDrawing::DarkTextColor), 0);
  EXPECT_EQ(CountNear(image, columns[1].Cell(0), StackDrawing::LightTextColor), 0);
  // The loop key is labelled in the loop colour.
  EXPECT_TRUE(
      Same(QColor(drawnText[0][5].r, drawnText[0][5].g, drawnText[0][5].b), StackDrawing::LoopKeyColor));
  EXPECT_GT(CountNear(image, columns[0].Cell(5), StackDrawing::LoopKeyColor), 10);
  // Extreme and breakdown signs at both ends of their keys in the text colour; the switch sign at
  // the right end, in the text colour for the selected hand, grey for the hip.
  const RGBAi text = StackDrawing::LightTextColor;
  const QRectangle plainKey = columns[0].Cell(0);
  EXPECT_EQ(CountNear(image, LeftEnd(plainKey), text) + CountNear(image, RightEnd(plainKey), text), 0);
  for (int k : {2, 3}) {
    SCOPED_TRACE(k);
    EXPECT_GT(CountNear(image, LeftEnd(columns[0].Cell(k)), text), 3);
    EXPECT_GT(CountNear(image, RightEnd(columns[0].Cell(k)), text), 3);
  }
  EXPECT_GT(CountNear(image, RightEnd(columns[0].Cell(4)), text), 5);
  EXPECT_EQ(CountNear(image, columns[0].Cell(4), StackDrawing::UnswitchedKeyGrey), 0);
  EXPECT_GT(CountNear(image, RightEnd(columns[1].Cell(1)), StackDrawing::UnswitchedKeyGrey), 5);
  EXPECT_EQ(CountNear(image, RightEnd(columns[1].Cell(0)), StackDrawing::UnswitchedKeyGrey), 0);
  // The non-looping layer shows no row for its closing entry.
  EXPECT_TRUE(
      Same(image.pixelColor(columns[1].Cell(2).left + 1, columns[1].Cell(2).top + 1), E::colorBackBottom));

  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("stacker-keys.png")));
}

TEST_F(StackerMixerGL, MixerRows) {
  CAnimStack* a = NewLayer({0, 10}, RGBAi{40, 60, 120, 255}, false);
  CAnimStack* b = NewLayer({0, 10}, RGBAi{230, 200, 90, 255}, false);
  CAnimStack* c = NewLayer({0, 10}, RGBAi{150, 60, 60, 255}, false);
  // Rows in list order: first shown and weighted 1, second hidden and edited at half weight, third
  // shown at a quarter, selected and current.
  CAnimStack* rows[3] = {_walk->GetStackList()[0], _walk->GetStackList()[1], _walk->GetStackList()[2]};
  (void)a;
  (void)b;
  (void)c;
  SetMemberValue(rows[0], CAnimStack::__Opacity, 1.f);
  rows[1]->ModifyFlags(CAnimStack::FlagControllerEditing, CAnimStack::FlagVisible);
  SetMemberValue(rows[1], CAnimStack::__Opacity, 0.5f);
  SetMemberValue(rows[2], CAnimStack::__Opacity, 0.25f);
  _walk->SetCurrentStack(rows[2]);
  CUndoRedoManager::Get()->FinalizeAction(CAtom("Layers"), 0);
  Follow();
  ASSERT_EQ(CDialogManager::Get()->GetCurrentAnimation(), _walk);

  auto* list = new CStackerListCtrl(_host->GetRoot());
  list->SetLocalRect(QRectangle(20, 20, 339, 139));
  ASSERT_EQ(list->GetCount(), 3u);
  const int h = list->GetItemHeight();
  struct Row {
    CRenderControl* slider = nullptr;
    CRenderControl* show = nullptr;
    CRenderControl* hammer = nullptr;
  } made[3];
  for (int i = 0; i < 3; ++i)
    rows[i]->MixerCreateStackControls(i * h, list, made[i].slider, made[i].show, made[i].hammer,
                                      list->GetDrawRect(), h);
  list->Render();
  const QImage image = Grab();

  // Window rectangles of the row controls.
  const auto window = [](CRenderControl* control) { return control->GetWindowRect(); };
  // The weight slider: its thumb filled with the layer's colour at the value's place along the free
  // rail, with a black border.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    auto* slide = dynamic_cast<CRenderSlide<float>*>(made[i].slider);
    ASSERT_NE(slide, nullptr);
    const QRectangle bar = window(made[i].slider);
    const QRectangle draw = made[i].slider->GetDrawRect();
    const QRectangle thumb = slide->GetThumbRect();
    const int dx = bar.left - draw.left;
    const int dy = bar.top - draw.top;
    const int y = dy + (thumb.top + thumb.bottom) / 2;
    EXPECT_EQ(thumb.left - draw.left,
              static_cast<int>(rows[i]->GetOpacity() * static_cast<float>(slide->GetFreeWidth()) + 0.5f));
    EXPECT_TRUE(Same(image.pixelColor(dx + thumb.left + 1, dy + thumb.top + 1), rows[i]->GetColor()));
    EXPECT_TRUE(Same(image.pixelColor(dx + thumb.left, y), E::colorBlack));
  }
  // Pushed switches show the on colour; released ones the flag-button colour, or the switch's own
  // off colour on the selected layer.
  EXPECT_GT(CountNear(image, window(made[0].show), E::colorText), 3);
  EXPECT_EQ(CountNear(image, window(made[0].hammer), E::colorText), 0);
  EXPECT_GT(CountNear(image, window(made[0].hammer), E::colorFlagButton), 3);
  EXPECT_GT(CountNear(image, window(made[1].hammer), E::colorText), 3);
  EXPECT_GT(CountNear(image, window(made[1].show), E::colorFlagButton), 3);
  EXPECT_GT(CountNear(image, window(made[2].show), E::colorBlack), 1);
  EXPECT_GT(CountNear(image, window(made[2].hammer), E::colorLight), 3);

  EXPECT_TRUE(pomtest::MatchesGolden(image, Golden("mixer-row.png")));
}

}  // namespace
