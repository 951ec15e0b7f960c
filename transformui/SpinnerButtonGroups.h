#pragma once
// How the Spinner's buttons work together: the mode group (one value, five buttons, the pushed one
// is the value's) and the toggle groups (several buttons in one place, of which one is shown at a
// time; a click advances the group). GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonBehavior.h"

#include <atomic>
#include <vector>

class CRenderSpinnerButtonCorolla;
class CSpinnerButtonBehavior;
class CSpinnerPreferences;

// A value chosen by a group of buttons: button i pushed means value i.
class CSpinnerButtonValueBase {
 public:
  CSpinnerButtonValueBase() = default;
  virtual ~CSpinnerButtonValueBase() = default;
  CSpinnerButtonValueBase(const CSpinnerButtonValueBase&) = delete;
  CSpinnerButtonValueBase& operator=(const CSpinnerButtonValueBase&) = delete;

  virtual void SetValue(int value) = 0;
  virtual int GetValue() const = 0;
  // Shows the value on the buttons: values 5 to 8 change nothing; a value whose button is hidden
  // falls back to 0; then exactly the value's button looks pushed, and every button is enabled
  // unless its disabled bit is set.
  virtual void NotifyValueChanged();

  // Gives each button a behaviour of this group (its index, not pushed) and clears the disabled
  // bits; the group is then dirty.
  void GroupButtons(CRenderSpinnerButtonCorolla* const* buttons, size_t count);
  // The value becomes the pushed button's index; every other button is released.
  void OnButtonPushed(CSpinnerButtonBehavior* pushed);
  // NotifyValueChanged when dirty, then clean.
  void TreatRefresh();
  bool IsDirty() const { return _dirty; }
  void SetDirty() { _dirty = true; }
  void SetDisabled(size_t index, bool disabled);
  const std::vector<CSpinnerButtonBehavior*>& GetBehaviors() const { return _behaviors; }

 protected:
  std::vector<CSpinnerButtonBehavior*> _behaviors;
  std::vector<bool> _disabled;
  bool _dirty = true;
  int _option = 0;
};

// The mode group: the value is the Spinner preferences' "Mode".
class CSpinnerMRSValue : public CSpinnerButtonValueBase, public CRefOwner {
 public:
  explicit CSpinnerMRSValue(CSpinnerPreferences* preferences);

  void SetValue(int value) override;
  int GetValue() const override;

 private:
  CReference<CSpinnerPreferences> _preferences{this};
};

// A button of a value group: a release inside pushes it and sets the group's value.
class CSpinnerButtonBehavior : public CRenderButtonBehavior {
 public:
  CSpinnerButtonBehavior(CRenderControl* button, CSpinnerButtonValueBase* group, bool pushed, int index,
                         int option);

  void OnDrop(bool inside) override;
  bool IsPushed() override { return _pushed; }
  void SetPushed(bool pushed) { _pushed = pushed; }
  int GetIndex() const { return _index; }

 private:
  CSpinnerButtonValueBase* _group;
  bool _pushed;
  int _index;
  int _option;
};

// A button of a toggle group: the buttons share one place; the behaviour decides which is shown
// and what a click changes. A change of the preference node refreshes which button is shown.
class CSpinnerToggleBehavior : public CRenderButtonBehavior, public CRefOwner {
 public:
  CSpinnerToggleBehavior(const std::vector<CRenderSpinnerButtonCorolla*>& buttons, int index,
                         CSpinnerPreferences* preferences);

  bool IsPushed() override { return ShouldNextButtonBeOn(); }
  // A release inside that the group treats refreshes which button is shown.
  void OnDrop(bool inside) override;

  virtual bool ShouldNextButtonBeOn() = 0;
  virtual bool OnDropSpecificTreatment() { return false; }
  virtual void RefreshVisibility() = 0;
  virtual void SetGroupActive(bool active);
  // Marks the shown button out of date: a change may arrive from the command thread, so the
  // window's refresh brings it up to date (TreatStale) on the GUI thread.
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void TreatStale();

  bool IsGroupActive() const { return _active; }
  int GetIndex() const { return _index; }

 protected:
  std::vector<CRenderSpinnerButtonCorolla*> _buttons;
  int _index;
  int _count;
  CReference<CSpinnerPreferences> _preferences{this};
  bool _active = true;
  std::atomic<bool> _stale{false};
};

// The frame buttons (local, world, screen): the button of the current mode's frame is shown (the
// local one in the scale modes, whose frame is fixed); a click cycles the frame.
class CSpinnerToggleFrameBehavior : public CSpinnerToggleBehavior {
 public:
  using CSpinnerToggleBehavior::CSpinnerToggleBehavior;

  bool ShouldNextButtonBeOn() override;
  bool OnDropSpecificTreatment() override;
  void RefreshVisibility() override;

  // Copies the current mode's frame to the modes 0, 1 and 3 while "SyncMoveRotateModes" is on.
  static void OnSyncMoveRotateModesIsActivated();
};

// The blendshape camera pair (sight calibration, point of view): the point-of-view button shows in
// the sight mode (6), the calibration button otherwise.
class CSpinnerBlendShapesCameraButtonBehavior : public CSpinnerToggleBehavior {
 public:
  using CSpinnerToggleBehavior::CSpinnerToggleBehavior;

  bool ShouldNextButtonBeOn() override;
  bool OnDropSpecificTreatment() override;
  void RefreshVisibility() override;
};
