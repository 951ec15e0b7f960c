/*
 * Gates a stamp button's painting and picking on one shared test of the host's HUD state, so it
 * cannot be picked while it is not drawn. A drop runs the stamp's own handling first and turns to
 * the host only when no action info is set.
 */
#include "ui/buttons/RenderButtonToggleHUDBack.h"

#include "app/actions/UserActionManager.h"
#include "render/InterfaceDrawEngine.h"
#include "ui/core/HostServices.h"

const char* const CRenderButtonToggleHUDBack::ToggleCommand = "ToggleHUD";

CRenderButtonToggleHUDBack::CRenderButtonToggleHUDBack(CRenderControl* parent, const CLocalString& name,
                                                       const QString& image)
    : CRenderButtonStamp(parent, name, image, QString()) {
  SetHideWhenHidingHUD(false, false);
  // The toggle command belongs to the views; it is found by name once it is registered.
  const CAtom command(QString::fromLatin1(ToggleCommand));
  SetActionInfo(CUserActionManager::GetActionInfoBase(&command));
  OnMainWindowResize(CHostServices::GetClientRect());
  ModifyStyle(StyleNotClipped, 0);
}

bool CRenderButtonToggleHUDBack::GetDrawColor(RGBAi& colour) {
  colour = IsHover() ? CInterfaceDrawEngine::colorHighlight : CInterfaceDrawEngine::colorBlack;
  return true;
}

void CRenderButtonToggleHUDBack::OnMainWindowResize(QRectangle const& client) {
  const QRectangle draw = GetDrawRect();
  // The +1 of both inclusive heights cancels out: a client of 0..599 and a button of 0..31 give y
  // = 568, so the button ends on row 599.
  MoveWindow(0, client.bottom - client.top - (draw.bottom - draw.top));
}

bool CRenderButtonToggleHUDBack::HUDShown() const {
  // Without a host the HUD counts as shown, so the button is neither drawn nor picked.
  return !GetHost() || GetHost()->GetShowHUD();
}

void CRenderButtonToggleHUDBack::Paint() {
  if (!HUDShown()) CRenderButtonStamp::Paint();
}

void CRenderButtonToggleHUDBack::PaintPick(unsigned& pickId) {
  if (!HUDShown()) CRenderButtonStamp::PaintPick(pickId);
}

void CRenderButtonToggleHUDBack::OnDrop(bool over) {
  CRenderButtonStamp::OnDrop(over);
  if (!over || GetActionInfo() || !GetHost()) return;
  GetHost()->SetShowHUD(true);
  if (CRenderControl* root = GetRoot()) root->InvalidateHierarchy();
}
