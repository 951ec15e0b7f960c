/*
 * Sizes a box from its wrapped message, places its buttons and lets a caller wait for the answer.
 * Run lends the box pointers to locals of its own; FinishWait writes the result through them,
 * quits the loop and clears them, so the first result wins and later calls do nothing. A click
 * runs the hook, then FinishWait, then DestroyWindow. Boxes kept on top are raised again whenever
 * a box is made, in the drawing order and in the modal stack alike.
 */
#include "ui/dialogs/RenderMsgBox.h"

#include "render/InterfaceDrawEngine.h"
#include "render/RenderEngine.h"
#include "render/RenderingFont.h"
#include "ui/core/ControlHost.h"
#include "ui/core/ControlPaint.h"
#include "ui/core/HostServices.h"
#include "ui/buttons/RenderButtonText.h"

#include <QEventLoop>
#include <QOpenGLFunctions_3_3_Core>

#include <algorithm>
#include <vector>

using E = CInterfaceDrawEngine;

namespace {

constexpr int kTextFont = 3;

// Boxes made so far, to rank the boxes kept on top.
unsigned long long s_boxesMade = 0;

}  // namespace

CRenderMsgBox::CRenderMsgBox(CRenderControl* parent, const QString& message, unsigned flags,
                             const CLocalString& okCaption, bool modal)
    : CRenderControl(parent, 1020), _flags(flags), _madeRank(++s_boxesMade), _message(message) {
  ModifyStyle(StyleTextureCached, 0);
  const QRectangle client = CHostServices::GetClientRect();
  const int W = client.right - client.left + 1, H = client.bottom - client.top + 1;
  const int h = CHostServices::GetFontHeight(kTextFont);
  QRectangle box;
  if (CRenderingFont* font = CHostServices::GetFont(kTextFont))
    font->ComputeFormattedTextBox(_message, static_cast<unsigned>(std::max(W, 0)), box);
  const int tw = box.IsEmpty() ? 0 : box.right - box.left + 1;
  const int th = box.IsEmpty() ? 0 : box.bottom - box.top;

  const QString caption = QString(okCaption).isEmpty() ? QString(CLocalString(7)) : QString(okCaption);
  // The button's own width is read before it is resized further down, because the final width is
  // derived from it.
  _ok = new CRenderButtonText(this, IdOk, caption);
  const int bw = _ok->GetLocalRect().Width();
  const int bh = h + h / 2;
  if (!(flags & FlagNoCancel)) _cancel = new CRenderButtonText(this, IdCancel, QString(CLocalString(5)));

  _width = tw + 2 * CRenderEngine::MsgBoxHorizontalOffset;
  // Room for the text, a button row and spare space. With h = 16, bh is 24, so the buttons are 48
  // high and the row counts 49.
  _height = th + (2 * bh + 1) + CRenderEngine::MsgBoxVerticalOffset + h;
  ResizeWindow(_width, _height);
  MoveWindow((W - _width) / 2, (H - _height) / 2);

  // One width serves both buttons: h = 16 and bw = 40 give 112.
  const int C = 2 * (h + bw);
  const int top = _height - 2 * bh - CRenderEngine::MsgBoxOKCancelButtonsOffsetTop;
  for (CRenderButtonText* button : {_ok, _cancel}) {
    if (button) button->ResizeWindow(C, 2 * bh);
  }
  if (!_cancel) {
    _ok->MoveWindow((_width - C) / 2, top);
  } else {
    // The two buttons and their gap are centred as one block. With a width of 400, C = 112 and a
    // gap of 10, OK starts at 83 and Cancel at 205, which leaves 83 on the right too.
    const int x0 = (_width - 2 * C - CRenderEngine::MsgBoxOKCancelButtonsGap) / 2;
    _ok->MoveWindow(x0, top);
    _cancel->MoveWindow(x0 + C + CRenderEngine::MsgBoxOKCancelButtonsGap, top);
  }
  // This must come before the raise, which reorders only the boxes it finds on the modal stack.
  if (modal) SetModal();
  // A box opened while one kept on top shows goes under it.
  RaiseBoxesKeptOnTop(parent);
}

void CRenderMsgBox::SetKeptOnTop(bool keptOnTop) {
  _keptOnTop = keptOnTop;
  RaiseBoxesKeptOnTop(GetParent());
}

void CRenderMsgBox::RaiseBoxesKeptOnTop(CRenderControl* parent) {
  if (!parent) return;
  std::vector<CRenderMsgBox*> boxes;
  for (CRenderControl* child : parent->GetChildren()) {
    auto* box = dynamic_cast<CRenderMsgBox*>(child);
    // A box already waiting for destruction is left out, so it is not raised over live ones.
    // Without a host a box counts as live.
    if (box && box->_keptOnTop && !(box->GetHost() && box->GetHost()->IsPendingDestruction(box)))
      boxes.push_back(box);
  }
  if (boxes.empty()) return;
  // Earlier raises can change the order of the children, so the rank decides. Ranks are unique, so
  // there are no ties.
  std::sort(boxes.begin(), boxes.end(),
            [](const CRenderMsgBox* a, const CRenderMsgBox* b) { return a->_madeRank < b->_madeRank; });
  const std::vector<CRenderControl*> kept(boxes.begin(), boxes.end());
  for (CRenderControl* box : kept) box->BringToFront();

  CControlHost* host = parent->GetHost();
  if (!host) return;
  // The modal stack can only be pushed and popped: it is rebuilt with the kept boxes last.
  const std::vector<CRenderControl*> stack = host->GetModalStack();
  // The others keep their order and the kept boxes follow by rank: A, K2, B, K1 becomes A, B, K1,
  // K2. A kept box that is not modal is not on the stack and is not added.
  std::vector<CRenderControl*> order;
  for (CRenderControl* modal : stack)
    if (std::find(kept.begin(), kept.end(), modal) == kept.end()) order.push_back(modal);
  for (CRenderControl* box : kept)
    if (std::find(stack.begin(), stack.end(), box) != stack.end()) order.push_back(box);
  if (order == stack) return;
  // The count comes from the copy taken above, which does not shrink as the host's stack is
  // popped.
  for (size_t i = 0; i < stack.size(); ++i) host->PopModal();
  for (CRenderControl* modal : order) host->PushModal(modal);
}

CRenderMsgBox::~CRenderMsgBox() {
  // Covers a box deleted while a Run still waits; after an earlier FinishWait the pointers are
  // null and this does nothing.
  FinishWait(IdCancel);
}

// The pointers are null when no Run waits. They are cleared because they refer to locals that end
// with Run. Quitting only asks the loop to stop, so the rest of the click handler still runs
// before Run returns.
void CRenderMsgBox::FinishWait(unsigned result) {
  if (_result) *_result = result;
  if (_done) *_done = true;
  if (_loop) _loop->quit();
  _done = nullptr;
  _result = nullptr;
  _loop = nullptr;
}

void CRenderMsgBox::OnDestroy() {
  // A box destroyed by anything else than its buttons counts as cancelled.
  FinishWait(IdCancel);
}

void CRenderMsgBox::OnMenuButtonClicked(unsigned id) {
  if (id == IdCancel) {
    OnMenuButtonCancelClicked();
  } else if (id == IdOk) {
    OnMenuButtonOkClicked();
  } else {
    // Derived boxes pass the identifiers of their extra controls through here; returning keeps the
    // box open and its Run waiting.
    return;
  }
  // The result is set first: destruction below ends the wait as a cancel otherwise.
  FinishWait(id);
  DestroyWindow();
}

// Supports one wait per box at a time, since a second call would replace the pointers of the
// first. The box is being destroyed or gone once this returns, so read nothing from it afterwards.
unsigned CRenderMsgBox::Run(CRenderMsgBox* box) {
  if (!box) return IdCancel;
  bool done = false;
  unsigned result = IdCancel;
  QEventLoop loop;
  box->_done = &done;
  box->_result = &result;
  box->_loop = &loop;
  if (!done) loop.exec();
  return result;
}

void CRenderMsgBox::PaintBackground() {
  CRenderEngine* engine = CRenderEngine::GetOrNot();
  if (!engine) return;
  engine->SetBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, 0, 0);
  CInterfaceDrawEngine* look = CInterfaceDrawEngine::Get();
  const QRectangle draw = GetDrawRect();
  look->DrawBackGradient(draw, false, E::colorBackTop, E::colorBackBottom);
  look->DrawBorders(draw, look->stampCornerFill, look->stampCorner, E::colorBlack);
}

void CRenderMsgBox::PaintMessage(const QRectangle& rect) {
  if (CRenderingFont* font = CHostServices::GetFont(kTextFont))
    font->PaintFormattedText(_message, rect, E::colorText, E::colorText);
}

void CRenderMsgBox::Paint() {
  if (!CRenderEngine::GetOrNot()) return;
  PaintBackground();
  const int h = CHostServices::GetFontHeight(kTextFont);
  PaintMessage(controlpaint::Moved(
      GetDrawRect(), CRenderEngine::MsgBoxHorizontalOffset - CRenderEngine::MsgBoxHorizontalFirstOffset, h));
}

void CRenderMsgBox::PaintPick(unsigned& pickId) {
  RenderTextureContextAsPick(pickId);
}
