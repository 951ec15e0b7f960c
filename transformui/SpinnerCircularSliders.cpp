/*
 * Implements an arc-shaped slider that shows and edits one float member of an object, and a
 * variant bound to the current animation stack's tween value. The value maps linearly to an angle
 * between StartAngle and EndAngle; the thumb's position, the rail's steps and the drag share that
 * mapping. A press opens a mouse action, each drag move sends a value through SetValue as a step
 * of it, and release, lost capture, the in-place edit and destruction all go through EndDrag,
 * which closes it. The tween variant's action clamps the value, writes it to the stack and
 * interpolates.
 */
#include "transformui/SpinnerCircularSliders.h"

#include "animation/AnimStack.h"
#include "app/actions/ParamList.h"
#include "app/actions/Parameter.h"
#include "app/actions/ReadParameter.h"
#include "app/actions/UserActionManager.h"
#include "objectmodel/AccessorBase.h"
#include "objectmodel/DataObject.h"
#include "objectmodel/MemberAtom.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "scene/Scene.h"
#include "transformui/SpinnerControls.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/dialogs/DialogManager.h"
#include "ui/edits/RenderObjectMemberEditData.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>

CUserActionInfo<CActionSpinnerCircularSliderTweenMachineEdition>
    CActionSpinnerCircularSliderTweenMachineEdition::ActionInfo(
        "CActionSpinnerCircularSliderTweenMachineEdition", 0);

namespace {

// The GL host's interface font (edits and their texts).
constexpr int kInterfaceTextFont = 3;

// The interface text font.
constexpr int kTextFontSlot = 3;
constexpr float kPi = 3.14159265358979f;
// Steps of the rail and its band widths when painted and when picked.
constexpr int kRailSteps = 100;
// Painted, the band reaches 1.5 to each side of the arc; picked, it reaches 5, so a press slightly
// off the visible line still hits the rail.
constexpr float kPaintWidth = 3.f;
constexpr float kPickWidth = 10.f;

// May be null, so callers test the result before they use it.
CUserActionManager* Actions() {
  return CUserActionManager::GetOrNot();
}

// The band of the arc between radius - width / 2 and radius + width / 2 as one triangle strip, each
// step coloured by `colourAt` (nothing to colour when it returns false).
template <class ColourAt>
void DrawBand(const QPoint& centre, float radius, float width, ColourAt colourAt) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  CShaderManager* shaders = CShaderManager::Get();
  CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("defaultShaderColor")) : nullptr;
  if (program) program->Activate();
  engine->UploadModelViewProjection();
  using S = CRenderSlideCircularData<float>;
  // The bound is inclusive: 101 vertex pairs make 100 steps, and the last pair, at t = 1, closes
  // the band exactly at EndAngle.
  for (int i = 0; i <= kRailSteps; ++i) {
    const float t = static_cast<float>(i) / kRailSteps;
    const float angle = S::StartAngle + t * (S::EndAngle - S::StartAngle);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Set before the pair is added, so the inner and outer vertex of a step share one colour.
    // `colourAt` receives t, 0 at StartAngle and 1 at EndAngle.
    engine->SetColor(colourAt(t));
    const float inner = radius - width / 2.f;
    const float outer = radius + width / 2.f;
    engine->AddVertexAndColor(glm::vec3(centre.x() + c * inner, centre.y() + s * inner, 0.f));
    engine->AddVertexAndColor(glm::vec3(centre.x() + c * outer, centre.y() + s * outer, 0.f));
  }
  engine->Draw(EPrimitive::TriangleStrip);
  if (program) program->Deactivate();
  // Puts the default colour back, or later drawing would start with the colour of the last step.
  engine->SetColor(CRenderEngine::_colorReset);
}

CAnimStack* CurrentStack() {
  const CDialogManager* manager = CDialogManager::GetOrNot();
  // Null without a dialog manager, without a current stack, or when the current object is of
  // another type.
  return manager ? dynamic_cast<CAnimStack*>(manager->GetCurrentStack()) : nullptr;
}

}  // namespace

// Only the addresses of `member` and `action` are kept, so both must outlive the slider. `action`
// may be null; values are then written straight to the member.
CRenderSlideCircularData<float>::CRenderSlideCircularData(CRenderControl* parent, const CLocalString& name,
                                                          const CMemberStructAtom<float>& member,
                                                          const CUserActionInfoBase* action)
    : CRenderControl(parent, name),
      _railColor(CInterfaceDrawEngine::colorMid),
      _highlightColor{255, 255, 255, 255},
      _member(&member),
      _action(action),
      _thumbWidth(CRenderEngine::SpinnerSliderDotDimension),
      _thumbHeight(CRenderEngine::SpinnerSliderDotDimension) {
  _dot =
      controlpaint::LoadImage(QStringLiteral("Spin_Slider_Dot.png"), CRenderEngine::GetResourceScale(true));
}

CRenderSlideCircularData<float>::~CRenderSlideCircularData() = default;

// Half of the smaller side, scaled by RadiusRatio and cut to a whole number, so the arc follows
// the control's size and stays circular in a rectangle that is not square.
int CRenderSlideCircularData<float>::GetRadius() const {
  const QRectangle rect = GetDrawRect();
  return static_cast<int>(static_cast<float>(std::min(rect.Width(), rect.Height())) * RadiusRatio * 0.5f);
}

QPoint CRenderSlideCircularData<float>::GetCentre() const {
  const QRectangle rect = GetDrawRect();
  return QPoint(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

QRectangle CRenderSlideCircularData<float>::GetThumbPosition() const {
  const float range = _maximum - _minimum;
  // An empty range would divide by zero; the thumb then rests at StartAngle.
  const float t = range != 0.f ? (GetValue() - _minimum) / range : 0.f;
  const float angle = StartAngle + t * (EndAngle - StartAngle);
  const int r = GetRadius();
  const QPoint centre = GetCentre();
  const int left = centre.x() - _thumbWidth / 2 + static_cast<int>(std::cos(angle) * static_cast<float>(r));
  const int top = centre.y() - _thumbHeight / 2 + static_cast<int>(std::sin(angle) * static_cast<float>(r));
  // Right and bottom are inclusive, hence the -1: a thumb 10 wide with left 5 ends at 14. The
  // hover test in OnMouseMove compares with <= to match.
  return QRectangle(left, top, left + _thumbWidth - 1, top + _thumbHeight - 1);
}

float CRenderSlideCircularData<float>::ValueAtDirection(float dx, float dy, float minimum, float maximum) {
  float angle = std::atan2(dy, dx);
  const float middle = (StartAngle + EndAngle) / 2.f;
  // atan2 jumps by a full turn at the negative x axis. Bringing the angle within half a turn of
  // the arc's middle removes that jump from the arc, and a direction in the gap between the ends
  // lands beyond the nearer end, where the clamp holds it.
  if (angle - middle > kPi) angle -= 2.f * kPi;
  if (angle - middle < -kPi) angle += 2.f * kPi;
  float v = (angle - StartAngle) / (EndAngle - StartAngle);
  // Tested before the clamp, because a NaN compares false with both bounds and would pass through
  // it.
  if (!std::isfinite(v)) v = minimum;
  v = std::clamp(v, minimum, maximum);
  // Rounds to the nearest hundredth: 0.377 is cut to 0.37, the rest 0.007 exceeds 0.005, giving
  // 0.38; 0.373 stays 0.37.
  const float q = std::trunc(v * 100.f) / 100.f;
  return v - q > 0.005f ? q + 0.01f : q;
}

// Without an object the minimum stands in, so the thumb sits at the start of the arc.
float CRenderSlideCircularData<float>::GetValue() const {
  const CDataObject* object = _object.Get();
  return object ? _member->Value(object) : _minimum;
}

void CRenderSlideCircularData<float>::SetValue(float value) {
  CDataObject* object = _object.Get();
  if (!object) return;
  // While the drag's command runs, every value is one step of it.
  CUserActionManager* actions = Actions();
  // _actionBegun tells that this slider opened the action; an action opened elsewhere must not
  // receive these parameters. They go in the order object, value, as the action's Execute reads
  // them.
  if (_actionBegun && actions && actions->IsMouseActionOpen()) {
    actions->ExecuteMouseAction(
        CParamList(2, new CParameterDirect<CDataObject*>(object), new CParameterDirect<float>(value)),
        nullptr);
    return;
  }
  // Reached when this slider has no open action: the member is written directly.
  SetMemberValue(object, *_member, value);
}

void CRenderSlideCircularData<float>::AssociateObject(CDataObject* object) {
  if (_object.Get() == object) return;
  _object = object;
  Invalidate();
}

// Hook for derived sliders, called for each step of the rail with the plain rail colour already
// filled in; leaving it untouched keeps that colour.
void CRenderSlideCircularData<float>::GetRailColor(float, RGBAi&) const {}

QString CRenderSlideCircularData<float>::GetValueForPrinting() const {
  // Reads the value as a fraction and cuts the decimals: 0.5 prints as 50%, 0.377 as 37%.
  return QString::number(static_cast<int>(GetValue() * 100.f)) + QLatin1Char('%');
}

void CRenderSlideCircularData<float>::OverrideGizmoColor(RGBAi&) {}

void CRenderSlideCircularData<float>::OnRefValueChanged(const CDataObject* target, const CAtom& name) {
  // May come from the command thread: the repaint follows the command.
  if (target != _object.Get() || name != *_member) return;
  _dirty = true;
  spinnerpaint::InvalidateFromAnyThread(this);
}

void CRenderSlideCircularData<float>::OnRefDeleted(CReferenceBase*, CDataObject* target) {
  // Drops the reference to the dying object; from here on the methods take their no-object path.
  if (target == _object.Get()) _object = nullptr;
}

void CRenderSlideCircularData<float>::OnLButtonDown(unsigned, QPoint point, unsigned part) {
  if (_dragging) return;
  CUserActionManager* actions = Actions();
  // The action opens for a press on the rail as well as on the thumb, but not while another mouse
  // action is open. _actionBegun records that EndDrag has to close it.
  if (_action && actions && !actions->IsMouseActionOpen()) {
    actions->BeginMouseAction(*_action);
    _actionBegun = true;
  }
  // With the capture, moves and the release arrive even when the pointer leaves the control, so
  // the action gets closed.
  SetCapture();
  // A press on the rail starts no drag; its release closes the action without a step.
  if (part != ThumbPart) return;
  _dragging = true;
  _pressX = point.x();
  _pressValue = GetValue();
  ScreenToControl(point);
  const float range = _maximum - _minimum;
  const float t = range != 0.f ? (_pressValue - _minimum) / range : 0.f;
  const float angle = StartAngle + t * (EndAngle - StartAngle);
  const float r = static_cast<float>(GetRadius());
  // The distance from the thumb's centre on the arc to the pressed point. With the thumb centre at
  // (30, 40) from the arc's centre and the press at (32, 41), it is (2, 1); OnMouseMove subtracts
  // it so that the thumb does not jump to the pointer.
  _grab = point - GetCentre() -
          QPoint(static_cast<int>(std::cos(angle) * r), static_cast<int>(std::sin(angle) * r));
  Invalidate();
}

void CRenderSlideCircularData<float>::OnMouseMove(unsigned flags, QPoint point, unsigned part) {
  CRenderControl::OnMouseMove(flags, point, part);
  QPoint local = point;
  ScreenToControl(local);
  const QRectangle thumb = GetThumbPosition();
  const bool hovered = local.x() >= thumb.left && local.x() <= thumb.right && local.y() >= thumb.top &&
                       local.y() <= thumb.bottom;
  if (hovered != _hoveredThumb) {
    _hoveredThumb = hovered;
    Invalidate();
  }
  if (!_dragging) return;
  // Only the direction from the centre counts, so the pointer may stray from the arc during the
  // drag.
  const QPoint d = local - _grab - GetCentre();
  const float value =
      ValueAtDirection(static_cast<float>(d.x()), static_cast<float>(d.y()), _minimum, _maximum);
  // Without an action an unchanged value is not written again; with one, every move is sent as a
  // step.
  if (value != GetValue() || _actionBegun) SetValue(value);
  Invalidate();
}

void CRenderSlideCircularData<float>::OnLButtonUp(unsigned, QPoint, unsigned) {
  EndDrag();
}

void CRenderSlideCircularData<float>::OnLButtonDblClk(unsigned, QPoint, unsigned) {
  CreateEditControl();
}

CRenderControl* CRenderSlideCircularData<float>::CreateEditControl() {
  CDataObject* object = _object.Get();
  if (!object) return nullptr;
  // The double click's first press began a drag (and the command); the edit replaces it.
  EndDrag();
  auto* edit = new CRenderObjectMemberEditDataSlide(
      this, CLocalString(0u), CHostServices::GetFont(kInterfaceTextFont), object, *_member, _minimum,
      _maximum, CRenderEdit::EditFramed | CRenderEdit::EditRenameInPlace);
  const QRectangle draw = GetDrawRect();
  // Starts one unit further left and is two wider, so the edit overhangs the slider by one on each
  // side.
  edit->OpenInPlace(draw.left - 1, draw.top, draw.Width() + 2);
  return edit;
}

void CRenderSlideCircularData<float>::OnMouseLeave(CRenderControl* next) {
  CRenderControl::OnMouseLeave(next);
  // The pointer's moves no longer come here to clear the hover. During a drag the highlight stays,
  // since Paint also tests _dragging.
  _hoveredThumb = false;
  Invalidate();
}

void CRenderSlideCircularData<float>::OnLoseCapture() {
  EndDrag();
}

void CRenderSlideCircularData<float>::OnDestroy() {
  // Runs before the base class tears the control down, so neither the capture nor an open action
  // outlives the slider.
  EndDrag();
  CRenderControl::OnDestroy();
}

void CRenderSlideCircularData<float>::EndDrag() {
  // Cleared first: releasing the capture reports a lost capture back here.
  const bool began = _actionBegun;
  _actionBegun = false;
  _dragging = false;
  if (began) {
    CUserActionManager* actions = Actions();
    // The nested call finds _actionBegun already false, so the action is ended once; the test
    // covers an action that was closed elsewhere meanwhile.
    if (actions && actions->IsMouseActionOpen()) actions->EndMouseAction();
  }
  if (HasCapture()) ReleaseCapture();
  Invalidate();
}

void CRenderSlideCircularData<float>::Paint() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QPoint centre = GetCentre();
  const float radius = static_cast<float>(GetRadius());
  // The alpha is forced to opaque whatever _railColor holds.
  const RGBAi rail{_railColor.r, _railColor.g, _railColor.b, 255};
  engine->EnableBlend(true);
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  DrawBand(centre, radius, kPaintWidth, [this, &rail](float t) {
    RGBAi colour = rail;
    GetRailColor(t, colour);
    return colour;
  });
  RGBAi text = CInterfaceDrawEngine::colorText;
  if (_hoveredThumb || _dragging) {
    text = _highlightColor;
    // A derived slider hides the text by returning an empty string.
    const QString printed = GetValueForPrinting();
    CRenderingFont* font = CHostServices::GetFont(kTextFontSlot);
    if (font && !printed.isEmpty()) {
      QRectangle box;
      font->ComputeTextBox(printed, box);
      const QRectangle thumb = GetThumbPosition();
      const float dotX = static_cast<float>(thumb.left + thumb.Width() / 2);
      // The text moves a third of the way with the thumb: with the centre at 100 and the thumb at
      // 160, it is centred on 119.
      const float x = static_cast<float>(centre.x()) + (dotX - static_cast<float>(centre.x())) * 0.33f;
      const QRectangle rect = GetDrawRect();
      font->PaintText(printed, static_cast<int>(x) - box.Width() / 2,
                      rect.top + static_cast<int>(static_cast<float>(rect.Height()) * 0.83f), text);
    }
  }
  if (IsActive()) {
    // The thumb takes the text's colour, so it is highlighted on hover and drag too, unless the
    // hook changes it.
    RGBAi dot = text;
    OverrideGizmoColor(dot);
    const QRectangle thumb = GetThumbPosition();
    if (_dot) {
      CShaderManager* shaders = CShaderManager::Get();
      CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
      if (program) program->Activate();
      engine->SetTexture(0, _dot->textureId);
      engine->SetColor(dot);
      engine->DrawRectUV(thumb, 0.f, 1.f, 0.f, 1.f);
      engine->SetTexture(0, 0);
      if (program) program->Deactivate();
    } else {
      engine->DrawRect(thumb, dot);
    }
    engine->SetColor(CRenderEngine::_colorReset);
  }
}

void CRenderSlideCircularData<float>::PaintPick(unsigned& pickId) {
  // Without an object nothing is pickable, so the slider cannot be grabbed.
  if (!_object.Get()) return;
  const RGBAi rail = CRenderControl::GetPickColor_(pickId);
  DrawBand(GetCentre(), static_cast<float>(GetRadius()), kPickWidth, [&rail](float) { return rail; });
  // The rail uses the incoming id and the thumb the next one, which lets OnLButtonDown tell a
  // press on the thumb from one on the rail.
  ++pickId;
  controlpaint::PaintPickRect(GetThumbPosition(), pickId);
}

CRenderSpinnerCircularSliderTweenMachine::CRenderSpinnerCircularSliderTweenMachine(CRenderControl* parent)
    : CRenderSlideCircularData<float>(parent, CLocalString(TweenText), CAnimStack::__Tweenage,
                                      &CActionSpinnerCircularSliderTweenMachineEdition::ActionInfo) {
  _image = spinnerpaint::LoadPadImage(QStringLiteral("Spin_But_TWEENKEYS.png"));
}

void CRenderSpinnerCircularSliderTweenMachine::Paint() {
  // The pad picture is drawn first, tinted with the rail colour, so that rail, text and thumb come
  // on top of it.
  if (CRenderEngine* engine = CRenderEngine::GetOrNot(); engine && _image) {
    CShaderManager* shaders = CShaderManager::Get();
    CShaderProgram* program = shaders ? shaders->GetProgram(QStringLiteral("DrawAlpha")) : nullptr;
    if (program) program->Activate();
    engine->SetTexture(0, _image->textureId);
    engine->SetColor(_railColor);
    engine->DrawRectUV(GetDrawRect(), 0.f, 1.f, 0.f, 1.f);
    engine->SetTexture(0, 0);
    if (program) program->Deactivate();
    engine->SetColor(CRenderEngine::_colorReset);
  }
  CRenderSlideCircularData<float>::Paint();
}

void CRenderSpinnerCircularSliderTweenMachine::SetValue(float value) {
  CUserActionManager* actions = Actions();
  // Unlike the base, there is no direct write: outside an open action the value is dropped,
  // because interpolation happens only in the action's Execute.
  if (!actions || !actions->IsMouseActionOpen()) return;
  actions->ExecuteMouseAction(
      CParamList(2, new CParameterDirect<CDataObject*>(GetObject()), new CParameterDirect<float>(value)),
      nullptr);
}

void CRenderSpinnerCircularSliderTweenMachine::GetRailColor(float t, RGBAi& colour) const {
  const float value = GetValue();
  // Highlights the stretch between the middle and the value. At value 0.8, t = 0.6 is highlighted
  // (0.1 from the middle against 0.3), while 0.9 and 0.2 keep the rail colour; at 0.5 nothing is
  // highlighted.
  const bool sameSide = (t < 0.5f && value < 0.5f) || (t > 0.5f && value > 0.5f);
  if (sameSide && std::fabs(t - 0.5f) < std::fabs(value - 0.5f)) colour = _highlightColor;
}

QString CRenderSpinnerCircularSliderTweenMachine::GetValueForPrinting() const {
  if (!IsDragging()) return QString();
  // Maps 0 to 1 onto -100 to 100: 0.25 prints as -50%, 0.75 as 50% with a leading space where the
  // minus sign would be.
  const int n = static_cast<int>(GetValue() * 200.f - 100.f);
  return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n) + QLatin1Char('%');
}

void CRenderSpinnerCircularSliderTweenMachine::OnLButtonUp(unsigned flags, QPoint point, unsigned part) {
  // Must come before the base call, which clears the dragging flag. The value returns to the
  // neutral middle by a direct write, not as a step of the action, whose Execute would interpolate
  // again.
  if (IsDragging())
    if (CAnimStack* stack = CurrentStack()) SetMemberValue(stack, CAnimStack::__Tweenage, 0.5f);
  CRenderSlideCircularData<float>::OnLButtonUp(flags, point, part);
  Invalidate();
}

void CRenderSpinnerCircularSliderTweenMachine::CheckRefresh() {
  CAnimStack* stack = CurrentStack();
  // Follows a change of the current stack; a null stack detaches the slider, and the same stack
  // returns at once.
  AssociateObject(stack);
  const CDialogManager* manager = CDialogManager::GetOrNot();
  CDataObject* sceneObject = manager ? manager->GetCurrentScene() : nullptr;
  const auto* scene = dynamic_cast<const CScene*>(sceneObject);
  const bool shown = stack && scene && scene->GetInterfaceContextIndex() != 0;
  if (IsVisible() != shown) Show(shown);
}

void CActionSpinnerCircularSliderTweenMachineEdition::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = nullptr;
  // The middle serves as the default should no value be read.
  float value = 0.5f;
  params.ReadParams(2, new CReadParameterDirect<CDataObject*>(&object),
                    new CReadParameterDirect<float>(&value));
  auto* stack = dynamic_cast<CAnimStack*>(object);
  // Rejects a null object or one of another type, and a NaN, which the clamp below would let
  // through.
  if (!stack || !std::isfinite(value)) return;
  SetMemberValue(stack, CAnimStack::__Tweenage, std::clamp(value, 0.f, 1.f));
  // Takes no argument, so the tween value has to be stored in the stack first.
  stack->TweenMachineInterpolate();
}
