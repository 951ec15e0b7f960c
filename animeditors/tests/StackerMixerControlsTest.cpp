// A keyed layer's Mixer row controls, Stacker buttons and context menus, driven through the layer's
// operations and the controls' mouse handlers as the editors call them (no OpenGL: images are
// missing here and nothing is drawn).

#include "animation/AnimStack.h"
#include "animation/Animation.h"
#include "animeditors/ActionSetStackOpacity.h"
#include "animeditors/ActionToggleStackerFlag.h"
#include "animeditors/RenderStackFlagButton.h"
#include "animeditors/RenderStackSlide.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "app/actions/UserActionManager.h"
#include "app/text/LocalString.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/FileObject.h"
#include "objectmodel/UndoRedoManager.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "scene/Scene.h"
#include "tests/support/ActionTestSupport.h"
#include "ui/core/ControlHost.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/core/RenderControlRoot.h"

#include <cmath>
#include <vector>

namespace {

using Entries = std::vector<unsigned>;
constexpr unsigned kOver = 0;
constexpr unsigned kElsewhere = 0xFFFFFFFFu;

CDataObject* s_animation = nullptr;
CDataObject* s_stack = nullptr;

// An animation of three layers in the current document, followed by the dialog manager as the
// current animation (its first layer current).
class StackerMixerControls : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    _savedHooks = DialogManagerHooks();
    _animation = Make<CAnimation>(QStringLiteral("Walk"));
    for (int i = 0; i < 3; ++i) {
      CAnimStack* layer = nullptr;
      int index = 0;
      CAnimStack::CreateMRSStack(layer, index, _animation);
    }
    // Rows in list order, whatever places the new layers took.
    for (size_t row = 0; row < 3; ++row) _layers[row] = _animation->GetStackList()[row];
    for (CAnimStack* layer : _layers) {
      layer->TimeArrayResize(3);
      layer->TimeArraySetKeyTime(1, 10);
      layer->TimeArraySetKeyTime(2, 20);
    }
    // The current document's scene: the dialog manager follows the editing context while one is open.
    Make<CScene>(QStringLiteral("Scene"));
    s_animation = _animation;
    s_stack = _layers[0];
    DialogManagerHooks().editingContext = [](CDataObject*, CDataObject*& character, CDataObject*& pose,
                                             CDataObject*& animation, CDataObject*& stack,
                                             CDataObject*& selection) {
      character = pose = selection = nullptr;
      animation = s_animation;
      stack = s_stack;
    };
    Follow();
  }

  void TearDown() override {
    delete _host;
    _host = nullptr;
    DialogManagerHooks() = _savedHooks;
    s_animation = s_stack = nullptr;
    CDialogManager::Release();
    ActionTest::TearDown();
  }

  // The dialog manager takes the hooks' current animation and layer.
  static void Follow() {
    CDialogManager::Get()->OnSelectionChanged();
    CDialogManager::Get()->OnAfterCommand();
  }

  void Select(std::initializer_list<int> rows) {
    _animation->ClearSelectedStackList();
    CAccessor<decltype(CAnimation::__SelectedStackList)> accessor(_animation,
                                                                  CAnimation::__SelectedStackList);
    for (int row : rows) accessor.Value().Insert(accessor.Value().GetCount(), _layers[row]);
    CloseSetUpStep();
  }

  CRenderControl* Root() {
    if (!_host) _host = new CControlHost;
    return _host->GetRoot();
  }

  bool CanUndo() const { return CUndoRedoManager::Get()->CanUndo(_document); }
  void Undo() { CUndoRedoManager::Get()->Undo(_document); }

  CDialogManagerHooks _savedHooks;
  CControlHost* _host = nullptr;
  CAnimation* _animation = nullptr;
  CAnimStack* _layers[3] = {nullptr, nullptr, nullptr};
};

TEST_F(StackerMixerControls, TimelineMenuFollowsThePlaceAndTheKeysFades) {
  CAnimStack* layer = _layers[0];
  layer->TimeArraySetFadeIn(1, 3);
  layer->TimeArraySetFadeOut(1, 2);
  CloseSetUpStep();
  struct Case {
    bool emptyPlace;
    int key;
    Entries expected;
  };
  const Case cases[] = {
      {false, 0, {1484, 1488, 1477, 1478, 0}},
      {false, 1, {1484, 1488, 1482, 1483, 0}},
      {true, 1, {1479, 0}},
      // A key index the layer does not have offers both fades to create.
      {false, 7, {1484, 1488, 1477, 1478, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.emptyPlace << " key " << c.key);
    Entries entries = {7, 8, 9};  // the time bar's list is emptied first
    CContextMenuCallbackBase* callback = nullptr;
    layer->SetupTimelineRMBContextMenu(c.emptyPlace, c.key, entries, callback, nullptr);
    EXPECT_EQ(entries, c.expected);
    EXPECT_EQ(callback, nullptr);
  }
}

TEST_F(StackerMixerControls, MixerMenuOffersOverrideWhenTheFirstSelectedLayerIsAdditive) {
  auto* list = new CStackerListCtrl(Root());
  ASSERT_EQ(list->GetCount(), 3u);
  _layers[1]->ModifyFlags(CAnimStack::FlagAdditive, 0);
  CloseSetUpStep();
  EXPECT_FALSE(list->IsAdditive(0));
  EXPECT_TRUE(list->IsAdditive(1));
  EXPECT_FALSE(list->IsAdditive(3));
  struct Case {
    std::initializer_list<int> selected;
    unsigned third;
  };
  const Case cases[] = {
      {{}, 354},
      {{1}, 355},
      // The first selected row in list order counts, not the first selected.
      {{2, 1}, 355},
      {{0, 1}, 354},
  };
  for (const Case& c : cases) {
    Select(c.selected);
    SCOPED_TRACE(testing::Message() << "third " << c.third);
    Entries entries;
    _layers[0]->SetupMixerRMBContextMenu(entries, list);
    EXPECT_EQ(entries, (Entries{1047, 1057, c.third, 0xFFFFFFFFu, 1076, 0}));
  }
  // Without a list nothing is selected.
  Entries entries;
  _layers[0]->SetupMixerRMBContextMenu(entries, nullptr);
  EXPECT_EQ(entries[2], 354u);
}

TEST_F(StackerMixerControls, ListRowsAreTheCurrentAnimationsLayers) {
  auto* list = new CStackerListCtrl(Root());
  Select({2});
  QString name;
  list->GetString(0, name);
  EXPECT_EQ(name, _layers[0]->GetName().GetName());
  EXPECT_FALSE(list->IsSelected(0));
  EXPECT_TRUE(list->IsSelected(2));
  EXPECT_FALSE(list->IsSelected(3));
  s_animation = nullptr;
  Follow();
  EXPECT_EQ(list->GetCount(), 0u);
  EXPECT_FALSE(list->IsSelected(2));
}

TEST_F(StackerMixerControls, MixerRowControlsArePlacedInTheRow) {
  auto* list = new CStackerListCtrl(Root());
  const QRectangle row(0, 0, 299, 199);
  const int size = 20;
  const int y = 40;
  const int offset = CRenderEngine::StackerSlidesAndHammersWidthOffset;
  CRenderControl* slider = nullptr;
  CRenderControl* show = nullptr;
  CRenderControl* hammer = nullptr;
  _layers[1]->MixerCreateStackControls(y, list, slider, show, hammer, row, size);
  ASSERT_NE(dynamic_cast<CRenderStackSlide*>(slider), nullptr);
  auto* showButton = dynamic_cast<CRenderStackFlagButton*>(show);
  auto* hammerButton = dynamic_cast<CRenderStackFlagButton*>(hammer);
  ASSERT_NE(showButton, nullptr);
  ASSERT_NE(hammerButton, nullptr);
  for (CRenderControl* control : {slider, show, hammer}) EXPECT_EQ(control->GetParent(), list);
  EXPECT_EQ(showButton->GetName(), CLocalString(356));
  EXPECT_EQ(showButton->GetFlag(), uint32_t(CAnimStack::FlagVisible));
  EXPECT_EQ(hammerButton->GetName(), CLocalString(353));
  EXPECT_EQ(hammerButton->GetFlag(), uint32_t(CAnimStack::FlagControllerEditing));
  EXPECT_EQ(showButton->GetStack(), _layers[1]);

  EXPECT_EQ(slider->GetLocalRect().right, row.right - offset);
  EXPECT_EQ(slider->GetLocalRect().top, y);
  EXPECT_EQ(show->GetLocalRect(), QRectangle(offset, y, offset + size - 2, y + size - 2));
  EXPECT_EQ(hammer->GetLocalRect(), QRectangle(size + offset, y, size + offset + size - 2, y + size - 2));

  // Without a list to own them, no controls are made.
  _layers[1]->MixerCreateStackControls(y, nullptr, slider, show, hammer, row, size);
  EXPECT_EQ(slider, nullptr);
  EXPECT_EQ(show, nullptr);
  EXPECT_EQ(hammer, nullptr);
}

TEST_F(StackerMixerControls, FlagButtonTogglesItsBitAsOneUndoableCommand) {
  CAnimStack* layer = _layers[0];
  auto* button =
      new CRenderStackFlagButton(Root(), CLocalString(356), layer, QString(), CAnimStack::FlagVisible);
  ASSERT_TRUE(layer->IsVisible());
  EXPECT_TRUE(button->IsPushed());
  auto click = [&](unsigned releasePart) {
    button->LButtonDown(0, QPoint(2, 2), kOver);
    button->LButtonUp(0, QPoint(2, 2), releasePart);
    CUserActionManager::Get()->AfterMessage();
  };
  click(kOver);
  EXPECT_FALSE(layer->IsVisible());
  EXPECT_FALSE(button->IsPushed());
  // The other bits are left alone.
  EXPECT_EQ(layer->GetFlags() & CAnimStack::FlagControllerEditing, 0u);
  // A press released elsewhere, or a capture lost while pressed, toggles nothing.
  click(kElsewhere);
  button->LButtonDown(0, QPoint(2, 2), kOver);
  button->OnLoseCapture();
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FALSE(layer->IsVisible());

  ASSERT_TRUE(CanUndo());
  Undo();
  EXPECT_TRUE(layer->IsVisible());
  EXPECT_TRUE(button->IsPushed());
  EXPECT_FALSE(CanUndo());
}

TEST_F(StackerMixerControls, FlagButtonStateFollowsItsLayer) {
  CAnimStack* layer = _layers[1];
  auto* button = new CRenderStackFlagButton(Root(), CLocalString(353), layer, QString(),
                                            CAnimStack::FlagControllerEditing);
  Select({});
  EXPECT_FALSE(button->IsPushed());
  EXPECT_FALSE(button->IsSelected());
  EXPECT_FALSE(button->IsLastSelected());
  // Neither selected nor pushed: the flag-button colour, lighter while hovered.
  RGBAi colour{};
  ASSERT_TRUE(button->GetDrawColor(colour));
  EXPECT_EQ(colour.r, CInterfaceDrawEngine::colorFlagButton.r);
  button->MouseMove(0, QPoint(1, 1), kOver);
  ASSERT_TRUE(button->GetDrawColor(colour));
  EXPECT_EQ(colour.r, CInterfaceDrawEngine::colorFlagButton.r + 40);

  Select({1});
  EXPECT_TRUE(button->IsSelected());
  EXPECT_FALSE(button->GetDrawColor(colour));
  _animation->SetCurrentStack(layer);
  CloseSetUpStep();
  EXPECT_TRUE(button->IsLastSelected());

  // A deleted layer leaves a released switch whose click does nothing.
  layer->Destroy();
  CloseSetUpStep();
  EXPECT_EQ(button->GetStack(), nullptr);
  EXPECT_FALSE(button->IsPushed());
  EXPECT_FALSE(button->IsSelected());
  button->LButtonDown(0, QPoint(2, 2), kOver);
  button->LButtonUp(0, QPoint(2, 2), kOver);
  CUserActionManager::Get()->AfterMessage();
}

TEST_F(StackerMixerControls, ToggleCommandRepairsTheLoopKeyWhenLoopingStarts) {
  struct Case {
    std::vector<int32_t> times;
    int32_t closing;
  };
  const Case cases[] = {
      {{0, 10, 20}, 20},  // after the last key: unchanged
      {{0, 10, 10}, 20},  // the previous gap repeated
      {{0, 10, 4}, 20},
      {{5, 5}, 15},  // one key: 10 frames on
  };
  CAnimStack* layer = _layers[2];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "closing " << c.closing);
    layer->ModifyFlags(0, CAnimStack::FlagLoop);
    layer->TimeArrayResize(static_cast<uint32_t>(c.times.size()));
    for (uint32_t i = 0; i < c.times.size(); ++i) layer->TimeArraySetKeyTime(i, c.times[i]);
    CloseSetUpStep();
    CActionToggleStackerFlag::ToggleStackerFlagOnThisStack(layer,
                                                           CAnimStack::FlagLoop | CAnimStack::FlagVisible);
    // A mask with a set bit clears all of its bits: the visible bit was set.
    EXPECT_FALSE(layer->IsLooping());
    EXPECT_FALSE(layer->IsVisible());
    CActionToggleStackerFlag::ToggleStackerFlagOnThisStack(layer,
                                                           CAnimStack::FlagLoop | CAnimStack::FlagVisible);
    EXPECT_TRUE(layer->IsLooping());
    EXPECT_TRUE(layer->IsVisible());
    EXPECT_EQ(layer->Time(layer->GetTimeArraySize() - 1), c.closing);
    CloseSetUpStep();
  }
  // Switching looping off moves nothing; a null layer is ignored.
  CActionToggleStackerFlag::ToggleStackerFlagOnThisStack(layer, CAnimStack::FlagLoop);
  EXPECT_EQ(layer->Time(1), 15);
  CActionToggleStackerFlag::ToggleStackerFlagOnThisStack(nullptr, CAnimStack::FlagLoop);
}

TEST(StackSlideValue, DragStepsInHundredthsAndStopsAtTheEnds) {
  struct Case {
    float start;
    int dx;
    float expected;
  };
  const Case cases[] = {
      {0.5f, 25, 0.75f},  // a quarter of the free rail
      {0.5f, -50, 0.f},   // exactly to the left end
      {0.5f, 500, 1.f},   // past the right end
      {0.5f, -500, 0.f},  // past the left end
      {0.3349f, 0, 0.33f}, {0.3351f, 0, 0.34f}, {0.f, 1, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.dx);
    EXPECT_NEAR(CRenderSlide<float>::DragValue(c.start, c.dx, 100, 0.f, 1.f), c.expected, 1e-6f);
  }
  // Past the ends the value is exactly the end, not a hundredth beside it.
  EXPECT_EQ(CRenderSlide<float>::DragValue(0.5f, 1000, 100, 0.f, 1.f), 1.f);
  EXPECT_EQ(CRenderSlide<float>::DragValue(0.5f, -1000, 100, 0.f, 1.f), 0.f);
  // A rail without free width does not divide by zero.
  EXPECT_TRUE(std::isfinite(CRenderSlide<float>::DragValue(0.5f, 3, 0, 0.f, 1.f)));
}

TEST_F(StackerMixerControls, SlideDragFromTheThumbIsOneUndoStep) {
  CAnimStack* layer = _layers[0];
  SetMemberValue(layer, CAnimStack::__Opacity, 0.5f);
  CloseSetUpStep();
  auto* slide = new CRenderStackSlide(Root(), layer);
  slide->SetLocalRect(QRectangle(0, 0, slide->GetThumbWidth() + 99, 15));
  ASSERT_EQ(slide->GetFreeWidth(), 100);
  // The thumb sits at the value's place along the free rail and shows the value.
  EXPECT_EQ(slide->GetThumbRect().left, 50);
  EXPECT_EQ(slide->GetThumbRect().Width(), slide->GetThumbWidth());
  EXPECT_EQ(slide->FormatFloatText(0.75f), QStringLiteral("0.75"));
  // A press on the rail beside the thumb does nothing.
  slide->LButtonDown(0, QPoint(5, 5), CRenderStackSlide::RailPart);
  EXPECT_FALSE(slide->IsDragging());
  slide->MouseMove(0, QPoint(90, 5), CRenderStackSlide::RailPart);
  EXPECT_NEAR(layer->GetOpacity(), 0.5f, 1e-6f);

  slide->LButtonDown(0, QPoint(60, 5), CRenderStackSlide::ThumbPart);
  EXPECT_TRUE(slide->IsDragging());
  for (int x : {70, 110, 85}) slide->MouseMove(0, QPoint(x, 5), kElsewhere);
  EXPECT_NEAR(layer->GetOpacity(), 0.75f, 1e-6f);
  EXPECT_EQ(slide->GetThumbRect().left, 75);
  slide->LButtonUp(0, QPoint(85, 5), kElsewhere);
  CUserActionManager::Get()->AfterMessage();
  EXPECT_FALSE(slide->IsDragging());
  EXPECT_NEAR(layer->GetOpacity(), 0.75f, 1e-6f);
  // Moves after the release change nothing.
  slide->MouseMove(0, QPoint(90, 5), kOver);
  EXPECT_NEAR(layer->GetOpacity(), 0.75f, 1e-6f);

  ASSERT_TRUE(CanUndo());
  Undo();
  EXPECT_NEAR(layer->GetOpacity(), 0.5f, 1e-6f);
  EXPECT_FALSE(CanUndo());
}

TEST_F(StackerMixerControls, StackerButtonsTakeTheCurrentLayersLook) {
  auto* dialog = new CStackerDialog(Root());
  CRenderButtonStampBox* create = dialog->GetCreateButton();
  CRenderButtonStampBox* remove = dialog->GetDeleteButton();
  ASSERT_NE(create, nullptr);
  ASSERT_NE(remove, nullptr);
  // Another look first (as an audio layer would leave it), then the keyed layer's.
  InterfaceTexture other;
  for (CRenderButtonStampBox* button : {create, remove}) {
    button->UpdateImageFile(&other);
    button->UpdateToolTipText(QStringLiteral("Add Audio Clip"));
  }
  _layers[0]->StackerDialogUpdateButtons(dialog, create, remove);
  auto image = [](CRenderButtonStampBox* button) {
    InterfaceTexture* texture = nullptr;
    button->GetMainTexture(texture);
    return texture;
  };
  EXPECT_EQ(image(create), dialog->GetDefaultButtonImage());
  EXPECT_EQ(image(remove), dialog->GetDefaultButtonImage());
  EXPECT_EQ(create->GetToolTipText(0), QString(CLocalString(679)));
  EXPECT_EQ(remove->GetToolTipText(0), QString(CLocalString(682)));

  // The window's own update asks the dialog manager's current layer, and without one sets the
  // same defaults.
  for (CDataObject* current : {static_cast<CDataObject*>(_layers[1]), static_cast<CDataObject*>(nullptr)}) {
    s_stack = current;
    Follow();
    create->UpdateImageFile(&other);
    create->UpdateToolTipText(QString());
    dialog->UpdateButtons();
    EXPECT_EQ(image(create), dialog->GetDefaultButtonImage());
    EXPECT_EQ(create->GetToolTipText(0), QString(CLocalString(679)));
  }
}

}  // namespace
