// A keyed layer in the Stacker's key list and buttons, in the Mixer's rows, and in the editors'
// context menus.

#include "animation/AnimStack.h"

#include "animeditors/StackMenus.h"
#include "render/Rectangle.h"

void CAnimStack::StackerDrawKey(CRenderKeyList*, int, const QRectangle&, RGBAi&, RGBAi&, unsigned, bool) {}

void CAnimStack::StackerDialogUpdateButtons(CStackerDialog*, CRenderButtonStampBox*, CRenderButtonStampBox*) {
}

void CAnimStack::MixerCreateStackControls(int, CStackerListCtrl* list, CRenderControl*& slider,
                                          CRenderControl*& show, CRenderControl*& hammer, const QRectangle&,
                                          int) {
  MixerCreateStackSpecialControls(list, slider);
  MixerCreateShow(list, show);
  MixerCreateHammer(list, hammer);
}

void CAnimStack::MixerCreateStackSpecialControls(CStackerListCtrl*, CRenderControl*& control) {
  control = nullptr;
}

void CAnimStack::MixerCreateShow(CStackerListCtrl*, CRenderControl*& control) {
  control = nullptr;
}

void CAnimStack::MixerCreateHammer(CStackerListCtrl*, CRenderControl*& control) {
  control = nullptr;
}

void CAnimStack::SetupTimelineRMBContextMenu(bool, int, std::vector<unsigned>& entries,
                                             CContextMenuCallbackBase*&, CTimelineDialog*) {
  entries.clear();
}

void CAnimStack::SetupMixerRMBContextMenu(std::vector<unsigned>&, CStackerListCtrl*) {}
