#pragma once
// The commands of the Picker: moving the selection through the current character's controllers,
// selecting controllers by kind and side, adding an object to or removing it from the current
// layer, marking objects as parent spaces, renaming, reordering the character's controllers,
// cycling the joints' skin smoothing and setting a blendshape controller's influence in the
// selected keys. Every one is a logged, undoable command. GUI thread for SelfExec; Execute runs
// where the action manager runs commands.

#include "app/actions/ParamListText.h"
#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

#include <QString>

#include <vector>

class CAnimStack;
class CAnimTrackBlendshape;
class CAnimation;
class CCharacter;
class CDataObjectRegBase;
class CJoint;
class CObject3D;
class CScene;

// A reorder permutation travels by value and is logged as a list "{2, 0, 1}".
template <>
struct CParamText<std::vector<unsigned int>> {
  static QString ToString(const std::vector<unsigned int>& value);
  static bool FromString(const QString& token, std::vector<unsigned int>& value, CParamValueStore* store);
};

namespace picker {

// The dialog manager's current scene, character, animation and layer (null when none).
CScene* CurrentScene();
CCharacter* CurrentCharacter();
CAnimation* CurrentAnimation();
CAnimStack* CurrentStack();
// The character's controllers in navigation order: "Controllers" order, auxiliary classes left
// out and, with a layer whose controller set is not being edited, only objects with a track in it.
std::vector<CObject3D*> NavigationOrder(const CCharacter* character, CAnimStack* stack);
// Whether `object` has a track in `stack`.
bool HasTrack(const CAnimStack* stack, const CObject3D* object);

}  // namespace picker

// ---- Navigation ----

// The four navigation commands share their availability and their gathering.
class CActionControllerNavigation : public CUserAction {
 public:
  // A current character with at least one controller in navigation order.
  static bool CanSelfExec();

 protected:
  // Reads the scene parameter; the navigation order of the current character, or empty.
  static std::vector<CObject3D*> Order(const CParamListBase& params, CScene*& scene);
  // Clears the scene's object selection (element selections stay) and selects `target`.
  static void SelectAlone(CScene* scene, CObject3D* target);
  // The index of the last selected object in `order`, or -1.
  static int LastSelectedIndex(CScene* scene, const std::vector<CObject3D*>& order);
};

// Parameter: the scene (`CScene*`). Selects the controller before the last selected one, wrapping
// from the first to the last; nothing when the last selection is not listed.
class CActionPreviousController : public CActionControllerNavigation {
  POM_USER_ACTION(CActionPreviousController)
 public:
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// As PreviousController, forwards, wrapping from the last to the first.
class CActionNextController : public CActionControllerNavigation {
  POM_USER_ACTION(CActionNextController)
 public:
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Replaces the object selection by the first controller.
class CActionFirstController : public CActionControllerNavigation {
  POM_USER_ACTION(CActionFirstController)
 public:
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Replaces the object selection by the last controller.
class CActionLastController : public CActionControllerNavigation {
  POM_USER_ACTION(CActionLastController)
 public:
  static void SelfExec();
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// ---- Selection by kind and side ----

// Parameter of every selection command: the character (`CCharacter*`).
class CActionSelectControllers : public CUserAction {
 public:
  // A current character.
  static bool CanSelfExec();
  // Replaces the object selection of the character's scene by its listed controllers of class
  // `reg` (any class when null; derived classes too with `kindOf`) whose names are on the left
  // and/or right side by the mirror rules of the preferences. The former last selection, when it
  // is selected again, stays the last one.
  static void SelectControllers(const CCharacter* character, const CDataObjectRegBase* reg, bool left,
                                bool right, bool kindOf);
  // Replaces the object selection by the listed face blendshape controllers whose "IsUp" is `up`.
  static void SelectFaceControllers(const CCharacter* character, bool up);

 protected:
  static CCharacter* ReadCharacter(const CParamListBase& params);
  static void RunOnCurrentCharacter(const CUserActionInfoBase& info);
};

#define POM_PICKER_SELECT_ACTION(C)                                            \
  class C : public CActionSelectControllers {                                  \
    POM_USER_ACTION(C)                                                         \
   public:                                                                     \
    static void SelfExec();                                                    \
    void Execute(const CParamListBase& params, CParamList** results) override; \
  };

POM_PICKER_SELECT_ACTION(CActionSelectAllControllers)
POM_PICKER_SELECT_ACTION(CActionSelectLeftControllers)
POM_PICKER_SELECT_ACTION(CActionSelectRightControllers)
POM_PICKER_SELECT_ACTION(CActionSelectIKControllers)
POM_PICKER_SELECT_ACTION(CActionSelectRFControllers)
POM_PICKER_SELECT_ACTION(CActionSelectAllBSControllers)
POM_PICKER_SELECT_ACTION(CActionSelectAllFBSControllers)
POM_PICKER_SELECT_ACTION(CActionSelectLeftFBSControllers)
POM_PICKER_SELECT_ACTION(CActionSelectRightFBSControllers)
POM_PICKER_SELECT_ACTION(CActionSelectUpFBSControllers)
POM_PICKER_SELECT_ACTION(CActionSelectDownFBSControllers)

#undef POM_PICKER_SELECT_ACTION

// ---- Layers, spaces, names ----

// Parameters: the layer (`CAnimStack*`), the object (`CObject3D*`). Adds the object (with the
// other selected objects of its character when it is selected, and the objects each rig
// controller drives) to the layer when it has no track there, else removes them.
class CActionEditStackControllers : public CUserAction {
  POM_USER_ACTION(CActionEditStackControllers)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The work of the command; with `onlyAdd` an object that already has a track is left alone.
  static void PublicExecute(CAnimStack* stack, CObject3D* object, bool onlyAdd);
};

// Registered, does nothing itself: the base of the commands that act on the clicked object or on
// the whole selection when the clicked object is part of it.
class CActionMultiSelectionPicker : public CUserAction {
  POM_USER_ACTION(CActionMultiSelectionPicker)
 public:
  void Execute(const CParamListBase&, CParamList**) override {}
  // The selected 3D objects of the current scene, in selection order, when one of them has the
  // controller index of `object`; otherwise `object` alone.
  static void GetListOfConcernedObject(CObject3D* object, std::vector<CObject3D*>& objects);
};

// Parameter: the object (`CObject3D*`). The clicked object's "usable as a space" bit decides:
// set, it is cleared on every concerned object; clear, it is set on all.
class CActionToggleSpaceable : public CActionMultiSelectionPicker {
  POM_USER_ACTION(CActionToggleSpaceable)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: the object (`CObject3D*`), the new name (`QString`). The name is made unique among
// the object's siblings. An empty name, or one holding "/" or a control character, is refused
// with a warning in the log.
class CActionPickerDialogRename : public CUserAction {
  POM_USER_ACTION(CActionPickerDialogRename)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Parameters: the character (`CCharacter*`), the permutation (`std::vector<unsigned int>`, by
// value): the new "Controllers" entry i is the old entry permutation[i]. A list that is not a
// permutation of the current controller count is refused with a warning; an identity changes
// nothing and sends no reorder notice.
class CActionPickerReorderControllers : public CUserAction {
  POM_USER_ACTION(CActionPickerReorderControllers)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  static bool IsPermutation(const std::vector<unsigned int>& order, size_t count);
};

// Parameter: the joint (`CJoint*`, may be null). Cycles the joint's "SmoothMethod" High, Low, Off
// and gives the new value to every concerned joint of the current character.
class CActionModifyNbSmoothIteration : public CActionMultiSelectionPicker {
  POM_USER_ACTION(CActionModifyNbSmoothIteration)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
  // The value after `method`: 0 to 1, 1 to 2, 2 to 0, anything else to 1.
  static int NextMethod(int method);
};

// Parameters: the track (`CAnimTrackBlendshape*`), the value (`float`). Writes the influence
// (vertical channel) of every selected key of the current layer; nothing without selected keys.
class CActionSetBlendshapeInfluence : public CUserAction {
  POM_USER_ACTION(CActionSetBlendshapeInfluence)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
