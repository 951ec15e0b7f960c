/*
 * Runs the Spinner's blendshape controls: a circular slider for a channel's attenuation, a cross
 * of four rails, and one draggable dot per shape of the selected channel. The last selected object
 * drives them all; each CheckRefresh reads it anew, binds the slider, and creates, places or
 * destroys dots. A drag opens a mouse action, runs the slider command on each move, and closes the
 * action on release or destruction. UpdateMode derives the Spinner's mode from the same selection,
 * and that mode decides whether the controls show when no dots are wanted. A last command turns
 * the pushed quadrants into a selection of face controllers.
 */
#include "views/SpinnerBlendshapeControls.h"

#include "animation/AnimStack.h"
#include "animation/ControllerIterator.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "app/preferences/Preferences.h"
#include "app/preferences/SpinnerPreferences.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"
#include "blendshapes/Blendshape.h"
#include "blendshapes/BlendshapeChannel.h"
#include "blendshapes/BlendshapeFaceController.h"
#include "blendshapes/BlendshapeInfoBlendshape.h"
#include "blendshapes/BlendshapeSimpleController.h"
#include "objectmodel/AccessorBase.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Character.h"
#include "scene/MirrorPreferences.h"
#include "scene/Scene.h"
#include "transformui/SpinnerButtonGroups.h"
#include "transformui/SpinnerDialog.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <vector>

CUserActionInfo<CActionSpinnerCircularSliderBlendshapeChannelAttenuation>
    CActionSpinnerCircularSliderBlendshapeChannelAttenuation::ActionInfo(
        "CActionSpinnerCircularSliderBlendshapeChannelAttenuation", 0);
CUserActionInfo<CActionSpinnerBlendshapeSlider> CActionSpinnerBlendshapeSlider::ActionInfo(
    "CActionSpinnerBlendshapeSlider", 0);
CUserActionInfo<CActionSelectAssociatedBlendshapeController>
    CActionSelectAssociatedBlendshapeController::ActionInfo("CActionSelectAssociatedBlendshapeController", 0);

namespace {

// The interface text font.
constexpr int kTextFontSlot = 3;
// The least distance from the centre a dot keeps on its side.
constexpr float kKeepSide = 0.00001f;

// Null without a dialog manager, without a scene, or when the current object is of another kind.
CScene* CurrentScene() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* scene = manager ? manager->GetCurrentScene() : nullptr;
  return scene && scene->IsKindOf(CScene::ClassReg()) ? static_cast<CScene*>(scene) : nullptr;
}

// The selection object is a child of what it marks, so the selected object is its parent.
CDataObject* LastSelected() {
  CScene* scene = CurrentScene();
  CSelection* last = scene ? CSelectionManager::Get(scene)->GetLastSelection() : nullptr;
  return last ? last->GetParent() : nullptr;
}

// The objects of a reference array, in order.
template <class T>
std::vector<T*> Items(const CReferenceArray<T>& array) {
  // Empty references are dropped, so an index in the result may differ from the index in the
  // array. Callers loop over this copy and need no null checks.
  std::vector<T*> items;
  items.reserve(array.GetCount());
  for (size_t i = 0; i < array.GetCount(); ++i)
    if (T* item = array[i]) items.push_back(item);
  return items;
}

// A placement can exist with an empty blendshape reference; such a placement gets no dot and does
// not colour a rail.
bool HasShape(const CBlendshapeInfoBlendshape* blendshape) {
  return blendshape && blendshape->GetBlendshape().Get() != nullptr;
}

// Draws `texture` over `rect` as a silhouette in `colour`.
void DrawTinted(const InterfaceTexture* texture, const QRectangle& rect, const RGBAi& colour) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine || !texture) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
  // The shader is optional: without it the texture is still drawn, through whatever program is
  // current.
  if (program) program->Activate();
  engine->SetTexture(0, texture->textureId);
  engine->SetColor(colour);
  engine->DrawRectUV(rect, 0.f, 1.f, 0.f, 1.f);
  // Texture slot and colour belong to the shared engine, so both are put back for whatever is
  // drawn next.
  engine->SetTexture(0, 0);
  if (program) program->Deactivate();
  engine->SetColor(CRenderEngine::_colorReset);
}

}  // namespace

// ---- The window's blendshape parts ----

void CSpinnerDialog::LoadBlendshapeControls() {
  _attenuationSlider = new CRenderSpinnerCircularSliderBlendshapeChannelAttenuation(this);
  _attenuationSlider->SetLocalRect(GetClientRect());
  auto* rails = new CRenderSpinnerBlendshapesSliders(this);
  // GetRailCentre and the dots' Place both halve this rectangle, so changing its size shifts the
  // rails and the dots together.
  rails->SetLocalRect(QRectangle(0, 0, GetLocalRect().Width() - 1, GetLocalRect().Height() - 1));
  _blendshapeSliders = rails;
}

// Follows the last selected object. A face controller or one of its placements brings up a
// blendshape mode; with anything else selected, a mode of group 1 gives way to the mode that
// WhoHadMRSFocus returns. Without preferences nothing is updated, the drawer button included.
void CSpinnerDialog::UpdateMode() {
  CSpinnerPreferences* preferences = _preferences.Get();
  if (!preferences) return;
  const int mode = preferences->GetMode();
  CDataObject* last = LastSelected();
  const CScene* scene = CurrentScene();
  int next = mode;
  if (dynamic_cast<CBlendshapeFaceController*>(last)) {
    // Only the modes up to ModeScaleCompensated are replaced, so a blendshape mode the user
    // already chose is kept.
    if (mode <= ModeScaleCompensated) next = ModeBlendshapeFace;
  } else if (const auto* blendshape = dynamic_cast<CBlendshapeInfoBlendshape*>(last);
             blendshape && scene && scene->GetInterfaceContextIndex() == 0 &&
             dynamic_cast<CBlendshapeFaceController*>(blendshape->GetBlendshapeController())) {
    // Unlike the face case, this applies whatever the current mode is, but only in interface
    // context 0 and under a face controller.
    next = ModeBlendshapeSetup;
  } else if (GetModeGroup(mode) == 1) {
    next = preferences->WhoHadMRSFocus();
  }
  // Written only on a real change, so a refresh that alters nothing does not touch the
  // preferences.
  if (next != mode) SetMemberValue(preferences, CSpinnerPreferences::__Mode, static_cast<int32_t>(next));
  // The drawer's availability depends on the selection too, so it is checked again even when the
  // mode stays the same.
  CRenderSpinnerButtonCorolla* drawer = GetButton(ButtonFaceDrawer);
  if (auto* behavior = drawer ? dynamic_cast<CSpinnerSwitchBehavior*>(drawer->GetBehavior()) : nullptr)
    behavior->ApplyAvailability();
}

// ---- Attenuation slider ----

CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::
    CRenderSpinnerCircularSliderBlendshapeChannelAttenuation(CRenderControl* parent)
    : CRenderSlideCircularData<float>(parent, CLocalString(AttenuationText),
                                      CBlendshapeChannel::__Attenuation,
                                      &CActionSpinnerCircularSliderBlendshapeChannelAttenuation::ActionInfo),
      _disabledColor(CInterfaceDrawEngine::colorDark) {}

// The slider edits the channel, not the selected placement. Any other object, or null, unbinds it.
void CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::AssociateObject(CDataObject* object) {
  const auto* blendshape = dynamic_cast<const CBlendshapeInfoBlendshape*>(object);
  CRenderSlideCircularData<float>::AssociateObject(blendshape ? blendshape->GetBlendshapeChannel() : nullptr);
}

void CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::GetRailColor(float t, RGBAi& colour) const {
  if (!_activable) {
    colour = _disabledColor;
    return;
  }
  if (_active && GetValue() > t) colour = _highlightColor;
}

QString CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::GetValueForPrinting() const {
  return _active ? CRenderSlideCircularData<float>::GetValueForPrinting() : QString();
}

void CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::OverrideGizmoColor(RGBAi& colour) {
  colour = RGBAi{255, 255, 255, 255};
}

// Sets two separate states: `_active` when the selected placement has a shape, so there is a value
// to show, and `_activable` when the controller holds at least one shape anywhere. Selecting the
// controller itself can therefore give an activable slider that is not active.
void CRenderSpinnerCircularSliderBlendshapeChannelAttenuation::CheckRefresh() {
  CDataObject* last = LastSelected();
  if (!last) {
    AssociateObject(nullptr);
    _active = _activable = false;
  } else {
    auto* blendshape = dynamic_cast<CBlendshapeInfoBlendshape*>(last);
    AssociateObject(blendshape);
    _active = HasShape(blendshape);
    // A placement leads to its controller; otherwise the selected object may be the controller
    // itself.
    const CBlendshapeController* controller =
        blendshape ? blendshape->GetBlendshapeController() : dynamic_cast<CBlendshapeController*>(last);
    _activable = false;
    if (controller)
      for (const CBlendshapeChannel* channel : Items(controller->GetBlendshapeChannelArray()))
        for (const CBlendshapeInfoBlendshape* each : Items(channel->GetBlendshapeInfoArray()))
          if (HasShape(each)) _activable = true;
  }
  // Relies on the order of the mode values: every blendshape mode must stay above
  // ModeScaleCompensated. The rails use the same test.
  const bool shown = CSpinnerDialog::GetMRSMode() > CSpinnerDialog::ModeScaleCompensated;
  if (IsVisible() != shown) Show(shown);
  Invalidate();
}

// ---- Rails ----

CRenderSpinnerBlendshapesSliders::CRenderSpinnerBlendshapesSliders(CRenderControl* parent)
    : CRenderControl(parent, CLocalString(RailsText)) {}

// Place repeats this formula for the dots, so both must change together or the dots leave their
// rails.
QPoint CRenderSpinnerBlendshapesSliders::GetRailCentre() const {
  const QRectangle rect = GetDrawRect();
  return QPoint((rect.left + rect.right) / 2 + CRenderEngine::SpinnerCenterOffset,
                (rect.top + rect.bottom) / 2 + CRenderEngine::SpinnerCenterOffset);
}

// Distance in pixels from the centre of the cross to the centre of a dot. With, say, close 20, far
// 80, dot 10 and gap 2, base is 23 and course 54: p 0 gives 23, p 0.5 gives 50 and p 1 gives 77.
// The side comes from `positive` and not from p, so a dot at 0 still sits at the inner end of its
// own rail.
int CRenderSpinnerBlendshapesSliders::PlacementOffset(bool horizontal, bool positive, float p) {
  const int dot = CRenderEngine::SpinnerSliderDotDimension;
  const int close = CRenderEngine::SpinnerSliderToCenterCloseDistance;
  const int gap = CRenderEngine::SpinnerSliderRailToCourseHalfGap;
  const float course =
      static_cast<float>(CRenderEngine::SpinnerSliderToCenterFarDistance + 2 * gap - dot - close);
  const float base = static_cast<float>(close + dot / 2 - gap);
  // Converting a value that is not finite to int is undefined behaviour, so it is placed as 0.
  if (!std::isfinite(p)) p = 0.f;
  if (horizontal) return static_cast<int>((positive ? 1.f : -1.f) * base + p * course);
  // Screen y grows downwards, so a positive value goes up: with the numbers above, p 0.5 gives
  // -50.
  return static_cast<int>((positive ? -1.f : 1.f) * base - p * course);
}

// Each rail takes its colour from the placements lying on it: light for the selected one, mid when
// there is some other shape, dark when there is none or no controller is found.
void CRenderSpinnerBlendshapesSliders::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CDataObject* last = LastSelected();
  const CBlendshapeController* controller = dynamic_cast<CBlendshapeController*>(last);
  if (!controller)
    if (const auto* blendshape = dynamic_cast<const CBlendshapeInfoBlendshape*>(last))
      controller = blendshape->GetBlendshapeController();
  const QPoint c = GetRailCentre();
  const int close = CRenderEngine::SpinnerSliderToCenterCloseDistance;
  const int far = CRenderEngine::SpinnerSliderToCenterFarDistance;
  const int half = CRenderEngine::SpinnerSliderHalfWidth;
  // The order right, left, up, down matters to the loop below: indices under 2 are horizontal, and
  // even indices are the positive sides.
  const QRectangle rails[4] = {
      QRectangle(c.x() + close, c.y() - half, c.x() + far, c.y() + half),
      QRectangle(c.x() - far, c.y() - half, c.x() - close, c.y() + half),
      QRectangle(c.x() - half, c.y() - far, c.x() + half, c.y() - close),
      QRectangle(c.x() - half, c.y() + close, c.x() + half, c.y() + far),
  };
  for (int rail = 0; rail < 4; ++rail) {
    RGBAi colour = CInterfaceDrawEngine::colorDark;
    bool done = false;
    if (controller)
      for (const CBlendshapeChannel* channel : Items(controller->GetBlendshapeChannelArray())) {
        if (done) break;
        // Channel index 0 lies on the horizontal rails and every other index on the vertical ones.
        if ((channel->GetChannelIndex() == 0) != (rail < 2)) continue;
        for (const CBlendshapeInfoBlendshape* each : Items(channel->GetBlendshapeInfoArray())) {
          // A position of exactly 0 counts as negative, the same rule the dots use for
          // `_positive`.
          const bool side = rail % 2 == 0 ? each->GetPosition() > 0.f : !(each->GetPosition() > 0.f);
          if (!HasShape(each) || !side) continue;
          if (each == last) {
            colour = CInterfaceDrawEngine::colorLight;
            // The break leaves only the inner loop; the flag stops the channel loop as well, so a
            // later shape cannot turn the light colour back to mid.
            done = true;
            break;
          }
          // The search goes on after this, because the selected placement may still follow.
          colour = CInterfaceDrawEngine::colorMid;
        }
      }
    engine->DrawRect(rails[rail], colour);
  }
  engine->SetColor(CRenderEngine::_colorReset);
}

CRenderSpinnerBlendshapesSliderButton* CRenderSpinnerBlendshapesSliders::GetButton(
    const CBlendshapeInfoBlendshape* blendshape) const {
  // Uses find because operator[] would add an empty entry for an unknown placement.
  const auto found = _buttons.find(blendshape);
  return found == _buttons.end() ? nullptr : found->second;
}

// Counts the dots and not the entries, since an entry can hold null.
size_t CRenderSpinnerBlendshapesSliders::GetButtonCount() const {
  return static_cast<size_t>(std::count_if(_buttons.begin(), _buttons.end(),
                                           [](const auto& entry) { return entry.second != nullptr; }));
}

// Destroys every dot that does not belong to `channel`; a null channel clears them all.
void CRenderSpinnerBlendshapesSliders::EraseButtonsNotRelatedTo(const CBlendshapeChannel* channel) {
  for (auto it = _buttons.begin(); it != _buttons.end();) {
    CRenderSpinnerBlendshapesSliderButton* button = it->second;
    const CBlendshapeInfoBlendshape* followed = button ? button->GetBlendshape() : nullptr;
    // A dot stays only if it still follows the placement it is filed under. One whose placement
    // was deleted has a null reference and fails here, as does one whose shape was removed or
    // moved to another channel.
    const bool keep = channel && followed && followed == it->first && HasShape(followed) &&
                      followed->GetBlendshapeChannel() == channel;
    if (keep) {
      ++it;
      continue;
    }
    // The map holds plain pointers, so the window must be destroyed before its entry is dropped.
    if (button) button->DestroyWindow();
    it = _buttons.erase(it);
  }
}

// Has two outcomes: a selected placement, outside interface context 1, gets the dots of its whole
// channel; any other selection removes the dots and leaves the rails to follow the Spinner's mode.
void CRenderSpinnerBlendshapesSliders::CheckRefresh() {
  CDataObject* last = LastSelected();
  const CScene* scene = CurrentScene();
  auto* selected = dynamic_cast<CBlendshapeInfoBlendshape*>(last);
  if (selected && scene && scene->GetInterfaceContextIndex() != 1) {
    CBlendshapeChannel* channel = selected->GetBlendshapeChannel();
    if (!channel || dynamic_cast<CBlendshapeSimpleController*>(channel->GetBlendshapeController())) {
      // Only the rails are hidden here; existing dots stay in the map until a later refresh goes
      // past this point.
      if (IsVisible()) Show(false);
      return;
    }
    for (CBlendshapeInfoBlendshape* each : Items(channel->GetBlendshapeInfoArray())) {
      // operator[] creates a null entry for a new placement. If the placement has no shape the
      // entry stays null, and EraseButtonsNotRelatedTo removes it below.
      CRenderSpinnerBlendshapesSliderButton*& button = _buttons[each];
      // An entry left by a placement that is gone (its address used again) is made anew.
      if (button && button->GetBlendshape() != each) {
        button->DestroyWindow();
        button = nullptr;
      }
      if (!button && HasShape(each))
        button = new CRenderSpinnerBlendshapesSliderButton(this, CLocalString(RailsText),
                                                           QStringLiteral("Spin_Slider_Dot.png"), each);
    }
    EraseButtonsNotRelatedTo(channel);
    for (const auto& entry : _buttons) {
      if (!entry.second) continue;
      // Placing on each refresh picks up positions changed by commands, which may not have moved
      // the dot themselves.
      entry.second->Place();
      // Dots can overlap on a rail, so the selected one, the only one that can be dragged, is put
      // on top.
      if (entry.first == last) entry.second->BringToFront();
      entry.second->Invalidate();
    }
    if (!IsVisible()) Show(true);
    return;
  }
  EraseButtonsNotRelatedTo(nullptr);
  const bool shown = CSpinnerDialog::GetMRSMode() > CSpinnerDialog::ModeScaleCompensated;
  if (IsVisible() != shown) Show(shown);
}

// ---- Dots ----

CRenderSpinnerBlendshapesSliderButton::CRenderSpinnerBlendshapesSliderButton(
    CRenderControl* parent, const CLocalString& name, const QString& image,
    CBlendshapeInfoBlendshape* blendshape)
    : CRenderSpinnerButtonCorolla(parent, name, image) {
  _blendshape = blendshape;
  const CBlendshapeChannel* channel = blendshape ? blendshape->GetBlendshapeChannel() : nullptr;
  // Axis and side are fixed here for the life of the dot and are not read again when the position
  // changes. Without a channel the dot is horizontal.
  _horizontal = !channel || channel->GetChannelIndex() == 0;
  _positive = blendshape && blendshape->GetPosition() > 0.f;
  ModifyStyle(StyleNotClipped, 0);
  // Comes last because Place reads the reference, the axis and the side set above.
  Place();
}

// Turns a drag into a position. With, say, far 80, close 20 and dot 10, the travel is 50 pixels,
// so 25 pixels add 0.5: from 0.2 the result is 0.7. Dragging 25 pixels the other way would give
// -0.3, which is held at 0.00001.
float CRenderSpinnerBlendshapesSliderButton::DragValue(float start, int pixels) {
  const int travel = CRenderEngine::SpinnerSliderToCenterFarDistance -
                     CRenderEngine::SpinnerSliderToCenterCloseDistance -
                     CRenderEngine::SpinnerSliderDotDimension;
  // The max keeps the divisor at 1 or more should the dimensions leave no travel.
  float value = start + static_cast<float>(pixels) / static_cast<float>(std::max(travel, 1));
  value = std::clamp(value, -1.f, 1.f);
  // A dot must not cross the centre, because its `_positive` side does not change. A start of
  // exactly 0 is free to go either way.
  if (start > 0.f) value = std::max(value, kKeepSide);
  if (start < 0.f) value = std::min(value, -kKeepSide);
  return value;
}

// Turns the placement's position into the window's top-left corner: the centre of the cross, plus
// the offset along the dot's axis, less half a dot. Without a placement or a parent the dot stays
// where it is.
void CRenderSpinnerBlendshapesSliderButton::Place() {
  const CBlendshapeInfoBlendshape* blendshape = _blendshape.Get();
  const CRenderControl* parent = GetParent();
  if (!blendshape || !parent) return;
  const int dot = CRenderEngine::SpinnerSliderDotDimension;
  const QRectangle rect = parent->GetDrawRect();
  const int cx = (rect.left + rect.right) / 2 + CRenderEngine::SpinnerCenterOffset;
  const int cy = (rect.top + rect.bottom) / 2 + CRenderEngine::SpinnerCenterOffset;
  const int offset =
      CRenderSpinnerBlendshapesSliders::PlacementOffset(_horizontal, _positive, blendshape->GetPosition());
  const int x = cx - dot / 2 + (_horizontal ? offset : 0);
  const int y = cy - dot / 2 + (_horizontal ? 0 : offset);
  const QRectangle& now = GetLocalRect();
  // Place runs on each refresh and each drag move, so the window is moved or resized only when
  // something differs.
  if (now.left != x || now.top != y) MoveWindow(x, y);
  if (now.Width() != dot || now.Height() != dot) ResizeWindow(dot, dot);
}

// Starts a drag only on the last selected placement, and only if its channel has another shape to
// slide against. The base class sees the click in every case, but its result is not used.
bool CRenderSpinnerBlendshapesSliderButton::OnClicked(QPoint point) {
  CRenderSpinnerButtonCorolla::OnClicked(point);
  CBlendshapeInfoBlendshape* blendshape = _blendshape.Get();
  if (!blendshape || !blendshape->IsLastSelected() || !CActionSpinnerBlendshapeSlider::CanSelfExec())
    return false;
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  // Only one mouse action can be open at a time, so a press during another one is refused.
  if (!actions || actions->IsMouseActionOpen()) return false;
  // Each move is computed from this point and value and not from the previous move, so rounding
  // does not add up and an overshoot past the limit is undone by moving back.
  _press = point;
  _pressValue = blendshape->GetPosition();
  _dragging = true;
  actions->BeginMouseAction(CActionSpinnerBlendshapeSlider::ActionInfo);
  Invalidate();
  return true;
}

void CRenderSpinnerBlendshapesSliderButton::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderSpinnerButtonCorolla::OnMouseMove(flags, point, part);
  CBlendshapeInfoBlendshape* blendshape = _blendshape.Get();
  if (!_dragging || !blendshape || !blendshape->IsLastSelected()) return;
  // For a vertical dot the difference is reversed, because moving up lowers y but must raise the
  // value.
  const int pixels = _horizontal ? point.x() - _press.x() : _press.y() - point.y();
  const float value = DragValue(_pressValue, pixels);
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  // If the mouse action was closed elsewhere, the move is dropped and no command runs outside it.
  if (!actions || !actions->IsMouseActionOpen()) return;
  // Execute reads the parameters in this order, object first and value second.
  actions->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CDataObject*>(blendshape), new CParameterDirect<float>(value)),
      nullptr);
  // The dot follows the mouse at once, without waiting for the next refresh, and the parent is
  // redrawn to repaint the rail the dot uncovers.
  Place();
  if (GetParent()) GetParent()->Invalidate();
}

void CRenderSpinnerBlendshapesSliderButton::OnDrop(bool over) {
  // Runs wherever the button is released, so a release outside the dot also closes the mouse
  // action.
  EndDrag();
  CRenderSpinnerButtonCorolla::OnDrop(over);
}

// A refresh can destroy a dot in the middle of a drag. An action left open would make OnClicked
// refuse every later drag.
void CRenderSpinnerBlendshapesSliderButton::OnDestroy() {
  EndDrag();
  CRenderSpinnerButtonCorolla::OnDestroy();
}

void CRenderSpinnerBlendshapesSliderButton::EndDrag() {
  // Release and destruction can both come here; the flag lets only the first one close the action,
  // and keeps a dot that is not dragging from ending someone else's.
  if (!_dragging) return;
  _dragging = false;
  CUserActionManager* actions = CUserActionManager::GetOrNot();
  if (actions && actions->IsMouseActionOpen()) actions->EndMouseAction();
  Invalidate();
}

void CRenderSpinnerBlendshapesSliderButton::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  const CBlendshapeInfoBlendshape* blendshape = _blendshape.Get();
  // The same conditions as in OnClicked, so the light colour marks the dot that can be dragged.
  const bool live =
      blendshape && blendshape->IsLastSelected() && CActionSpinnerBlendshapeSlider::CanSelfExec();
  const RGBAi colour = live ? CInterfaceDrawEngine::colorLight : CInterfaceDrawEngine::colorMid;
  InterfaceTexture* main = nullptr;
  GetMainTexture(main);
  const QRectangle rect = GetDrawRect();
  DrawTinted(main, rect, colour);
  // The value is written only during a drag or under the cursor, which keeps neighbouring labels
  // from covering each other.
  if (!blendshape || !(_dragging || IsHover() || IsCursorHover())) return;
  CRenderingFont* font = CHostServices::GetFont(kTextFontSlot);
  if (!font) return;
  const QString text = QString::number(static_cast<double>(blendshape->GetPosition()), 'f', 2);
  QRectangle box;
  font->ComputeTextBox(text, box);
  const int centreX = rect.left + rect.Width() / 2;
  const int centreY = rect.top + rect.Height() / 2;
  // The label goes beside the rail: centred above a horizontal dot, to the right of a vertical
  // one.
  if (_horizontal)
    font->PaintText(text, centreX - box.Width() / 2, centreY - box.Height() - rect.Height() - 1, colour);
  else
    font->PaintText(text, centreX + rect.Width(), rect.top, colour);
}

void CRenderSpinnerBlendshapesSliderButton::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  if (target != _blendshape.Get() || name != CBlendshapeInfoBlendshape::__Position) return;
  // Placed again at the next refresh of the window when the change comes from a command.
  const QCoreApplication* application = QCoreApplication::instance();
  // Windows may be moved only on the GUI thread. A change notified from another thread waits for
  // CheckRefresh, which places every dot.
  if (application && QThread::currentThread() == application->thread()) Place();
}

void CRenderSpinnerBlendshapesSliderButton::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  // With the reference cleared, Paint and the drag handlers do nothing for the placement, and the
  // next EraseButtonsNotRelatedTo removes the dot.
  if (target == _blendshape.Get()) _blendshape = nullptr;
}

// ---- Commands ----

void CActionSpinnerCircularSliderBlendshapeChannelAttenuation::Execute(const CParamListBase& params,
                                                                       CParamList**) {
  CDataObject* object = nullptr;
  float value = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<float>(&value));
  auto* channel = dynamic_cast<CBlendshapeChannel*>(object);
  // A missing object or one of another kind is ignored, as is a value that is not finite.
  if (!channel || !std::isfinite(value)) return;
  SetMemberValue(channel, CBlendshapeChannel::__Attenuation, value);
}

void CActionSpinnerBlendshapeSlider::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  float value = 0.f;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<float>(&value));
  auto* blendshape = dynamic_cast<CBlendshapeInfoBlendshape*>(object);
  // NaN has to be refused here, since std::clamp would hand it back unchanged.
  if (!blendshape || !std::isfinite(value)) return;
  // DragValue already limits the value, but the command may also be run with parameters from
  // elsewhere.
  SetMemberValue(blendshape, CBlendshapeInfoBlendshape::__Position, std::clamp(value, -1.f, 1.f));
}

// The selected placement must have a shape and share its channel with at least one other that has
// one; a shape alone on its channel cannot be slid.
bool CActionSpinnerBlendshapeSlider::CanSelfExec() {
  const auto* blendshape = dynamic_cast<const CBlendshapeInfoBlendshape*>(LastSelected());
  if (!HasShape(blendshape)) return false;
  const CBlendshapeChannel* channel = blendshape->GetBlendshapeChannel();
  if (!channel) return false;
  for (const CBlendshapeInfoBlendshape* other : Items(channel->GetBlendshapeInfoArray()))
    if (other != blendshape && HasShape(other)) return true;
  return false;
}

bool CActionSelectAssociatedBlendshapeController::CanSelfExec() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  return manager && manager->GetCurrentCharacter();
}

void CActionSelectAssociatedBlendshapeController::SelfExec() {
  // No parameters are passed: Execute reads the character, the quadrants and the mirror setting
  // itself when it runs.
  CUserActionManager::Get()->ExecuteAction(ActionInfo, CParamList(), nullptr);
}

// Sorts the character's face controllers by whether they match the Spinner's pushed quadrants
// under the current mirror setting, then selects the matching ones and deselects the rest.
void CActionSelectAssociatedBlendshapeController::Execute(const CParamListBase&, CParamList**) {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  auto* character = manager ? dynamic_cast<CCharacter*>(manager->GetCurrentCharacter()) : nullptr;
  if (!character) return;
  std::vector<bool> zones;
  CSpinnerDialog::GetSelectedBlendshapeZones(zones);
  const CMirrorMatch match = CMirrorPreferences::CurrentMirrorMatch();
  auto* stack = dynamic_cast<CAnimStack*>(manager->GetCurrentStack());
  // Both lists are completed before the selection is touched, because only the end of the loop
  // tells whether anything matches.
  std::vector<CBlendshapeFaceController*> matching, others;
  for (CControllerIterator it(character->GetControllers(), stack); !it.finished(); ++it)
    if (auto* face = dynamic_cast<CBlendshapeFaceController*>(*it))
      (face->CorrespondToSelectedBlendshapeZones(zones, match) ? matching : others).push_back(face);
  // With no match the current selection is kept as it is, not emptied.
  if (matching.empty()) return;
  for (CBlendshapeFaceController* face : matching) CSelection::SelectObject(face);
  for (CBlendshapeFaceController* face : others) CSelection::DeselectObject(face);
}
