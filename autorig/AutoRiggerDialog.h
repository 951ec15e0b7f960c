#pragma once
// The auto-rigger dialog ("AUTO RIG"): the tool window of an open auto-rigger in the rigging
// context. It shows the auto-rigger state and edits it through commands (the joint naming type,
// the numbers of spine joints, fingers and joints per finger), offers the drag button from which
// the hot points are dragged onto the meshes one after the other, and starts the two generation
// steps ("CActionAutoRigger", then "CActionAutoRigger2", run by their registered names). It opens
// and closes by itself: it is shown exactly while the current scene is in the rigging context and
// holds an auto-rigger state. GUI thread only.

#include "objectmodel/AccessorSubscriptor.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/controls/RenderComboText.h"
#include "ui/controls/RenderText.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <QString>

#include <vector>

class CHotPoint;
struct InterfaceTexture;

// The registration: whenever the dialog manager looks at the interface context's dialogs it asks
// this one to open, refresh or close the dialog itself, never from saved positions.
template <class T>
class CDialogAutoRiggerReg : public CDialogReg<T> {
 public:
  CDialogAutoRiggerReg(typename CDialogReg<T>::PrefNodeFunction settings) : CDialogReg<T>(settings, 0) {}
  bool RestoreForContext(CRenderDialog* openDialog) override { return T::RefreshForContext(openDialog); }
};

// The button the hot points are dragged from: it reads the next expected body point, or "Hotpoint
// set up done!" once every expected hot point is placed.
class CRenderTextAutoRiggerDragButton : public CRenderText {
 public:
  // The fifteen body points in placement order.
  static const char* const Labels[15];
  // Style bit: hot points remain to be placed.
  enum : unsigned long { StyleHotPointsLeft = 0x20ul };
  // "Hotpoint set up done!".
  enum : unsigned { DoneText = 93 };

  CRenderTextAutoRiggerDragButton(CRenderControl* parent, const CLocalString& name, const QString& image);

  // Expects the first `n` labels (5 to 15); trims the placed hot points beyond them through
  // "CActionAutoRiggerUpdateHotPoints".
  void UpdateHotPointNames(int n);
  // The text: the next expected label, or the done text.
  void UpdateButtonTextAndHotPoint();
  // Mirrors the auto-rigger state's hot points.
  void UpdateHotPoints();
  bool AreHotPointsSet() const { return !(GetStyle() & StyleHotPointsLeft); }
  int GetExpectedCount() const { return _expected; }
  const std::vector<CHotPoint*>& GetPlacedHotPoints() const { return _placed; }

  // Starts the hot point tool for the next expected label.
  void OnLButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void Paint() override;

 private:
  QString _image;
  InterfaceTexture* _picture = nullptr;
  int _expected = 5;
  std::vector<CHotPoint*> _placed;
};

// A text combo of the dialog: a choice of the user runs its command; the dialog's own updates do
// not.
class CRenderAutoRiggerCombo : public CRenderComboTextString {
 public:
  CRenderAutoRiggerCombo(CRenderControl* parent, const CLocalString& name, const std::vector<QString>& texts);
  // Shows `index` without running the command.
  void ShowSelection(int index);
  void WriteValue() override;
  // Every item's tooltip is the combo's own name text.
  void GetDropListToolTipText(unsigned index, QString& text) const override;

 protected:
  // The command of a user's choice.
  virtual void RunChoice(int index) = 0;

 private:
  bool _showing = false;
};

class CRenderComboSkeletonType : public CRenderAutoRiggerCombo {
 public:
  explicit CRenderComboSkeletonType(CRenderControl* parent);
  // The hovered item's own tooltip.
  void GetDropListToolTipText(unsigned index, QString& text) const override;

 protected:
  void RunChoice(int index) override;

 private:
  std::vector<QString> _tooltips;
};

// A combo of joint counts "1" to "10", "3" shown at first: a choice runs the command registered as
// `command` with the count.
class CRenderAutoRiggerJointCountCombo : public CRenderAutoRiggerCombo {
 public:
  CRenderAutoRiggerJointCountCombo(CRenderControl* parent, const CLocalString& name, unsigned firstNumberText,
                                   const char* command);

 protected:
  void RunChoice(int index) override;

 private:
  const char* _command;
};

class CRenderSpineJointNumberComboBox : public CRenderAutoRiggerJointCountCombo {
 public:
  explicit CRenderSpineJointNumberComboBox(CRenderControl* parent);
};

class CRenderPhalanxJointNumberComboBox : public CRenderAutoRiggerJointCountCombo {
 public:
  explicit CRenderPhalanxJointNumberComboBox(CRenderControl* parent);
};

class CRenderFingersNumberComboBox : public CRenderAutoRiggerCombo {
 public:
  CRenderFingersNumberComboBox(CRenderControl* parent, CRenderTextAutoRiggerDragButton* dragButton);
  // The expected hot points for a fingers choice: 5 for "None" and "Auto", else 5 + fingers.
  static int ExpectedHotPoints(int index) { return index < 2 ? 5 : index + 4; }

 protected:
  void RunChoice(int index) override;

 private:
  CRenderTextAutoRiggerDragButton* _dragButton;
};

// The first generation step's button: enabled once every expected hot point is placed while the
// character to rig shows a pose other than its reference pose or has no bind pose (modes 2, 4).
class CRenderButtonAutoRiggerSkeletonGeneration : public CRenderButtonStampBox {
 public:
  CRenderButtonAutoRiggerSkeletonGeneration(CRenderControl* parent,
                                            CRenderTextAutoRiggerDragButton* dragButton,
                                            CRenderComboSkeletonType* typeCombo);
  void OnRefresh() override;
  bool IsStepAvailable();

 private:
  CRenderTextAutoRiggerDragButton* _dragButton;
  CRenderComboSkeletonType* _typeCombo;
};

// The second step's button: enabled with the first step's, or once the character has joints.
class CRenderButtonAutoRiggerIKGeneration : public CRenderButtonStampBox {
 public:
  CRenderButtonAutoRiggerIKGeneration(CRenderControl* parent,
                                      CRenderButtonAutoRiggerSkeletonGeneration* first);
  void OnRefresh() override;
  bool IsStepAvailable();

 private:
  CRenderButtonAutoRiggerSkeletonGeneration* _first;
};

class CAutoRiggerDialog : public CGenericDialog, public CAccessorSubscriptor {
 public:
  static CDialogAutoRiggerReg<CAutoRiggerDialog> DialogReg;
  // Texts: the title, the two step buttons, the close button.
  enum : unsigned { TitleText = 72, FirstStepId = 70, SecondStepId = 71, CloseButtonId = 138 };
  // The joint naming types.
  enum SkeletonType { UE4Skeleton = 0, UnitySkeleton = 1, CustomSkeleton = 2 };

  explicit CAutoRiggerDialog(CRenderControl* parent);
  ~CAutoRiggerDialog() override;

  // The registration's refresh: in the rigging context with an auto-rigger state, the open dialog
  // follows the state, or the dialog opens centred on the GL host with the focus; otherwise an
  // open dialog closes. Always true.
  static bool RefreshForContext(CRenderDialog* openDialog);

  // Brings every control in line with the auto-rigger state.
  void UpdateWithManagerValues();

  void OnMenuButtonClicked(unsigned id) override;
  QString GetManualEntryURL() const override;
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

  CRenderTextAutoRiggerDragButton* GetDragButton() const { return _dragButton; }
  CRenderComboSkeletonType* GetTypeCombo() const { return _type; }
  CRenderSpineJointNumberComboBox* GetSpineCombo() const { return _spine; }
  CRenderFingersNumberComboBox* GetFingersCombo() const { return _fingers; }
  CRenderPhalanxJointNumberComboBox* GetPhalanxCombo() const { return _phalanx; }
  CRenderButtonAutoRiggerSkeletonGeneration* GetFirstStepButton() const { return _firstStep; }
  CRenderButtonAutoRiggerIKGeneration* GetSecondStepButton() const { return _secondStep; }

 private:
  void RunFirstStep();
  void RunSecondStep();

  CRenderTextAutoRiggerDragButton* _dragButton = nullptr;
  CRenderComboSkeletonType* _type = nullptr;
  CRenderSpineJointNumberComboBox* _spine = nullptr;
  CRenderFingersNumberComboBox* _fingers = nullptr;
  CRenderPhalanxJointNumberComboBox* _phalanx = nullptr;
  CRenderButtonAutoRiggerSkeletonGeneration* _firstStep = nullptr;
  CRenderButtonAutoRiggerIKGeneration* _secondStep = nullptr;
};
