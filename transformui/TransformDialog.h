#pragma once
// The Transform window, the channel box of the selection: one row per animation channel of the last
// selected 3D object (move, rotate and scale X, Y, Z, the four angle channels of IK and reverse-foot
// controllers, the space-switching channel, the two blendshape channels and the camera field of
// view), each with its value edit, its check box in the window's channel selection and its key or
// Curveboard switch; eight group buttons that change the channel selection a group at a time; and
// six command buttons that run the channel and key commands on the selected channels (reset, copy,
// paste, insert after key, mirror, reset and freeze). Nothing in the window writes data itself:
// every change runs a command.
//
// The window recomputes what it shows (Update) at most once per refresh, and only after something
// marked it out of date: the selection, the current layer, a change of any track's "KeyList" or
// "ChannelMask" anywhere in the document. GUI thread only, except the change notices, which only
// set flags.

#include "objectmodel/AccessorSubscriptor.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/Reference.h"
#include "ui/buttons/RenderButtonStampBox.h"
#include "ui/buttons/RenderButtonStampBoxVariants.h"
#include "ui/buttons/RenderCheckBox.h"
#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <atomic>
#include <vector>

class CAnimStack;
class CAnimTrackBase;
class CControlGroup;
class CObject3D;
class CRenderChannelEdit;
class CRenderControl;
class CRenderSpaceSwitchingChannelEdit;
class CTransformDialog;

// A group button: its channel mask in the window's channel selection. A left press clears the
// group's channels when all of them are selected and selects them otherwise; a right press selects
// every channel when none is selected and clears the selection otherwise; a middle press selects the
// group alone. Drawn pushed while all of its channels are selected.
class CRenderTransformChannelMasterButton : public CRenderButtonStampBoxScissored {
 public:
  CRenderTransformChannelMasterButton(CTransformDialog* dialog, const CLocalString& name,
                                      const QString& image, unsigned mask);
  unsigned GetMask() const { return _mask; }
  void OnSpecifiedButtonDown(unsigned flags, QPoint point, unsigned part, EClick click) override;
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonDown(unsigned flags, QPoint point, unsigned part) override;
  bool IsPushed() override;

 private:
  CTransformDialog* _dialog;
  unsigned _mask;
};

// The check box of one channel in the window's channel selection, without a label (its name is its
// tooltip). Left click toggles the channel; right click selects every channel when none is
// selected and clears the selection otherwise; middle click selects this channel alone.
class CRenderTransformChannelCheckBox : public CRenderCheckBoxScissored {
 public:
  CRenderTransformChannelCheckBox(CTransformDialog* dialog, const CLocalString& name, unsigned channel);
  unsigned GetChannel() const { return _channel; }
  bool IsChecked() override;
  void SetCheck(bool checked) override;
  void PaintText(const QRectangle&) override {}
  void OnRButtonDown(unsigned flags, QPoint point, unsigned part) override;
  void OnMButtonDown(unsigned flags, QPoint point, unsigned part) override;

 private:
  CTransformDialog* _dialog;
  unsigned _channel;
};

// The reset button: "Reset to Bind Pose" in the rigging context, "Reset to Ref Pose" in the
// animation context.
class CRenderButtonResetTransform : public CRenderButtonStampBox {
 public:
  using CRenderButtonStampBox::CRenderButtonStampBox;
  QString GetToolTipText(unsigned part) override;
};

class CTransformDialog : public CGenericDialog, public CRefOwner, public CAccessorSubscriptor {
 public:
  static CDialogReg<CTransformDialog> DialogReg;
  // Names (texts) of the window and of its controls without a table of their own.
  enum : unsigned {
    TitleText = 796,
    GhostListText = 797,
    SizeBarText = 471,
    ResetRiggingText = 734,
    ResetAnimationText = 736,
  };
  enum EGroup : int {
    GroupMove = 0,
    GroupRotate,
    GroupScale,
    GroupPoleAngle,
    GroupReverseFootAngles,
    GroupBlendshape,
    GroupCamera,
    GroupSpaceSwitching,
    GroupCount
  };
  enum ECommand : int {
    CommandReset = 0,
    CommandCopy,
    CommandPaste,
    CommandPasteAfter,
    CommandMirror,
    CommandFreeze,
    CommandCount
  };
  // The channel mask of each group, in group order.
  static const unsigned GroupMasks[GroupCount];
  // The registered names of the commands the command buttons run, in command order.
  static const char* const CommandActions[CommandCount];

  explicit CTransformDialog(CRenderControl* parent);
  ~CTransformDialog() override;

  QString GetManualEntryURL() const override;
  // Removes the keyboard focus group of the edits.
  void OnDestroy() override;
  // The frame, then the connectors right of the group buttons.
  void Paint() override;
  // Follows the current scene and layer, then runs Update when the window is out of date and
  // refreshes the values when a followed object changed.
  void OnRefresh() override;
  void OnSelectionChanged() override;
  void OnHierarchyChanged(CDataObject* target, CDataObject* object) override;
  void OnRefValueChanged(const CDataObject* target, const CAtom& name) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // "KeyList" or "ChannelMask" of any track changed.
  void OnValueChanged(const CDataObject* object, const CAtom& name) override;
  void OnValueAccessed(const CDataObject*, const CAtom&) override {}

  // Recomputes the shown object, the shown track and the three masks, and refreshes every edit.
  void Update();
  // Refreshes the value of every channel edit.
  void RefreshChannels();
  bool NeedsUpdate() const { return _updateFlag; }
  // How many times Update ran (tests and benchmarks).
  unsigned GetUpdateCount() const { return _updateCount; }

  unsigned GetChannelSelection() const { return _channelSelection; }
  void SetChannelSelection(unsigned selection);
  // Bit i set when channel i is keyed (in the track's "ChannelMask" and not forbidden) in the
  // tracks of every selected object.
  unsigned GetKeyedMask() const { return _keyedMask; }
  // Bit i set when no selected object keys channel i.
  unsigned GetUnkeyedMask() const { return _unkeyedMask; }
  // The channels the selected objects allow, less the forbidden ones.
  unsigned GetAvailableMask() const { return _availableMask; }
  // The last selected 3D object, or null.
  CObject3D* GetShownObject() const;
  // The current layer's track at the shown object's controller index, or null.
  CAnimTrackBase* GetShownTrack() const;
  // The layer the window follows (the dialog manager's current stack), or null.
  CAnimStack* GetStack() const;
  CDataObject* GetScene() const { return _scene.Get(); }
  // True in the animation interface context of the followed scene.
  bool IsAnimationContext() const;

  // The edits in keyboard focus order (channels 0 to 12, 16, 13, 14, 15).
  const std::vector<CRenderControl*>& GetEdits() const { return _edits; }
  // The edit of `channel` (0 to 16), or null.
  CRenderControl* GetEdit(unsigned channel) const;
  CRenderTransformChannelCheckBox* GetCheckBox(unsigned channel) const;
  CRenderTransformChannelMasterButton* GetGroupButton(int group) const { return _groups[group]; }
  CRenderButtonStampBox* GetCommandButton(int command) const { return _commands[command]; }

  // The open Transform window, or null.
  static CTransformDialog* FindOpen();
  // The channel selection of the open window; every channel without one (the window's default).
  static unsigned GetChannelSelectionOrAll();

  // The rectangles of the connectors drawn right of a group button whose rectangle is `button`
  // (window pixels) for a group of `rows` rows, with the trident's half height `h`, thickness `t`
  // and prong width `w`.
  static std::vector<QRectangle> ConnectorRects(const QRectangle& button, int rows, int h, int t, int w);

 private:
  void FollowCurrent();
  void MarkForUpdate();

  unsigned _channelSelection = 0xFFFFFFFFu;
  unsigned _keyedMask = 0;
  unsigned _unkeyedMask = 0xFFFFFFFFu;
  unsigned _availableMask = 0;
  std::atomic<bool> _updateFlag{true};
  std::atomic<bool> _refreshValues{false};
  unsigned _updateCount = 0;
  CReference<CObject3D> _shownObject{this};
  CReference<CAnimTrackBase> _shownTrack{this};
  // The dialog manager's current scene, animation, layer and pose as last seen.
  CReference<CDataObject> _scene{this};
  CReference<CDataObject> _animation{this};
  CReference<CDataObject> _stack{this};
  CReference<CDataObject> _pose{this};
  std::vector<CRenderControl*> _edits;
  std::vector<CRenderControl*> _editsByChannel;
  // The channel edits among them (every row but the space-switching one), in channel order.
  std::vector<CRenderChannelEdit*> _channelRows;
  std::vector<CRenderTransformChannelCheckBox*> _checkBoxes;
  CRenderTransformChannelMasterButton* _groups[GroupCount] = {};
  CRenderButtonStampBox* _commands[CommandCount] = {};
  CControlGroup* _group = nullptr;
};
