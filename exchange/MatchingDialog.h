#pragma once
// The matching window: the sources one row each, beside each source its target or an empty slot,
// and the stock of the targets in no row. The user drags targets between the stock and the target
// column and within the column; every drop records the decision and reruns the name matching.
// The window applies nothing by itself: a derived window adds its confirm button, enables it
// through EnableButtons and reads the rows (Sloughs(), Targets()) when it is pressed. Closing it
// with the title-bar close button discards the pairing. GUI thread only.

#include "exchange/SloughToTarget.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CRenderSizeBar;
class CSloughToTargetDialogSloughList;
class CSloughToTargetDialogStockList;
class CSloughToTargetDialogTargetList;

class CSloughToTargetDialog : public CGenericDialog, public CSloughToTargetMatching {
 public:
  enum : unsigned {
    TitleText = 636,
    SloughListName = 634,
    StockListName = 698,
    TargetListName = 699,
    SizeBarName = 471,
    DragTargetText = 637,
  };
  static CDialogReg<CSloughToTargetDialog> DialogReg;

  explicit CSloughToTargetDialog(CRenderControl* parent);
  ~CSloughToTargetDialog() override;

  // The title replaces the window's title text. Starts (refresh false: builds the labels, the three lists and
  // the size bar) or restarts (refresh true: the same controls show the new vectors) a matching of `sloughs`
  // against `stock`, and runs the name matching and the hierarchy check.
  void Initialize(const CLocalString& title, const CLocalString& sloughLabel,
                  const std::vector<CDataObject*>& sloughs, const CLocalString& stockLabel,
                  const std::vector<CDataObject*>& stock, const CLocalString& targetLabel, bool refresh);

  // True stops the lists from mirroring their selection into the scene.
  virtual bool ForbidViewSelectionSync() const { return false; }
  // The object whose scene a list's selection is mirrored to; null leaves the scene alone.
  virtual CDataObject* GetCharacterForList(const CSloughToTargetDialogSloughList* list);

  QCursor GetControlCursor() override;

  CSloughToTargetDialogSloughList* GetSloughList() const { return _sloughList; }
  CSloughToTargetDialogTargetList* GetTargetList() const { return _targetList; }
  CSloughToTargetDialogStockList* GetStockList() const { return _stockList; }
  CRenderSizeBar* GetSizeBar() const { return _sizeBar; }
  // The rows the lists edit in place.
  std::vector<CDataObject*>& TargetRows() { return _targetArray; }
  std::vector<CDataObject*>& StockRows() { return _stockArray; }
  bool IsInConflict(unsigned row) const { return !IsMatchAccepted(row); }

 protected:
  // A window named by text `name` (its placement and saved position are those of that name).
  CSloughToTargetDialog(CRenderControl* parent, unsigned name);

  CRenderSizeBar* _sizeBar = nullptr;
  CSloughToTargetDialogTargetList* _targetList = nullptr;
  CSloughToTargetDialogSloughList* _sloughList = nullptr;
  CSloughToTargetDialogStockList* _stockList = nullptr;
  std::vector<CRenderControl*> _labels;
};
