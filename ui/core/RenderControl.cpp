/*
 * Implements the base node of the control tree: lifetime, geometry, drawing, picking and input
 * dispatch. Rectangles have inclusive edges and are relative to the parent, so absolute positions
 * come from walking up the parents. Changes mark a control and its ancestors dirty; Refresh then
 * repaints a texture-cached control into its texture, which Render merely draws. RenderPick walks
 * the tree like Render but hands out identifiers from one running counter. Entries such as
 * LButtonDown filter out disabled controls before calling the matching On handler. Children are
 * listed back to front, and that order is the drawing order.
 */
#include "ui/core/RenderControl.h"

#include "render/DrawingContext.h"
#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/ShaderManager.h"
#include "render/ShaderProgram.h"
#include "ui/core/FrameDamage.h"
#include "ui/core/RenderControlRoot.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <memory>

RGBAi (*CRenderControl::GetPickColor_)(unsigned id) = &CRenderControl::GetPickColor;

namespace {

CRenderEngine::ColorMask Mask(int bits) {
  CRenderEngine::ColorMask mask;
  mask.mask = bits;
  return mask;
}

QRectangle Moved(QRectangle r, int dx, int dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

// Whether the interface scissor rectangle in force is empty.
bool ClippedAway(const CRenderEngine& engine) {
  const std::vector<QRectangle>& scissors = engine.GetInterfaceScissorStack();
  return !scissors.empty() && scissors.back().IsEmpty();
}

}  // namespace

// The lowest byte goes to red: identifier 0x010203 gives red 3, green 2, blue 1 and alpha 0.
RGBAi CRenderControl::GetPickColor(unsigned id) {
  return RGBAi{static_cast<uint8_t>(id & 0xFF), static_cast<uint8_t>((id >> 8) & 0xFF),
               static_cast<uint8_t>((id >> 16) & 0xFF), static_cast<uint8_t>((id >> 24) & 0xFF)};
}

// Host and owner are copied from the parent at this moment only. The new child goes to the end of
// the list, so it is drawn over its siblings.
CRenderControl::CRenderControl(CRenderControl* parent, CLocalString const& name)
    : _parent(parent), _vScroll(this), _hScroll(this), _name(name) {
  if (!parent) return;
  _host = parent->_host;
  _owner = parent->_owner;
  parent->_children.push_back(this);
  parent->_dirty = true;
  RequestRepaint();
}

CRenderControl::CRenderControl() : _vScroll(this), _hScroll(this), _name(0) {}

// The control leaves its parent's list before anything else, so a tree walk started by the calls
// below no longer meets it. Deleting a child makes that child's destructor remove itself from
// _children, which is what ends the loop over them.
CRenderControl::~CRenderControl() {
  if (_parent) {
    auto& siblings = _parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (_host) {
    _host->HandleControlDestruction(this);
    RequestRepaint();
  }
  // Starts at the parent instead of using Invalidate, which would also notify this half-destroyed
  // control.
  for (CRenderControl* ancestor = _parent; ancestor; ancestor = ancestor->_parent) {
    if (!ancestor->_dirty) {
      ancestor->_dirty = true;
      ancestor->OnInvalidate();
    }
  }
  while (!_children.empty()) delete _children.back();
  delete _textureContext;
}

// The frame redraws the window holding this control.
void CRenderControl::RequestRepaint() const {
  framedamage::NoteRepaint(*this);
}

void CRenderControl::DestroyWindow() {
  if (!_host) return;
  // Guards against a second call, which would otherwise run OnDestroy again and queue the control
  // twice.
  if (_host->IsPendingDestruction(this)) return;
  if (HasFocus()) _host->SetFocus(nullptr);
  // Children may leave the list while being destroyed by their own overrides: walk a copy.
  const std::vector<CRenderControl*> children = _children;
  for (CRenderControl* child : children) child->DestroyWindow();
  OnDestroy();
  // The object is only queued here and still exists when the call returns; the steps below may
  // therefore go on using it.
  _host->AddPendingDestruction(this);
  RequestRepaint();
  if (_host->GetModalTop() == this) _host->PopModal();
}

CRenderControl* CRenderControl::GetRoot() const {
  return _host ? _host->GetRoot() : nullptr;
}

CRenderControl* CRenderControl::GetChild(CLocalString const& name) const {
  for (CRenderControl* child : _children) {
    if (child->_name == name) return child;
  }
  return nullptr;
}

// Depth first, starting with the control itself, and it compares the names as text, whereas
// GetChild compares the name objects of direct children only.
CRenderControl* CRenderControl::FindDescendant(CLocalString const& name) {
  const QString text = name;
  if (QString(_name) == text) return this;
  for (CRenderControl* child : _children) {
    if (CRenderControl* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

// Lists all direct children before going deeper: children A and B, where A holds C, come out as A,
// B, C. Existing content of the list is kept.
void CRenderControl::EnumDescendants(std::vector<CRenderControl*>& out) const {
  out.insert(out.end(), _children.begin(), _children.end());
  for (CRenderControl* child : _children) child->EnumDescendants(out);
}

void CRenderControl::RecCallMessageMethod(void (CRenderControl::*method)()) {
  (this->*method)();
  // A copy is walked because the method may add, remove or reorder children, which would
  // invalidate iterators into _children.
  const std::vector<CRenderControl*> children = _children;
  for (CRenderControl* child : children) child->RecCallMessageMethod(method);
}

void CRenderControl::ModifyStyle(unsigned long add, unsigned long remove) {
  // Removal is applied last, so a bit given in both arguments ends up cleared. An unchanged word
  // returns early and causes no repaint.
  const unsigned long style = (_style | add) & ~remove;
  if (style == _style) return;
  _style = style;
  Invalidate();
}

void CRenderControl::ModifyStyle(unsigned long& word, unsigned long add, unsigned long remove) {
  const unsigned long style = (word | add) & ~remove;
  if (style == word) return;
  word = style;
  Invalidate();
}

void CRenderControl::Show(bool show) {
  if (show) {
    ModifyStyle(StyleVisible, 0);
  } else {
    ModifyStyle(0, StyleVisible);
  }
}

void CRenderControl::EnableWindow(bool enable) {
  if (enable) {
    ModifyStyle(0, StyleDisabled);
  } else {
    ModifyStyle(StyleDisabled, 0);
  }
}

void CRenderControl::SetHideWhenHidingHUD(bool hide, bool recursive) {
  _hideWithHUD = hide;
  if (!recursive) return;
  for (CRenderControl* child : _children) child->SetHideWhenHidingHUD(hide, true);
}

bool CRenderControl::IsCursorHoverDescendants() const {
  if (_hover) return true;
  for (CRenderControl* child : _children) {
    if (child->IsCursorHoverDescendants()) return true;
  }
  return false;
}

// The single place where the derived rectangles are rebuilt. For a bordered control at (10, 20,
// 109, 49) the client rectangle starts as (0, 0, 99, 29) and shrinks to (1, 1, 98, 28); unless the
// scroll bars change it, the draw rectangle is then (0, 0, 97, 27).
void CRenderControl::SetLocalRect(QRectangle const& rect) {
  // Compared before the assignment below, which overwrites the old rectangle.
  const bool moved = _host && rect != _localRect;
  _localRect = rect;
  if (moved) framedamage::NoteLayout(*this);
  _clientRect = QRectangle(0, 0, rect.right - rect.left, rect.bottom - rect.top);
  if (_style & StyleBordered) {
    _clientRect = QRectangle(1, 1, _clientRect.right - 1, _clientRect.bottom - 1);
  }
  if (!(_style & StyleOwnVScroll)) _vScroll.ModifyRects(_clientRect, _localRect);
  _hScroll.ModifyRects(_clientRect, _localRect);
  // Computed after the scroll bars have been given the client rectangle, so that any space they
  // take from it is reflected here.
  _drawRect = Moved(_clientRect, -_clientRect.left, -_clientRect.top);
}

void CRenderControl::MoveWindow(int x, int y) {
  SetLocalRect(
      QRectangle(x, y, x + _localRect.right - _localRect.left, y + _localRect.bottom - _localRect.top));
  Invalidate();
  OnMove();
}

void CRenderControl::ResizeWindow(int width, int height) {
  // Edges are inclusive, hence the - 1: a width of 100 at left 10 gives right 109.
  SetLocalRect(
      QRectangle(_localRect.left, _localRect.top, _localRect.left + width - 1, _localRect.top + height - 1));
  Invalidate();
  OnResize();
}

QRectangle CRenderControl::GetClientRect() const {
  QRectangle rect = _clientRect;
  // The adjustment works on a copy; the stored rectangle stays as SetLocalRect left it.
  if (_resizeReference) _resizeReference->ComputeResizedRect(rect);
  return rect;
}

QRectangle CRenderControl::GetDrawRect() const {
  QRectangle rect = _drawRect;
  if (_resizeReference) _resizeReference->ComputeResizedRect(rect);
  return rect;
}

QRectangle CRenderControl::GetWindowRect() const {
  QRectangle rect = _localRect;
  // Starts at the parent because the local rectangle is already in the parent's space.
  // GetAbsClientRect starts at the control itself, since its client rectangle is relative to its
  // own corner.
  for (const CRenderControl* a = _parent; a; a = a->_parent)
    rect = Moved(rect, a->_localRect.left, a->_localRect.top);
  return rect;
}

QRectangle CRenderControl::GetAbsClientRect() const {
  QRectangle rect = GetClientRect();
  for (const CRenderControl* a = this; a; a = a->_parent)
    rect = Moved(rect, a->_localRect.left, a->_localRect.top);
  return rect;
}

void CRenderControl::ScreenToControl(QPoint& point) const {
  // Subtracts the corners that GetWindowRect adds up: with a parent at (100, 50) and the control
  // at (10, 20), point (115, 75) becomes (5, 5).
  for (const CRenderControl* a = this; a; a = a->_parent)
    point -= QPoint(a->_localRect.left, a->_localRect.top);
}

bool CRenderControl::IsIn(QPoint const& point) const {
  const QRectangle r = GetWindowRect();
  return point.x() >= r.left && point.x() <= r.right && point.y() >= r.top && point.y() <= r.bottom;
}

void CRenderControl::Invalidate() {
  for (CRenderControl* c = this; c; c = c->_parent) {
    // OnInvalidate is called only on the change from clean to dirty, but the walk does not stop at
    // a dirty control: an ancestor above it may have been refreshed and be clean.
    if (!c->_dirty) {
      c->_dirty = true;
      c->OnInvalidate();
    }
  }
  RequestRepaint();
}

void CRenderControl::InvalidateHierarchy() {
  // Goes down instead of up and notifies unconditionally, children first. Ancestors are not marked
  // and no repaint is requested.
  for (CRenderControl* child : _children) child->InvalidateHierarchy();
  _dirty = true;
  OnInvalidate();
}

void CRenderControl::OnResize() {
  if (_style & StyleTextureCached) {
    // The texture was built for the old size; with none left, the next Refresh builds one from the
    // new draw rectangle.
    delete _textureContext;
    _textureContext = nullptr;
  }
  _dirty = true;
}

bool CRenderControl::Hidden() const {
  return !(_style & StyleVisible) || (_hideWithHUD && _host && !_host->GetShowHUD());
}

void CRenderControl::DrawNonClient() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine && (_style & StyleBordered)) {
    std::unique_ptr<CLineDrawer> lines(engine->GetLineDrawer());
    if (lines) {
      lines->SetWidth(1.f);
      lines->Begin();
      lines->DrawLineRect(_localRect, CInterfaceDrawEngine::colorBlack);
      lines->End();
    }
  }
  if (!(_style & StyleOwnVScroll)) _vScroll.Draw();
  _hScroll.Draw();
}

void CRenderControl::DrawPickNonClient(unsigned& pickId) {
  // Four identifiers are reserved, two for each scroll bar: starting from 100, the vertical bar
  // has 100 and 101, the horizontal one 102 and 103, and the client area begins at 104.
  // OnNCLButtonDown relies on this numbering.
  _vScroll.DrawPick(pickId);
  _hScroll.DrawPick(pickId + 2);
  pickId += 4;
}

void CRenderControl::Draw() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine && (_style & StylePaintsAlpha)) {
    // The painted values must replace what is there, alpha included, so blending is set to a plain
    // copy. Afterwards fixed defaults are put back, not the state found on entry.
    engine->SetColorMask(Mask(15));
    engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
    Paint();
    engine->SetColorMask(Mask(7));
    engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
    return;
  }
  Paint();
}

void CRenderControl::Render() {
  if (Hidden()) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  const QPoint offset = GetDrawOffset();
  const QPoint c(_clientRect.left, _clientRect.top);
  DrawNonClient();
  const float tx = static_cast<float>(_localRect.left + c.x()),
              ty = static_cast<float>(_localRect.top + c.y());
  if (engine) engine->TranslateWorld(tx, ty, 0.f);
  if (_style & StyleTextureCached) {
    // Children are not visited in this branch: Refresh already painted them into the texture.
    // SpecialPaint still runs on each Render, on top of it.
    if (engine && _textureContext) {
      // The texture holds finished colours: draw it untinted, whatever colour the previous
      // drawing left current.
      engine->SetColor(CRenderEngine::_colorReset);
      engine->SetTexture(0, _textureContext->GetTextureID());
      engine->DrawRectUV(GetDrawRect(), 0.f, 1.f, 1.f, 0.f);
      engine->SetTexture(0, 0);
    }
    SpecialPaint();
  } else {
    // A control without a parent is not clipped, and neither is one with StyleNotClipped.
    const bool scissor = engine && !(_style & StyleNotClipped) && _parent;
    if (scissor) engine->PushInterfaceScissorRect(GetDrawRect(), false);
    if (engine) engine->TranslateWorld(static_cast<float>(offset.x()), static_cast<float>(offset.y()), 0.f);
    const QRectangle saved = _drawRect;
    // Shifted against the translation so that Paint sees the visible part in scrolled coordinates:
    // with a vertical offset of -40, rows 0 to 99 become 40 to 139. It is restored before the
    // children are drawn.
    _drawRect = Moved(_drawRect, -offset.x(), -offset.y());
    Draw();
    _drawRect = saved;
    RenderUsefulChildren();
    if (engine) engine->TranslateWorld(static_cast<float>(-offset.x()), static_cast<float>(-offset.y()), 0.f);
    if (scissor) engine->PopInterfaceScissorRect();
  }
  if (engine) engine->TranslateWorld(-tx, -ty, 0.f);
}

void CRenderControl::RenderPick(unsigned& pickId, bool flag) {
  if (Hidden()) return;
  // While a modal control is open, the root's direct children outside it are skipped with their
  // whole subtrees, so they cannot be picked.
  if (_host && _parent && _parent == GetRoot() && _host->GetModalTop() &&
      !BelongsToModal(_host->GetModalTop())) {
    return;
  }
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  // Under an empty scissor rectangle nothing this control or its descendants draw can be read
  // back (no picking draw leaves the interface scissor stack), so they are not drawn and take no
  // identifiers. Picking at one point makes that the case for every control away from it.
  if (engine && ClippedAway(*engine)) return;
  const unsigned first = pickId;
  DrawPickNonClient(pickId);
  const QPoint offset = GetDrawOffset();
  const float tx = static_cast<float>(_localRect.left + _clientRect.left);
  const float ty = static_cast<float>(_localRect.top + _clientRect.top);
  const bool scissor = engine && !(_style & StyleNotClipped) && _parent;
  if (engine) engine->TranslateWorld(tx, ty, 0.f);
  if (scissor) engine->PushInterfaceScissorRect(GetDrawRect(), flag);
  if (engine) engine->TranslateWorld(static_cast<float>(offset.x()), static_cast<float>(offset.y()), 0.f);
  if (!scissor || !ClippedAway(*engine)) {
    const QRectangle saved = _drawRect;
    _drawRect = Moved(_drawRect, -offset.x(), -offset.y());
    PaintPick(pickId);
    _drawRect = saved;
    // The control's range ends just before this value and starts where the previously appended one
    // ended. It must be appended before the children draw, since they advance the same counter.
    if (pickId > first && _host) _host->AppendPick(this, pickId & 0xFFFFFF);
    RenderPickUsefulChildren(pickId, flag);
  } else if (pickId > first && _host) {
    // Nothing of the client area can be hit, but the scroll bars have already taken identifiers;
    // the range is still recorded so that they resolve to this control.
    _host->AppendPick(this, pickId & 0xFFFFFF);
  }
  if (engine) engine->TranslateWorld(static_cast<float>(-offset.x()), static_cast<float>(-offset.y()), 0.f);
  if (scissor) engine->PopInterfaceScissorRect();
  if (engine) engine->TranslateWorld(-tx, -ty, 0.f);
}

void CRenderControl::RenderTextureContextAsPick(unsigned& pickId) {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (engine && _textureContext) {
    // The whole texture is drawn in one identifier's colour, so the control is picked as a single
    // part.
    engine->SetColor(GetPickColor_(pickId));
    CShaderManager* manager = CShaderManager::Get();
    CShaderProgram* program = manager ? manager->GetProgram(QStringLiteral("DrawPick")) : nullptr;
    if (program) program->Activate();
    engine->SetTexture(0, _textureContext->GetTextureID());
    engine->DrawRectUV(GetDrawRect(), 0.f, 1.f, 1.f, 0.f);
    engine->SetTexture(0, 0);
    if (program) program->Deactivate();
  }
  // Advances even when nothing was drawn, so the numbering does not depend on whether the texture
  // exists.
  ++pickId;
}

void CRenderControl::RenderUsefulChildren() {
  const std::vector<CRenderControl*> children = _children;
  for (CRenderControl* child : children) child->Render();
}

void CRenderControl::RenderPickUsefulChildren(unsigned& pickId, bool flag) {
  const std::vector<CRenderControl*> children = _children;
  for (CRenderControl* child : children) child->RenderPick(pickId, flag);
}

void CRenderControl::Refresh() {
  if (!_dirty || !(_style & StyleTextureCached)) return;
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  const QRectangle rect = GetDrawRect();
  if (!_textureContext) {
    // No texture is built for an empty rectangle, and the control stays dirty so that a later
    // Refresh tries again.
    if (rect.IsEmpty()) return;
    _textureContext = engine->BuildTextureContext(rect, 15, 0);
    if (!_textureContext) return;
  }
  // Cleared before painting, so that an Invalidate made by Paint or a child marks the control
  // dirty again instead of being lost.
  _dirty = false;
  framedamage::NoteWindow(*this);
  engine->_currentContext = _textureContext;
  _textureContext->BeginDraw();
  // The destructor ends the drawing on every way out of the function, an exception from Paint
  // included.
  struct EndDrawing {
    CRenderEngine* engine;
    CTextureContext* context;
    ~EndDrawing() {
      context->EndDraw();
      engine->_currentContext = nullptr;
    }
  } end{engine, _textureContext};
  engine->SetBlendFunc(EBlendFactor::One, EBlendFactor::Zero);
  engine->SetColorMask(Mask(15));
  engine->Clear(RGBAi{0, 0, 0, 0});
  engine->EnableBlend(true);
  engine->EnableDepthTest(false);
  engine->EnableCull(false);
  engine->EnableDepthWrite(false);
  engine->SetProjectionMatrix(glm::mat4(1.f));
  const float w = static_cast<float>(rect.Width()), h = static_cast<float>(rect.Height());
  glm::mat4 view(1.f);
  // Maps pixels to clip space with y pointing down: for a 200 by 100 rectangle, x 0 and 200 go to
  // -1 and 1, and y 0 and 100 go to 1 and -1.
  view[0][0] = 2.f / w;
  view[1][1] = -2.f / h;
  view[2][2] = 2.f;
  view[3][0] = -1.f;
  view[3][1] = 1.f;
  view[3][2] = 1.f;
  engine->SetViewMatrix(view);
  engine->SetColor(CRenderEngine::_colorReset);
  Paint();
  // The control's own painting was copied into the cleared texture; children are blended over it
  // from here on.
  engine->SetColorMask(Mask(7));
  engine->SetBlendFunc(EBlendFactor::SrcAlpha, EBlendFactor::OneMinusSrcAlpha);
  const std::vector<CRenderControl*> children = _children;
  for (CRenderControl* child : children) {
    // A child may leave its own colour current, which would tint the next one.
    engine->SetColor(CRenderEngine::_colorReset);
    child->Render();
  }
}

void CRenderControl::SetFocus() {
  if (_host) _host->SetFocus(this);
}

bool CRenderControl::HasFocus() const {
  return _host && _host->GetFocus() == this;
}

void CRenderControl::SetCapture() {
  if (_host) _host->SetCapture(this);
}

void CRenderControl::ReleaseCapture() {
  if (_host) _host->ReleaseCapture(this);
}

bool CRenderControl::HasCapture() const {
  return _host && _host->HasCapture(this);
}

CRenderControl* CRenderControl::GetActiveDialog() const {
  return _host ? _host->GetActiveDialog() : nullptr;
}

void CRenderControl::SetActiveDialog() {
  // Raised even when it is the active dialog already, or when there is no host.
  BringToFront();
  if (!_host) return;
  CRenderControl* active = _host->GetActiveDialog();
  if (active != this) {
    // Both dialogs are invalidated, so one that draws its active state differently is repainted on
    // losing it as well as on gaining it.
    if (active) active->Invalidate();
    _host->SetActiveDialog(this);
    Invalidate();
  }
}

void CRenderControl::SetModal() {
  if (_host) _host->PushModal(this);
  // Applied to the whole subtree, so a modal control stays visible while the HUD is hidden.
  SetHideWhenHidingHUD(false, true);
}

bool CRenderControl::LButtonDown(unsigned flags, QPoint point, unsigned part) {
  // Activation comes before the disabled check: a press on a disabled control still activates its
  // dialog and is reported as handled, though its handler is not called.
  ActivateDialog();
  if (!IsDisabled()) OnLButtonDown(flags, point, part);
  return true;
}

bool CRenderControl::LButtonDblClk(unsigned flags, QPoint point, unsigned part) {
  ActivateDialog();
  if (!IsDisabled()) OnLButtonDblClk(flags, point, part);
  return true;
}

bool CRenderControl::MButtonDown(unsigned flags, QPoint point, unsigned part) {
  ActivateDialog();
  if (!IsDisabled()) OnMButtonDown(flags, point, part);
  return true;
}

bool CRenderControl::RButtonDown(unsigned flags, QPoint point, unsigned part) {
  ActivateDialog();
  if (!IsDisabled()) OnRButtonDown(flags, point, part);
  return true;
}

bool CRenderControl::LButtonUp(unsigned flags, QPoint point, unsigned part) {
  // Unlike a press, a release does not activate the dialog.
  if (!IsDisabled()) OnLButtonUp(flags, point, part);
  return true;
}

bool CRenderControl::MButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (!IsDisabled()) OnMButtonUp(flags, point, part);
  return true;
}

bool CRenderControl::RButtonUp(unsigned flags, QPoint point, unsigned part) {
  if (!IsDisabled()) OnRButtonUp(flags, point, part);
  return true;
}

bool CRenderControl::MouseMove(unsigned flags, QPoint point, unsigned part) {
  // Hover and cursor are updated before the disabled check, so a disabled control still gets its
  // own cursor request although it returns false.
  _hover = true;
  SetCursorMode();
  if (IsDisabled()) return false;
  OnMouseMove(flags, point, part);
  return true;
}

bool CRenderControl::MouseWheel(unsigned flags, short delta, QPoint point) {
  if (IsDisabled()) return false;
  // The handler's own answer is passed on, so an enabled control can also decline the wheel.
  return OnMouseWheel(flags, delta, point);
}

int CRenderControl::GetScrollPos(int bar) const {
  // Bar 0 is the vertical one; any other value selects the horizontal one.
  return bar == 0 ? _vScroll.GetPos() : _hScroll.GetPos();
}

VScrollBar& CRenderControl::GetScrollInfo(int bar) {
  if (bar == 0) return _vScroll;
  return _hScroll;
}

void CRenderControl::SetScrollInfo(int bar, int pos, int page, int range, int step) {
  GetScrollInfo(bar).SetScrollInfo(pos, page, range, step);
}

void CRenderControl::SetScrollPos(int bar, int pos) {
  GetScrollInfo(bar).SetScrollPos(pos);
}

void CRenderControl::OnMouseMove(unsigned, QPoint, unsigned) {
  if (_owner) _owner->OnMouseMoveForResizement();
}

void CRenderControl::BringToFront() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // The end of the list is drawn last, hence on top.
  siblings.push_back(this);
  Invalidate();
}

void CRenderControl::BringToBack() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  // Already at the back: leaving here avoids a needless repaint.
  if (!siblings.empty() && siblings.front() == this) return;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  siblings.insert(siblings.begin(), this);
  Invalidate();
}

void CRenderControl::ActivateDialog() {
  // The base only passes the request upwards; it ends without effect at a control that has no
  // parent, unless an override on the way handles it.
  if (_parent) _parent->ActivateDialog();
}

void CRenderControl::SetCursorMode() {
  if (!_host) return;
  CControlHost::CursorOwner request;
  request.mode = 5;
  request.owner = this;
  request.cursor = GetControlCursor();
  // Kind 0 follows the pointer leaving, 4 is for a disabled control or one with StyleOwnVScroll,
  // and 3 for the rest. _hover must therefore be set before this method is called.
  request.kind = !_hover ? 0 : (IsDisabled() || (_style & StyleOwnVScroll)) ? 4 : 3;
  _host->RefreshCursorOwner(7, request);
}

void CRenderControl::OnNCLButtonDown(unsigned flags, QPoint point, unsigned part) {
  ActivateDialog();
  if (part < 2) {
    _vScroll.OnLButtonDown(flags, point, part);
  } else if (part < 4) {
    // Parts 2 and 3 become the horizontal bar's own 0 and 1. From 4 upwards a press only activates
    // the dialog.
    _hScroll.OnLButtonDown(flags, point, part - 2);
  }
}

void CRenderControl::OnMouseLeave(CRenderControl* newHover) {
  // Cleared first, so that the cursor request below is made with kind 0.
  _hover = false;
  SetCursorMode();
  if (_owner) _owner->OnMouseLeaveForResizement(newHover);
}
