/*
 * Draws and hit-tests picture-shaped controls, and turns mouse input on the quadrants into a bit
 * mask stored in the preferences. The mask is the shared state: handlers write it through Select,
 * and OnRefValueChanged brings it back as the flag that Paint reads, so a quadrant does not set
 * its own look while handling the mouse. A press goes through OnClicked, a left drag extends the
 * mask in OnMouseMove, and OnDrop ends the drag. The helpers in spinnerpaint load, place, draw and
 * pick the pictures for both kinds of control.
 */
#include "transformui/SpinnerControls.h"

#include "app/actions/ParamList.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/SpinnerPreferences.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostInput.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace spinnerpaint {

void DrawImage(const InterfaceTexture* texture, const QRectangle& rect) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) return;
  // The pictures are drawn in their own colours: the colour left by earlier drawing must not tint them.
  engine->SetColor(CRenderEngine::_colorReset);
  engine->SetTexture(0, texture->textureId);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  // Unbinds the picture so that later drawing on unit 0 does not sample it.
  engine->SetTexture(0, 0);
}

void PickImage(const InterfaceTexture* texture, const QRectangle& rect, unsigned& pickId) {
  // Without its picture the control picks nowhere.
  if (!texture || !CRenderEngine::GetOrNot()) {
    // The id still advances, which keeps the count of pick parts the same with or without a
    // picture.
    ++pickId;
    return;
  }
  controlpaint::PaintPickTexture(texture, rect, pickId);
}

// The first load only supplies the size; the picture is then requested again at half of it.
// Integer division drops an odd pixel: 301 by 200 becomes 150 by 100. Null for an empty name or a
// failed load.
InterfaceTexture* LoadPadImage(const QString& name) {
  if (name.isEmpty()) return nullptr;
  const InterfaceTexture* full = controlpaint::LoadImage(name, CRenderEngine::GetResourceScale(true));
  if (!full) return nullptr;
  return controlpaint::LoadImageResized(name, full->width / 2, full->height / 2);
}

// Does nothing on another thread, or before the application object exists; a caller there has to
// set its own dirty flag first, as OnRefValueChanged does.
void InvalidateFromAnyThread(CRenderControl* control) {
  const QCoreApplication* application = QCoreApplication::instance();
  if (application && QThread::currentThread() == application->thread()) control->Invalidate();
}

void PlaceOnPad(CRenderControl* control, const InterfaceTexture* texture) {
  control->MoveWindow(0, 0);
  controlpaint::SizeToImage(control, texture);
}

}  // namespace spinnerpaint

CRenderSpinnerButtonCorolla::CRenderSpinnerButtonCorolla(CRenderControl* parent, const CLocalString& name,
                                                         const QString& image)
    : CRenderButtonStampBox(parent, name, image, QString()), _image(image) {
  spinnerpaint::PlaceOnPad(this, spinnerpaint::LoadPadImage(image));
}

void CRenderSpinnerButtonCorolla::OnResize() {
  CRenderButtonStampBox::OnResize();
  // The picture fills the control: its place on the pad is part of it.
  const QRectangle rect = GetDrawRect();
  // When the resized load fails, the button keeps the image it already had.
  if (InterfaceTexture* texture = controlpaint::LoadImageResized(_image, rect.Width(), rect.Height()))
    UpdateImageFile(texture);
}

void CRenderSpinnerButtonCorolla::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  if (!main) {
    controlpaint::DrawMissingImage(GetDrawRect());
    return;
  }
  const Look look = ComputeLook();
  // A pushed button lights up in the highlight colour; the background behind it is the pad's.
  const RGBAi colour = look.pushedBackground ? CInterfaceDrawEngine::colorHighlight : look.icon;
  DrawIcon(main, GetDrawRect(), colour, look.shadow);
}

void CRenderSpinnerButtonCorolla::PaintPick(unsigned& pickId) {
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  if (!main) {
    // The placeholder drawn by Paint fills the whole rectangle, so the whole rectangle picks too.
    controlpaint::PaintPickRect(GetDrawRect(), pickId);
    return;
  }
  spinnerpaint::PickImage(main, GetDrawRect(), pickId);
}

unsigned CRenderSpinnerBlendshapesQuadrant::_lastMouseOver = 0;

CRenderSpinnerBlendshapesQuadrant::CRenderSpinnerBlendshapesQuadrant(CRenderControl* parent, int number,
                                                                     unsigned bit)
    : CRenderButton(parent, CLocalString(QuadrantText)), _bit(bit) {
  const QString stem = QStringLiteral("Spin_%1_BlendshapesZone").arg(number);
  _main = spinnerpaint::LoadPadImage(stem + QStringLiteral(".png"));
  _active = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Act.png"));
  _focus = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Focus.png"));
  _detect = spinnerpaint::LoadPadImage(stem + QStringLiteral("_Detect.png"));
  spinnerpaint::PlaceOnPad(this, _main);
  // Notifications only report later changes, so the starting state is read here. Without
  // preferences the quadrant stays unselected.
  _preferences = CSpinnerPreferences::Find();
  if (const CSpinnerPreferences* preferences = _preferences.Get())
    _selected = (preferences->GetBlendShapesQuadrantSelection() & _bit) != 0;
}

void CRenderSpinnerBlendshapesQuadrant::Paint() {
  if (IsDisabled()) return;
  const QRectangle rect = GetDrawRect();
  if (!_main) {
    controlpaint::DrawMissingImage(rect);
    return;
  }
  // Selection wins over hover. A missing state picture falls through to the next choice, ending at
  // the main one, which was checked above.
  const InterfaceTexture* texture = _selected && _active                       ? _active
                                    : (IsHover() || IsCursorHover()) && _focus ? _focus
                                                                               : _main;
  spinnerpaint::DrawImage(texture, rect);
}

void CRenderSpinnerBlendshapesQuadrant::PaintPick(unsigned& pickId) {
  spinnerpaint::PickImage(_detect ? _detect : _main, GetDrawRect(), pickId);
}

// Leaves _selected alone; it follows when the preference reports its change.
void CRenderSpinnerBlendshapesQuadrant::Select(uint32_t selection) {
  if (CSpinnerPreferences* preferences = _preferences.Get())
    SetMemberValue(preferences, CSpinnerPreferences::__BlendShapesQuadrantSelection, selection);
}

void CRenderSpinnerBlendshapesQuadrant::RunSelectAssociated() {
  if (CUserActionManager* actions = CUserActionManager::GetOrNot())
    actions->ExecuteAction(CAtom("SelectAssociatedBlendshapeController"), CParamList(), nullptr);
}

void CRenderSpinnerBlendshapesQuadrant::OnLButtonDown(unsigned flags, QPoint point, unsigned part) {
  // A second button pressed during a running press is ignored, so it cannot replace the stored
  // Control state.
  if (GetPressMask() != 0) return;
  // OnClicked receives no flags, so the Control state must be stored before the press is passed
  // on.
  _controlHeld = (flags & CHostInput::FlagControl) != 0;
  CRenderButton::OnLButtonDown(flags, point, part);
}

void CRenderSpinnerBlendshapesQuadrant::OnRButtonDown(unsigned flags, QPoint point, unsigned part) {
  if (GetPressMask() != 0) return;
  _controlHeld = (flags & CHostInput::FlagControl) != 0;
  OnSpecifiedButtonDown(flags, point, part, ClickRight);
  // Runs after the press has been handled, so the command finds the new selection. The left button
  // waits for its release instead, because a drag may still add quadrants.
  RunSelectAssociated();
}

void CRenderSpinnerBlendshapesQuadrant::OnRButtonUp(unsigned flags, QPoint point, unsigned part) {
  OnSpecifiedButtonUp(flags, point, part, ClickRight);
}

void CRenderSpinnerBlendshapesQuadrant::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  // Read before the base class handles the release, which may change the mask. A release without a
  // left press on this quadrant does not run the command.
  const bool pressed = (GetPressMask() & (1u << ClickLeft)) != 0;
  CRenderButton::OnLButtonUp(flags, point, part);
  if (pressed) RunSelectAssociated();
}

// With selection 5 and bit 2, a plain left press goes 5, 0, 2, while Control gives 5 | 2 = 7. The
// selection is read again after the clearing, so the order matters. The right button ends at 15
// with or without Control.
bool CRenderSpinnerBlendshapesQuadrant::OnClicked(QPoint point) {
  CRenderButton::OnClicked(point);
  const CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences) return false;
  if (!_controlHeld) Select(0);
  _lastMouseOver = _bit;
  if (GetPressMask() & (1u << ClickRight))
    Select(15);
  else
    Select(preferences->GetBlendShapesQuadrantSelection() | _bit);
  return true;
}

// The pressed quadrant handles the drag for the whole group: it picks the control under the
// pointer and adds that one's bit. Dragging only adds: from 1, crossing bits 2 and 8 gives 3, then
// 11.
void CRenderSpinnerBlendshapesQuadrant::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CControlHost* host = GetHost();
  if (_lastMouseOver != 0 && (GetPressMask() & (1u << ClickLeft)) && host) {
    unsigned picked = 0;
    CRenderControl* under = host->InterfacePick(point, picked);
    auto found = std::find(_group.begin(), _group.end(), under);
    if (found != _group.end()) {
      const unsigned bit = (*found)->GetBit();
      // Writes the preference only on entering another quadrant, not on each move within the same
      // one.
      if (bit != _lastMouseOver) {
        if (const CSpinnerPreferences* preferences = _preferences.Get())
          Select(preferences->GetBlendShapesQuadrantSelection() | bit);
        _lastMouseOver = bit;
      }
    } else {
      // A bit no quadrant has: coming back into a quadrant adds it again.
      _lastMouseOver = 1u << _group.size();
    }
  }
  CRenderButton::OnMouseMove(flags, point, part);
}

void CRenderSpinnerBlendshapesQuadrant::OnDrop(bool over) {
  // The static is shared by the quadrants, so it must return to 0 here for OnMouseMove to see that
  // no drag runs.
  _lastMouseOver = 0;
  CRenderButton::OnDrop(over);
}

void CRenderSpinnerBlendshapesQuadrant::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target != _preferences.Get() || name != CSpinnerPreferences::__BlendShapesQuadrantSelection) return;
  _selected = (_preferences.Get()->GetBlendShapesQuadrantSelection() & _bit) != 0;
  // Set before the call below, which does nothing when the change arrives on a command's thread.
  _dirty = true;
  spinnerpaint::InvalidateFromAnyThread(this);
}
