#pragma once
// How the Spinner's buttons work together: the mode group (one value, five buttons, the pushed one
// is the value's) and the toggle groups (several buttons in one place, of which one is shown at a
// time; a click advances the group). GUI thread only.

#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "transformui/SpinnerControls.h"
#include "ui/buttons/RenderButtonBehavior.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CCharacter;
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
  // Called at the start of every refresh of a toggle-and-switch button (GUI thread): brings the
  // shown button up to date when a change marked it stale.
  virtual void OnButtonRefresh() { TreatStale(); }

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

// The reverse-foot pair (flat, index 0; glued, index 1), shown while the last selected object is a
// reverse-foot controller, or constrained to one, that has a track in the current layer. The
// button of the sole's state at the current key shows, pushed (the glued button while the sole is
// glued, the flat one otherwise); the command of both toggles the foot. A pair without a track
// deactivates itself until the window activates it again.
class CSpinnerRFFlatGluedBehavior : public CSpinnerToggleBehavior {
 public:
  using CSpinnerToggleBehavior::CSpinnerToggleBehavior;

  bool ShouldNextButtonBeOn() override;
  bool OnDropSpecificTreatment() override { return true; }
  void RefreshVisibility() override;
  // Stores the flag and marks both buttons out of date; the next refresh shows the right one.
  void SetGroupActive(bool active) override;
  void OnButtonRefresh() override;
  // A change of another object (the selection, the layer) or a change of the track's keys that
  // turns the glued state marks the pair out of date. Any thread.
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;

  // The reverse-foot track of the scene's last selected object in the current layer (the
  // controller's own, or that of the controller its "Constraint" names), or null. Defined with the
  // reverse-foot controllers.
  static CDataObject* FindCurrentTrack();
  // Whether the sole of `track` (a reverse-foot track) is glued at the current key; false for null.
  static bool IsGlued(const CDataObject* track);

  CDataObject* GetTrack() const { return _track.Get(); }

 private:
  void Retarget();

  CReference<CDataObject> _track{this};
  CReference<CDataObject> _animation{this};
  std::atomic<bool> _lastGlued{false};
  std::atomic<bool> _needsRefresh{true};
};

// Buttons whose logic reads the Spinner preferences and the current character. The availability
// is asked again at every refresh of the button (CanActivate), so the button follows the current
// character, its pose and the selection without watching them.
class CSpinnerSwitchBehavior : public CRenderButtonBehavior, public CRefOwner {
 public:
  explicit CSpinnerSwitchBehavior(CRenderControl* button);

  bool ControlsEnabling() override { return true; }
  bool CanActivate() override { return IsAvailable(); }
  virtual bool IsAvailable() { return false; }
  // Enables or disables the button by IsAvailable now.
  void ApplyAvailability();

 protected:
  // The transform mode of the dialog manager's current character (GetCurrentTransformMode(false)),
  // 0 without one.
  static int CurrentCharacterTransformMode();

  CReference<CSpinnerPreferences> _preferences{this};
};

// The pivot button: available while the current character is in transform mode 2 or 4 (a pose, or
// the reference pose without bind pose); pushed while the "PivotMask" bit of that mode is on; a
// click turns the bit over.
class CSpinnerPivotBehavior : public CSpinnerSwitchBehavior {
 public:
  using CSpinnerSwitchBehavior::CSpinnerSwitchBehavior;

  bool IsAvailable() override;
  bool IsPushed() override;
  void OnDrop(bool inside) override;
};

// The sticky switches: available in move mode (as the rest of the program reads it) while the
// current character is in transform mode 2 or 4; the second-axis switch also needs sticky aim, the
// keep-direction switch both sticky aim and second axis. Pushed while their member is on; a click
// turns the member over.
class CSpinnerStickyBehavior : public CSpinnerSwitchBehavior {
 public:
  enum EWhich : int { StickyAim = 0, StickySecondAxis = 1, StickySecondAxisKeepDirection = 2 };
  CSpinnerStickyBehavior(CRenderControl* button, EWhich which);

  bool IsAvailable() override;
  bool IsPushed() override;
  void OnDrop(bool inside) override;

 private:
  EWhich _which;
};

class CSpinnerStickyAimBehavior : public CSpinnerStickyBehavior {
 public:
  explicit CSpinnerStickyAimBehavior(CRenderControl* button) : CSpinnerStickyBehavior(button, StickyAim) {}
};

class CSpinnerStickySecondAxisBehavior : public CSpinnerStickyBehavior {
 public:
  explicit CSpinnerStickySecondAxisBehavior(CRenderControl* button)
      : CSpinnerStickyBehavior(button, StickySecondAxis) {}
};

class CSpinnerStickySecondAxisKeepDirectionBehavior : public CSpinnerStickyBehavior {
 public:
  explicit CSpinnerStickySecondAxisKeepDirectionBehavior(CRenderControl* button)
      : CSpinnerStickyBehavior(button, StickySecondAxisKeepDirection) {}
};

// The face-drawer button: available while there is a current character and the last selected
// object is a blendshape face controller whose mesh has stored faces; pushed while a faces
// thumbnail dialog is open (the one it opened or one the user opened otherwise: it is looked up
// through the dialog manager, so a dialog closed by its own close button is never used after); a
// click opens one (and enters the blendshape face mode) or closes it. Defined with the blendshape
// faces.
class CSpinnerBlendshapeOpenBoxFaceDrawerBehavior : public CSpinnerSwitchBehavior {
 public:
  using CSpinnerSwitchBehavior::CSpinnerSwitchBehavior;

  bool IsAvailable() override;
  bool IsPushed() override;
  void OnDrop(bool inside) override;
};

// The discrete-step button: pushed while the discrete switch of the current mode's kind is on
// (move for 0, rotate for 1 and 3, scale for 2 and 4, none in the blendshape modes); a click turns
// it over.
class CSpinnerDiscreteBehavior : public CRenderButtonBehavior, public CRefOwner {
 public:
  explicit CSpinnerDiscreteBehavior(CRenderControl* button);

  bool IsPushed() override;
  void OnDrop(bool inside) override;

 private:
  CReference<CSpinnerPreferences> _preferences{this};
};

// The add-face button: its command stores the current face (drawing its picture from the mesh's
// point of view first); the button starts enabled only in a blendshape mode with the command
// possible, after which the command's own test enables it.
class CSpinnerCreateBlendshapeFaceBehavior : public CRenderButtonBehavior, public CRefOwner {
 public:
  explicit CSpinnerCreateBlendshapeFaceBehavior(CRenderControl* button);

 private:
  CReference<CSpinnerPreferences> _preferences{this};
};

// One of the rotate and scale buttons that come in pairs (plain and variant). Of each pair exactly
// one shows outside the blendshape modes: the variant while "Flags" chooses it and the transform
// mode allows it (5, 6 or 7), the plain one otherwise. A right click in those transform modes
// swaps the pair (and the mode, when the pair's mode is current).
class CRenderSpinnerButtonSwitch : public CRenderSpinnerButtonCorolla, public CRefOwner {
 public:
  // `mode`: 1 rotate, 2 scale, 3 rotate with inherent children, 4 compensated scale.
  CRenderSpinnerButtonSwitch(CRenderControl* parent, const CLocalString& name, const QString& image,
                             int mode);

  // Whether the button of `mode` (1 to 4) shows in Spinner mode `spinnerMode` with the
  // preferences' "TransformMode" and "Flags".
  static bool IsShownFor(int mode, int32_t spinnerMode, int32_t transformMode, uint32_t flags);

  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // A change of "Flags", "TransformMode" or "Mode" marks the visibility out of date (any thread).
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  // Applies the visibility rule when it is out of date, then the button's own refresh.
  void OnRefresh() override;
  // Shows or hides the button by the rule now (GUI thread), for the preferences' "Mode" or for
  // the Spinner mode `spinnerMode` when it is given.
  void ApplyVisibilityRule();
  void ApplyVisibilityRule(int32_t spinnerMode);

  int GetMode() const { return _mode; }
  bool IsVariant() const { return _isVariant; }

 private:
  CReference<CSpinnerPreferences> _preferences{this};
  uint32_t _variantBit;
  bool _isVariant;
  int _mode;
  std::atomic<bool> _stale{false};
};

// A button of a toggle group that also answers the right button (a right release changes the
// toggle as a left click does, without running the button's command). With the local-frame rule
// (the local-frame button) it is disabled, its icon grey, in the scale modes, whose frame is fixed.
class CRenderSpinnerButtonToggleAndSwitch : public CRenderSpinnerButtonCorolla, public CRefOwner {
 public:
  CRenderSpinnerButtonToggleAndSwitch(CRenderControl* parent, const CLocalString& name, const QString& image,
                                      bool localFrameRule);

  // The ordinary release, then a synthetic mouse move so that the button the toggle shows next
  // takes the hover at once.
  void OnLButtonUp(unsigned flags, QPoint point, unsigned part) override;
  void OnRButtonUp(unsigned flags, QPoint point, unsigned part) override;
  // The local-frame rule, the behaviour's OnButtonRefresh, then the button's own refresh.
  void OnRefresh() override;
  // Opaque grey (128) for a disabled button under the local-frame rule.
  void GetIconColor(RGBAi& colour, bool pushedLook) override;

  bool HasLocalFrameRule() const { return _localFrameRule; }

 protected:
  CReference<CSpinnerPreferences> _preferences{this};

 private:
  bool _localFrameRule;
};

// A toggle button that blinks while "Mode" is 6 (the blendshape sight): every 300 ms of its timer
// it swaps its own picture and its second picture. The timer runs only in that mode; when it stops
// the picture shown last stays.
class CRenderSpinnerButtonToggleAndSwitchAndBlink : public CRenderSpinnerButtonToggleAndSwitch {
 public:
  enum : unsigned { BlinkMilliseconds = 300 };

  CRenderSpinnerButtonToggleAndSwitchAndBlink(CRenderControl* parent, const CLocalString& name,
                                              const QString& image, const QString& secondImage);
  ~CRenderSpinnerButtonToggleAndSwitchAndBlink() override;

  // Starts the timer on entering mode 6 and stops it on leaving it, then the toggle's refresh.
  void OnRefresh() override;
  void OnTimer(unsigned& id) override;
  void OnTimerCreated(unsigned id) override;
  void OnResize() override;

  unsigned GetBlinkTimer() const { return _blinkTimer; }
  bool GetBlinkPhase() const { return _phase; }
  // The picture drawn now: the second one after an odd number of blinks.
  const QString& GetShownImageName() const { return _phase ? _secondImage : GetImageName(); }

 private:
  void StopBlinking();
  void ShowPhaseImage();

  QString _secondImage;
  bool _phase = false;
  unsigned _blinkTimer = 0;
};
