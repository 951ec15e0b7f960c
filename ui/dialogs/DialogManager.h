#pragma once
// The single owner of what the floating windows share: the set of live dialogs, lookup of a dialog
// by its class registration, the dock candidate of a dragged dialog, the dialog layout of each
// interface context ("Rigging" 0, "Animation" 1) and the current editing context (scene,
// character, pose, animation, stack, stack selection) that the dialogs show. GUI thread only.

#include "objectmodel/Atom.h"
#include "objectmodel/RefOwner.h"
#include "objectmodel/RefProxy.h"
#include "objectmodel/Reference.h"
#include "render/Rectangle.h"

#include <QPoint>

#include <memory>
#include <set>

class CDataObject;
class CDialogRegBase;
class CFileObject;
class CRenderControl;
class CRenderDialog;
class CSubscriptionBase;

// What the dialog manager asks of the scene, animation and preference subsystems built above the
// toolkit. Every hook may be left null; the documented fallback then applies.
struct CDialogManagerHooks {
  // The "InterfaceContextIndex" (0 Rigging, 1 Animation) of `scene`. Unset: 0.
  int (*interfaceContext)(CDataObject* scene) = nullptr;
  // The editing context of `scene`: its "CurrentCharacter" and, from it, the pose, animation,
  // animation stack and stack selection the dialogs show (null where there is none). Unset: all
  // null.
  void (*editingContext)(CDataObject* scene, CDataObject*& character, CDataObject*& pose,
                         CDataObject*& animation, CDataObject*& stack,
                         CDataObject*& stackSelection) = nullptr;
  // Hands the scene to the views' painter when the current file changes. Unset: nothing.
  void (*setPainterScene)(CDataObject* scene) = nullptr;
  // Whether a member change of `object` alters the editing context (current character,
  // animation, stack, the Spinner's flags): 1 refresh, 2 the interface context switched, 0 neither.
  // Unset: 0.
  int (*watchedMemberChanged)(const CDataObject* object, const CAtom& member) = nullptr;
};

CDialogManagerHooks& DialogManagerHooks();

class CDialogManager : public CRefOwner {
 public:
  static constexpr int MainDialogCount = 17;
  // The class names of the registrations whose dialogs make up the layouts, in restoring order.
  static const char* const MainDialogClassNames[MainDialogCount];

  static const CAtom DockScreenLeftAtom;
  static const CAtom DockScreenRightAtom;

  // The singleton, created on first use.
  static CDialogManager* Get();
  static CDialogManager* GetOrNot() { return _Instance; }
  // Deletes the singleton (the dialogs stay with the control tree).
  static void Release();

  // Follows the workspace's current document from now on, then OnFileChanged(); the GL host calls
  // it when it creates its interface.
  void Init();
  // The current scene's interface context; -1 while there is no current scene.
  int GetInterfaceContext() const;
  // The root control that created dialogs go under; null when no host made its tree.
  CRenderControl* GetRoot() const;
  void SetRoot(CRenderControl* root) { _root = root; }

  void OnMainWindowResize(const QRectangle& client);
  // Restores the current context's layout when positions need an update and a scene is open;
  // answers whether a layout was restored.
  bool UpdateDialogPositions();
  // Opens, closes, places and docks the main dialogs as saved for `context` (0 or 1); see the
  // source. False without a host root or window size; true otherwise.
  bool RestoreDialogPositions(unsigned context, CDialogRegBase* reg);
  // Writes the default layouts of both contexts where positions are missing (erasing those of
  // preferences older than 19.3.3.9 first).
  void InterfaceConfigInit();

  // The first live dialog (address order) created by `reg`, or null.
  CRenderDialog* FindDialog(CDialogRegBase* reg) const;
  // The open settings pop-up of `dialog`, or null.
  CRenderDialog* FindSettingsDialog(CRenderDialog* dialog) const;
  // The dialog below which `dialog` would dock with its top-left and top-right corners at the
  // given host points; `byLeft` tells the alignment found. Null when none is near or `dialog` is
  // not live.
  CRenderDialog* FindDock(CRenderDialog* dialog, const QPoint& topLeft, const QPoint& topRight,
                          bool& byLeft) const;

  // The live dialogs; a dialog enters in its constructor and leaves in its destructor.
  const std::set<CRenderDialog*>& GetDialogs() const { return _dialogs; }
  void AddDialog(CRenderDialog* dialog) { _dialogs.insert(dialog); }
  void RemoveDialog(CRenderDialog* dialog) { _dialogs.erase(dialog); }
  // The registration of the settings pop-up, set by the preferences subsystem; null until then.
  static CDialogRegBase*& SettingsDialogReg();

  // The current editing context (null when none).
  CDataObject* GetCurrentScene() const { return _scene.Get(); }
  CDataObject* GetCurrentCharacter() const { return _character.Get(); }
  CDataObject* GetCurrentPose() const { return _pose.Get(); }
  CDataObject* GetCurrentAnimation() const { return _animation.Get(); }
  CDataObject* GetCurrentStack() const { return _stack.Get(); }
  CDataObject* GetCurrentStackSelection() const { return _stackSelection.Get(); }
  // The references themselves, for controls that follow them through proxies (CRefProxy).
  CReference<CDataObject>* GetCurrentSceneReference() { return &_scene; }
  CReference<CDataObject>* GetCurrentCharacterReference() { return &_character; }
  CReference<CDataObject>* GetCurrentAnimationReference() { return &_animation; }
  CReference<CDataObject>* GetCurrentStackReference() { return &_stack; }
  // Makes `stack` the current stack and clears the current stack selection (an animation's layer
  // being made current).
  void SetCurrentStack(CDataObject* stack) {
    _stack = stack;
    _stackSelection = nullptr;
  }
  bool IsRefreshPending() const { return _refreshPending; }
  bool PositionsNeedUpdate() const { return _positionsNeedUpdate; }

  // Notification handlers.
  void OnSelectionChanged();
  void OnAfterCommand();
  void OnFileChanged();
  void OnRefValueChanged(const CDataObject* object, const CAtom& member) override;
  void OnRefDeleted(CReferenceBase* reference, CDataObject* target) override;
  // The workspace's current document changed: OnFileChanged().
  void OnProxyTargetChanged(const CRefProxyBase* proxy) override;

 private:
  CDialogManager();
  ~CDialogManager() override;

  // Attaches the file proxy to the current-document reference of the workspace when a workspace
  // exists and the proxy does not follow it yet (the workspace is made after the manager, or a new
  // one replaced it); true when it attached now.
  bool FollowCurrentFile();

  std::unique_ptr<CSubscriptionBase> _selectionSubscription;
  std::unique_ptr<CSubscriptionBase> _commandSubscription;
  CRenderControl* _root = nullptr;
  std::set<CRenderDialog*> _dialogs;
  bool _refreshPending = true;
  bool _positionsNeedUpdate = true;
  // The host's client rectangle at the last update; a change means the main window was resized.
  QRectangle _lastClient;
  // Follows the workspace's current document: every switch of document calls OnFileChanged.
  std::unique_ptr<CRefProxy<CReference<CFileObject>>> _fileProxy;
  CReference<CDataObject> _scene{this};
  CReference<CDataObject> _character{this};
  CReference<CDataObject> _pose{this};
  CReference<CDataObject> _animation{this};
  CReference<CDataObject> _stack{this};
  CReference<CDataObject> _stackSelection{this};
  static CDialogManager* _Instance;
};
