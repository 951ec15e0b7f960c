#pragma once
// Base of every floating window: a texture-cached control with a dialog style word, up to three
// title buttons (close, help, options), dragging by its body, keeping on screen, docking below
// another dialog to form a vertical stack, activation on click, and one saved position per
// interface context through the registration that created it. Every dialog is in the dialog
// manager's set for its whole life. GUI thread only.

#include "ui/core/RenderControl.h"

#include <cstdint>

class CDialogPosition;
class CDialogRegBase;

class CRenderDialog : public CRenderControl {
 public:
  // Dialog style bits.
  enum : unsigned long {
    DialogFoldable = 0x10000000u,
    DialogOptionsButton = 0x08000000u,
    DialogCloseButton = 0x04000000u,
    DialogHelpButton = 0x02000000u,
    DialogActivationOnlyToFront = 0x01000000u,
    DialogFixedPosition = 0x00800000u,
    DialogKeepsPaintOrder = 0x00100000u,
  };
  // Names of the title buttons, which also are their tooltip texts.
  enum : unsigned { CloseButtonId = 138, HelpButtonId = 141, OptionsButtonId = 144 };

  CRenderDialog(CRenderControl* parent, const CLocalString& name);
  ~CRenderDialog() override;

  // Creates the title buttons the dialog style asks for (the options button when the registration
  // has a preference node). Run once, right after construction and SetRegistration.
  virtual void Init();
  virtual const QString& GetTitle() const;
  virtual int GetTitleIndent() const { return 0; }
  // The user-manual page of the dialog; the manual's root page unless the dialog has its own.
  virtual QString GetManualEntryURL() const;
  virtual bool KeepsOwnPosition() const { return false; }
  virtual bool CanDock() const { return true; }
  virtual bool DownDockedMoveIsForbidden() const { return false; }
  virtual bool IsChangingHovering() const { return false; }

  void ModifyDialogStyle(unsigned long add, unsigned long remove);
  unsigned long GetDialogStyle() const { return _dialogStyle; }
  CDialogRegBase* GetRegistration() const { return _registration; }
  void SetRegistration(CDialogRegBase* registration) { _registration = registration; }

  // Docks `lower` below this dialog (null undocks the current lower dialog), aligned on the left
  // edges or the right edges, and stores it in this dialog's saved position.
  void SetDockDown(CRenderDialog* lower, bool byLeft);
  // Places the lower dialog below this one; with keepX it keeps its x.
  void MoveDockedDownWindowThanksToDockNature(bool keepX);
  // Applies the drag rule once at the cursor with the current grab offsets.
  void MoveWindowUnderMouse();
  CRenderDialog* GetUpperDialog() const { return _upper; }
  CRenderDialog* GetLowerDialog() const { return _lower; }
  bool IsLowerDockedByLeft() const { return _lowerByLeft; }
  // Clears both dock links without touching the saved position (the manager rebuilds stacks).
  void ResetDockLinks();
  bool IsMoving() const { return _moving; }

  // The saved position of the current interface context: GetSavedPosition creates it, ...OrNot
  // answers null when missing. Both answer null without a registration or preferences document.
  CDialogPosition* GetSavedPosition() const;
  CDialogPosition* GetSavedPositionOrNot() const;
  // The current interface context (0 while no scene is open).
  static unsigned CurrentContext();

  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnMouseMove(unsigned flags, QPoint point, unsigned part) override;
  void OnLoseCapture() override;
  void BringToFront() override;
  void ActivateDialog() override;
  QRectangle GetMovingRect() override;
  void PaintPick(unsigned& pickId) override;
  void OnResize() override;
  void OnMove() override;
  void OnSizeBarMoved() override;
  void OnDestroy() override;
  void OnMenuButtonClicked(unsigned id) override;

 protected:
  int GetPushLeftShift() const { return _pushLeftShift; }

 private:
  void PlaceLower(bool keepX);

  bool _moving = false;
  QPoint _grabOffset;
  int _grabOffsetRight = 0;
  CRenderDialog* _upper = nullptr;
  CRenderDialog* _lower = nullptr;
  bool _lowerByLeft = true;
  CRenderDialog* _candidate = nullptr;
  bool _candidateByLeft = true;
  int _pushLeftShift = 0;
  CDialogRegBase* _registration = nullptr;
  unsigned long _dialogStyle = DialogFoldable;
};
