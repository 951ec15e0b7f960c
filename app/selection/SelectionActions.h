#pragma once

#include "app/actions/UserAction.h"
#include "app/actions/UserActionInfo.h"

// The commands that change the selection of a scene: picking in the views, the hierarchy tree and
// the picker run them, so a selection change is logged and undone like any command. Objects are
// selected through their CSelection child (CSelection::SelectObject, DeselectObject). A scene is
// passed as a `CDataObject*` (the document's scene), object lists as `std::vector<CDataObject*>*`.

// Deselects every object of the scene. Parameter: the scene.
class CActionDeselectAllControllers : public CUserAction {
  POM_USER_ACTION(CActionDeselectAllControllers)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Selects, in list order, each object of the list that can be selected. Parameter: the list.
class CActionSelectObjectArray : public CUserAction {
  POM_USER_ACTION(CActionSelectObjectArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Deselects each object of the list in order. Parameter: the list.
class CActionDeselectObjectArray : public CUserAction {
  POM_USER_ACTION(CActionDeselectObjectArray)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Erases the object's selection child when it has one, else selects the object. Parameter: the
// object.
class CActionToggleObjectSelection : public CUserAction {
  POM_USER_ACTION(CActionToggleObjectSelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// Selects every 3D object below the object, depth first with parents before children, then the
// object itself (which so becomes the last selected). Parameter: the object.
class CActionSelectHierarchy : public CUserAction {
  POM_USER_ACTION(CActionSelectHierarchy)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};

// For a selected object, deselects every 3D object below it and then the object, in the order of
// CActionSelectHierarchy; for an unselected one, selects them all that way. Parameter: the object.
class CActionToggleHierarchySelection : public CUserAction {
  POM_USER_ACTION(CActionToggleHierarchySelection)
 public:
  void Execute(const CParamListBase& params, CParamList** results) override;
};
