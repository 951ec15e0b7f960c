#pragma once
// The settings pop-up: a small window attached to another dialog (its owner) showing the page of
// one preference node. It follows its owner on every refresh, shows the owner's title, is destroyed
// with its owner and closes with its gear button, giving the owner back the activation. It opens
// below the owner unless there is no room under the host's bottom edge. GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <QPoint>

class CDataObjectRegBase;
class CRenderButtonStamp;
struct InterfaceTexture;

class CSettingsDialog : public CGenericDialog {
 public:
  // Name of the gear button that closes the pop-up.
  static constexpr unsigned CloseSettingsId = 140;
  static CDialogReg<CSettingsDialog> DialogReg;

  explicit CSettingsDialog(CRenderControl* parent);

  // Shows the page of the preferences document's node of class `nodeClass` for `owner`.
  // `offset` (null: (0, 0)) is the pop-up's place relative to the owner's top-left corner; `width`
  // 0xFFFFFFFF keeps the current width; `topOffset` is the room above the first row and, when not
  // 0, keeps the pop-up below its owner. `nodeClass` must be a node class with a page: a class
  // without node or page gives an empty pop-up.
  void Open(CRenderDialog* owner, CDataObjectRegBase* nodeClass, const QPoint* offset, int topOffset,
            unsigned width);

  CRenderDialog* GetOwnerDialog() const { return _owner; }
  bool IsOpenAbove() const { return _openAbove; }
  const QPoint& GetOffset() const { return _offset; }
  CRenderButtonStamp* GetCloseButton() const { return _closeButton; }
  // Where the page's first row starts after the last Open.
  int GetPageTop() const { return _pageTop; }

  void OnRefresh() override;
  void OnGetFocus() override;
  void OnLoseFocus() override;
  void OnInvalidate() override;
  void OnMenuButtonClicked(unsigned id) override;
  void OnDestroy() override;
  void Paint() override;

 private:
  bool IsActiveWithOwner() const;

  InterfaceTexture* _borderFillTexture;
  InterfaceTexture* _borderTexture;
  CRenderDialog* _owner = nullptr;
  bool _openAbove = false;
  QPoint _offset;
  CRenderButtonStamp* _closeButton;
  int _pageTop = 0;
};
