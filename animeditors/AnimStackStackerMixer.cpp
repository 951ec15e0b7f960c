// A keyed layer in the Stacker's key list and buttons, in the Mixer's rows, and in the editors'
// context menus.

#include "animation/AnimStack.h"

#include "animeditors/RenderKeyList.h"
#include "animeditors/RenderStackFlagButton.h"
#include "animeditors/RenderStackSlide.h"
#include "animeditors/StackDrawing.h"
#include "animeditors/StackMenus.h"
#include "animeditors/StackerDialog.h"
#include "animeditors/StackerListCtrl.h"
#include "animeditors/internal/SwitchKeyTint.h"
#include "app/text/LocalString.h"
#include "render/InterfaceDrawEngine.h"
#include "render/Rectangle.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlPaint.h"
#include "ui/buttons/RenderButtonStampBox.h"

#include <vector>

namespace {

constexpr unsigned kLoopText = 1475;          // "Loop"
constexpr unsigned kCreateKeyText = 679;      // "Create Key: ..."
constexpr unsigned kDeleteKeyText = 682;      // "Delete Key: ..."
constexpr unsigned kHideShowLayerText = 356;  // "Hide/Show Layer"
constexpr unsigned kEditLockLayerText = 353;  // "Edit/Lock layer joints/controllers"

}  // namespace

// The colours go in as the caller's choice and come back as the ones used. They are replaced
// before the engine check, so the caller gets them even if nothing is drawn.
void CAnimStack::StackerDrawKey(CRenderKeyList* list, int key, const QRectangle& rect, RGBAi& keyColor,
                                RGBAi& textColor, unsigned keyMark, bool selected) {
  // The negative test has to come first: cast to unsigned, -1 would be a huge index.
  if (key < 0 || static_cast<uint32_t>(key) >= GetTimeArraySize()) return;
  // The last entry of the time array is treated as the loop entry: with 5 entries, key 4 is the
  // loop and keys 0 to 3 are ordinary ones.
  const bool loopEntry = static_cast<uint32_t>(key) + 1 == GetTimeArraySize();
  // Colours, signs and label kind are decided together here, and the drawing below follows the
  // result. Change the look there rather than in the branches.
  const StackDrawing::StackerKeyLook look =
      StackDrawing::ChooseStackerKeyLook(keyColor, selected, loopEntry, keyMark);
  keyColor = look.colors.key;
  textColor = look.colors.text;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->DrawRect(rect, keyColor);

  // The signs are drawn before the label, so the label stays readable on top of them.
  if (list && look.extremeSign) {
    const InterfaceTexture* sign = list->GetKeySign();
    if (sign)
      controlpaint::DrawTextureTinted(sign, controlpaint::CenteredIn(rect, sign->width, sign->height),
                                      textColor);
  }
  if (list && look.breakdownSign) {
    const InterfaceTexture* sign = list->GetBreakdownSign();
    if (sign)
      controlpaint::DrawTextureTinted(sign, controlpaint::CenteredIn(rect, sign->width, sign->height),
                                      textColor);
  }

  CRenderingFont* font = CRenderKeyList::GetKeyFont();
  if (font) {
    // Labels count from 1, so key 0 reads "1".
    const QString label = look.loopLabel ? QString(CLocalString(kLoopText)) : QString::number(key + 1);
    QRectangle box;
    font->ComputeTextBox(label, box);
    // The label is centred by its measured width, but its top is a fixed offset, which keeps the
    // labels of all keys on the same height.
    font->PaintText(label, rect.left + (rect.Width() - box.Width()) / 2,
                    rect.top + CRenderEngine::StackerKeyTopOffset, textColor);
  }

  const int32_t time = Time(static_cast<uint32_t>(key));
  const InterfaceTexture* sign = list ? list->GetSpaceSwitchSign() : nullptr;
  // Switch keys are recognised by their time, not by their index, and the sign comes in addition
  // to the label. On the time bar, by contrast, TimelinePaintKey shows the sign instead of the
  // number.
  if (!sign || !IsASwitchKey(time, nullptr)) return;
  const RGBAi tint = animeditors::SwitchSignTint(*this, time, textColor);
  // At the right end of the key, clear of a centred label, vertically centred.
  const int left = rect.right - sign->width;
  // With rect.right at 99 and a sign 16 wide, the left edge above is 83, so the sign covers 83 to
  // 98 and column 99 stays free.
  const int top = rect.top + (rect.Height() - sign->height) / 2;
  controlpaint::DrawTextureTinted(sign, QRectangle(left, top, left + sign->width - 1, top + sign->height - 1),
                                  tint);
  engine->SetColor(CRenderEngine::_colorReset);
}

void CAnimStack::StackerDialogUpdateButtons(CStackerDialog* dialog, CRenderButtonStampBox* createButton,
                                            CRenderButtonStampBox* deleteButton) {
  // Without a dialog the buttons are given a null picture, but their tooltips are still set.
  InterfaceTexture* frame = dialog ? dialog->GetDefaultButtonImage() : nullptr;
  if (createButton) {
    createButton->UpdateImageFile(frame);
    createButton->UpdateToolTipText(CLocalString(kCreateKeyText));
  }
  if (deleteButton) {
    deleteButton->UpdateImageFile(frame);
    deleteButton->UpdateToolTipText(CLocalString(kDeleteKeyText));
  }
}

void CAnimStack::MixerCreateStackControls(int y, CStackerListCtrl* list, CRenderControl*& slider,
                                          CRenderControl*& show, CRenderControl*& hammer,
                                          const QRectangle& row, int buttonSize) {
  // The three controls are made before the layout, because the layout needs the slider's own size.
  // The creators are the points where a kind of layer varies its row, and each must set its
  // pointer, to null if it has no such control.
  MixerCreateStackSpecialControls(list, slider);
  MixerCreateShow(list, show);
  MixerCreateHammer(list, hammer);
  const QRectangle sliderRect = slider ? slider->GetLocalRect() : QRectangle(0, 0, -1, -1);
  const StackDrawing::MixerRowPlaces places =
      StackDrawing::LayOutMixerRow(y, row, buttonSize, CRenderEngine::StackerSlidesAndHammersWidthOffset,
                                   sliderRect.Width(), sliderRect.Height());
  // The slider is moved but keeps its size, while the two buttons below also take the size the
  // layout gives them.
  if (slider) slider->MoveWindow(places.slider.left, places.slider.top);
  for (auto [control, place] : {std::pair{show, places.show}, std::pair{hammer, places.hammer}}) {
    // A row may lack a button, as a sound layer does with its hammer; the other one is placed
    // regardless.
    if (!control) continue;
    control->MoveWindow(place.left, place.top);
    control->ResizeWindow(place.Width(), place.Height());
  }
}

// Without a list to own them the row controls are not made.
void CAnimStack::MixerCreateStackSpecialControls(CStackerListCtrl* list, CRenderControl*& control) {
  control = list ? new CRenderStackSlide(list, this) : nullptr;
}

void CAnimStack::MixerCreateShow(CStackerListCtrl* list, CRenderControl*& control) {
  control = list ? new CRenderStackFlagButton(list, CLocalString(kHideShowLayerText), this,
                                              QStringLiteral("Eye.png"), FlagVisible)
                 : nullptr;
}

void CAnimStack::MixerCreateHammer(CStackerListCtrl* list, CRenderControl*& control) {
  // Same kind of button as the one for showing the layer, but working on FlagControllerEditing, so
  // the two states are independent.
  control = list ? new CRenderStackFlagButton(list, CLocalString(kEditLockLayerText), this,
                                              QStringLiteral("Mix_Hammer.png"), FlagControllerEditing)
                 : nullptr;
}

void CAnimStack::SetupTimelineRMBContextMenu(bool onEmptyPlace, int key, std::vector<unsigned>& entries,
                                             CContextMenuCallbackBase*&, CTimelineDialog*) {
  // A key index outside the time array offers the key entries with both fades to create.
  const bool known = key >= 0 && static_cast<uint32_t>(key) < GetTimeArraySize();
  // The known test guards the array access: for an index out of range the right-hand side is not
  // evaluated and the fade counts as absent.
  const bool fadeIn = known && GetTimeArray()[static_cast<uint32_t>(key)].FadeIn != 0;
  const bool fadeOut = known && GetTimeArray()[static_cast<uint32_t>(key)].FadeOut != 0;
  StackMenus::SetupTimelineMenu(onEmptyPlace, fadeIn, fadeOut, entries);
}

void CAnimStack::SetupMixerRMBContextMenu(std::vector<unsigned>& entries, CStackerListCtrl* list) {
  // The first selected row decides for the whole menu: with rows 2 and 5 selected, only row 2 is
  // asked. Without a list or a selection the menu is the one for a layer that is not additive.
  bool additive = false;
  const unsigned count = list ? list->GetCount() : 0;
  for (unsigned row = 0; row < count; ++row) {
    if (!list->IsSelected(row)) continue;
    additive = list->IsAdditive(row);
    break;
  }
  StackMenus::SetupMixerMenu(additive, entries);
}
