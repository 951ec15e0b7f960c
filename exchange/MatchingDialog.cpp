/*
 * Builds and refreshes a window that pairs each source row with a target row and keeps the
 * leftover targets in a stock list. Initialize passes the input to the matching base first, then
 * lets the three lists point at the base's row vectors, so a drop edits the matching state
 * directly. The controls are null until the first Initialize; later calls reuse them, wire them to
 * each other again and redraw them.
 */
#include "exchange/MatchingDialog.h"

#include "exchange/MatchingLists.h"
#include "render/RenderEngine.h"
#include "ui/controls/RenderSizeBar.h"
#include "ui/controls/RenderText.h"
#include "ui/core/HostServices.h"

#include <QCursor>

CDialogReg<CSloughToTargetDialog> CSloughToTargetDialog::DialogReg(nullptr, 0);

namespace {

// The ordinary interface text.
constexpr int kFont = 3;
// The labels' second style bit: a filled band behind the text.
constexpr unsigned long kLabelStyle = 0x40;

}  // namespace

CSloughToTargetDialog::CSloughToTargetDialog(CRenderControl* parent)
    : CSloughToTargetDialog(parent, TitleText) {}

CSloughToTargetDialog::CSloughToTargetDialog(CRenderControl* parent, unsigned name)
    : CGenericDialog(parent, CLocalString(name)) {
  SetTitle(QString(CLocalString(name)));
  ResizeWindow(CRenderEngine::SloughToTargetWindowWidth, CRenderEngine::SloughToTargetWindowHeight);
  ModifyDialogStyle(DialogFoldable | DialogCloseButton | DialogActivationOnlyToFront, 0);
}

CSloughToTargetDialog::~CSloughToTargetDialog() = default;

// Null turns the scene link off: a click in the source list selects nothing, and
// UpdateViewSelection runs no action. A derived window overrides this to turn the link on.
CDataObject* CSloughToTargetDialog::GetCharacterForList(const CSloughToTargetDialogSloughList*) {
  return nullptr;
}

void CSloughToTargetDialog::Initialize(const CLocalString& title, const CLocalString& sloughLabel,
                                       const std::vector<CDataObject*>& sloughs,
                                       const CLocalString& stockLabel, const std::vector<CDataObject*>& stock,
                                       const CLocalString& targetLabel, bool refresh) {
  SetTitle(QString(title));
  // Copies first: the caller may pass the window's own vectors.
  const std::vector<CDataObject*> sloughCopy = sloughs;
  const std::vector<CDataObject*> stockCopy = stock;
  CSloughToTargetMatching::Initialize(sloughCopy, stockCopy);

  // A refresh asked for before the lists exist falls through to the building branch, and lists
  // that already exist are not built twice.
  if (refresh && _sloughList) {
    _sloughList->ReplaceList(_sloughArray);
    _targetList->ReplaceList(_targetArray);
    _stockList->ReplaceList(_stockArray);
  } else if (!_sloughList) {
    for (const CLocalString* label : {&sloughLabel, &targetLabel, &stockLabel}) {
      auto* text = new CRenderText(this, *label, CHostServices::GetFont(kFont), RGBAi{55, 55, 54, 255},
                                   RGBAi{7, 7, 7, 255}, CRenderEngine::RenderTextOffset);
      text->ModifyStyle(kLabelStyle, 0);
      _labels.push_back(text);
    }
    _sloughList = new CSloughToTargetDialogSloughList(this, _sloughArray, CLocalString(SloughListName));
    _targetList = new CSloughToTargetDialogTargetList(this, _targetArray, CLocalString(TargetListName));
    _stockList = new CSloughToTargetDialogStockList(this, _stockArray, CLocalString(StockListName));
    _sizeBar = new CRenderSizeBar(this, CLocalString(SizeBarName), CLocalString(TargetListName));
  }
  _sizeBar->SetBarOffset(CRenderEngine::SloughToTargetWindowHeight - CRenderEngine::SizeBarHeight);
  // Source and target rows scroll as one, each list passing its position to the other. The stock
  // and the target column need each other for drags.
  _sloughList->SetScrollSynchroList(_targetList);
  _targetList->SetScrollSynchroList(_sloughList);
  _targetList->SetStockList(_stockList);
  _stockList->SetTargetList(_targetList);
  for (CRenderListCtrl* list :
       {static_cast<CRenderListCtrl*>(_sloughList), static_cast<CRenderListCtrl*>(_targetList),
        static_cast<CRenderListCtrl*>(_stockList)}) {
    list->RequestScrollUpdate();
    list->Invalidate();
  }
  InitPosition();
}

QCursor CSloughToTargetDialog::GetControlCursor() {
  // The size bar is null before the first Initialize; the arrow is answered then.
  if (_sizeBar && _sizeBar->IsCursorHover()) return QCursor(Qt::SizeVerCursor);
  return QCursor(Qt::ArrowCursor);
}
