#pragma once
// The space-switching dialog: in the animation interface the user picks, for the selected keys of
// the selected controllers, the space those controllers follow from those keys on (the character,
// the hierarchy parent or a spaceable controller of a character). Its class-wide operations change
// the space of keys while keeping the poses and guard the changes (IK chains, hierarchy and space
// loops); other animation tools call them too.
//
// The key operations and the IK rule live in animation/; the window, its controls, its
// registration and the loop check, which evaluates the whole scene as the views do, are defined by
// animeditors/ (SpaceSwitchingWindow.cpp). GUI thread only.

#include "ui/dialogs/DialogReg.h"
#include "ui/dialogs/GenericDialog.h"

#include <vector>

class CAnimation;
class CAnimStack;
class CAnimTrackMRS;
class CCharacter;
class CObject3D;
class CRenderButtonStampBox;
class CRenderComboCharacter;
class CRenderListController;
class CRenderSizeBar;

class CSpaceSwitchingDialog;

// The dialog's registration: the dialog manager asks it, whenever it re-applies the interface
// context's dialogs, to open or keep the dialog itself (it never places it from saved positions).
template <class T>
class CDialogSpaceSwitchingReg : public CDialogReg<T> {
 public:
  CDialogSpaceSwitchingReg() : CDialogReg<T>(nullptr, 0) {}
  bool RestoreForContext(CRenderDialog* openDialog) override;
};

class CSpaceSwitchingDialog : public CGenericDialog {
 public:
  // What the dialog is wanted for: nothing (closed), or creating or changing space keys.
  enum ESpaceSwitchingAction : int { ActionNone = 0, ActionKeyCreationOrModification = 3 };
  // Texts: title, key button (identifier and tooltip), combo and list names, no spaceable
  // controller, the three IK conflicts and the loop.
  enum : unsigned {
    TitleText = 646,
    KeyButtonId = 641,
    KeyButtonTip = 642,
    ComboText = 644,
    ListText = 645,
    SizeBarText = 471,
    NoSpaceText = 1019,
    ConflictIKToOtherCharacterText = 1504,
    ConflictChainJointText = 1505,
    ConflictChainRootToOtherCharacterText = 1506,
    LoopText = 1507,
    CloseButtonId = 138,
  };

  static ESpaceSwitchingAction _spaceSwitchingAction;
  // The objects selected when the dialog was last requested, in selection order.
  static std::vector<CObject3D*> _selectedObjects;
  static CDialogSpaceSwitchingReg<CSpaceSwitchingDialog> DialogReg;

  explicit CSpaceSwitchingDialog(CRenderControl* parent);
  ~CSpaceSwitchingDialog() override;

  // Placement and size (control window width by the space-switching window height), modal.
  void Init() override;
  // Close: the dialog is no longer wanted. Key button: refuses IK conflicts, otherwise runs the
  // key command once per requested object with the chosen space, then the loop check; closes.
  void OnMenuButtonClicked(unsigned id) override;
  QString GetManualEntryURL() const override;
  // Never placed from the saved positions, never docked.
  bool KeepsOwnPosition() const override { return true; }
  bool CanDock() const override { return false; }

  CRenderComboCharacter* GetCombo() const { return _combo; }
  CRenderListController* GetList() const { return _list; }
  CRenderButtonStampBox* GetKeyButton() const { return _keyButton; }

  // The open hook of the registration: opens the dialog under the main interface root when it is
  // wanted, none is open and some character has a spaceable controller; with none, the dialog is
  // no longer wanted and a message box says how to make spaces. True in every case.
  static bool OpenIfWanted(CRenderDialog* openDialog);

  // Moves keys into `newSpace` (null: each track target's hierarchy parent) keeping the target's
  // global transform at every key: for each track of `tracks` and each index of `keyIndices`, the
  // key's value is re-expressed from its old space into the new one and the new space is recorded
  // on the key, under an accessor on the track's "KeyList" that marks the key for undo; the
  // tracks' caches are dropped afterwards. The old space is `oldSpace` when given; else, with
  // `oldSpaceFromKey`, each key's own recorded space (its parent when it names none); else the
  // target's space at the key's frame over `animation`'s layers (null: the animation the track's
  // layer belongs to). Every value is computed before any key changes, so tracks whose targets
  // are each other's spaces convert consistently. Null tracks, tracks without target or layer,
  // and indices past a track's keys are skipped.
  static void ModifySpaceSwitchingSpace(CObject3D* newSpace, const std::vector<unsigned>& keyIndices,
                                        const std::vector<CAnimTrackMRS*>& tracks, CObject3D* oldSpace,
                                        bool oldSpaceFromKey, CAnimation* animation);
  // Appends the controllers of the dialog manager's current character that are selected, in
  // "Controllers" order; nothing without a current character. `controllers` is not cleared.
  static void GetSelectedControllersOfCurrentCharacter(std::vector<CObject3D*>& controllers);
  // Appends the move/rotate/scale tracks of `stack`'s track list (by controller index, empty slots
  // skipped); a null stack means the current layer of the dialog manager's current animation.
  static void GetMRSTracksOfStack(std::vector<CAnimTrackMRS*>& tracks, const CAnimStack* stack);
  // The same, keeping the tracks whose target is a selected controller of the current character.
  static void GetMRSTracksOfStackAndSelectedControllers(std::vector<CAnimTrackMRS*>& tracks,
                                                        const CAnimStack* stack);
  // True, after posting the reason as an error, when a selected controller of the current
  // character may not take a space of `targetCharacter`: it is a joint of a chain controller's
  // chain (any space), or, for a space of another character, the chain controller itself, the
  // chain root, or an ancestor of either. `space` plays no part.
  static bool IsControllerToBeSpaceSwitchedInConflictWithIkController(const CCharacter* targetCharacter,
                                                                      const CObject3D* space);
  // Evaluates the whole scene at every key time of every animation of every character; when some
  // time cannot be evaluated (a hierarchy or space loop) reverts the current document's open undo
  // step and posts the loop text as an error. Every character's current animation and the
  // document's evaluation frame are as before: the animations are made current in turn through
  // the characters' "CurrentAnim", within the open step, and set back before it returns, whatever
  // `switchAnimationsThroughCharacters` says. True when a loop was found.
  static bool CancelCurrentActionIfSpaceSwitchingLoopProblemDetected(bool switchAnimationsThroughCharacters);

 private:
  CRenderComboCharacter* _combo = nullptr;
  CRenderListController* _list = nullptr;
  CRenderButtonStampBox* _keyButton = nullptr;
  CRenderSizeBar* _sizeBar = nullptr;
};

template <class T>
bool CDialogSpaceSwitchingReg<T>::RestoreForContext(CRenderDialog* openDialog) {
  return T::OpenIfWanted(openDialog);
}
