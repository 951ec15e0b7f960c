/*
 * Implements the user actions that select, deselect or toggle objects, alone, as an array or as a
 * hierarchy. Each one reads a single parameter and does nothing when it is null. Selecting goes
 * through CSelection::SelectObject, which numbers the objects in call order, so the order of a
 * list decides which object ends up newest. The controller action passes its scene to the
 * selection manager instead.
 */
#include "app/selection/SelectionActions.h"

#include "app/actions/ParamListBase.h"
#include "app/actions/ReadParameter.h"
#include "app/selection/Selection.h"
#include "app/selection/SelectionManager.h"

#include <vector>

CUserActionInfo<CActionDeselectAllControllers> CActionDeselectAllControllers::ActionInfo(
    "CActionDeselectAllControllers", 0);
CUserActionInfo<CActionSelectObjectArray> CActionSelectObjectArray::ActionInfo("CActionSelectObjectArray", 0);
CUserActionInfo<CActionDeselectObjectArray> CActionDeselectObjectArray::ActionInfo(
    "CActionDeselectObjectArray", 0);
CUserActionInfo<CActionToggleObjectSelection> CActionToggleObjectSelection::ActionInfo(
    "CActionToggleObjectSelection", 0);
CUserActionInfo<CActionSelectHierarchy> CActionSelectHierarchy::ActionInfo("CActionSelectHierarchy", 0);
CUserActionInfo<CActionToggleHierarchySelection> CActionToggleHierarchySelection::ActionInfo(
    "CActionToggleHierarchySelection", 0);

namespace {

CDataObject* ReadObject(const CParamListBase& params) {
  // Starts as null, so a parameter that is not filled in reads as no object.
  CDataObject* object = nullptr;
  params.ReadParams(1, new CReadParameterDirect<CDataObject*>(&object));
  return object;
}

std::vector<CDataObject*>* ReadObjects(const CParamListBase& params) {
  std::vector<CDataObject*>* objects = nullptr;
  params.ReadParams(1, new CReadParameterDirect<std::vector<CDataObject*>*>(&objects));
  return objects;
}

// Appends the 3D objects below `object`, depth first with parents before children, then `object`.
void CollectHierarchy(CDataObject* object, std::vector<CDataObject*>& objects) {
  // A local struct gives the recursion a function that can call itself by name.
  struct Walk {
    static void Below(CDataObject* parent, std::vector<CDataObject*>& out) {
      for (CDataObject* child : parent->GetChildren()) {
        if (child->IsObject3D()) out.push_back(child);
        // The walk descends through children that are not 3D objects too, so a 3D object beneath
        // one is still found.
        Below(child, out);
      }
    }
  };
  Walk::Below(object, objects);
  // The starting object is added without the 3D test. With children B and D, and C under B, all
  // 3D, the list is B, C, D, then the object.
  objects.push_back(object);
}

}  // namespace

void CActionDeselectAllControllers::Execute(const CParamListBase& params, CParamList**) {
  if (CDataObject* scene = ReadObject(params))
    CSelectionManager::GetOfDocumentScene(scene)->DeselectAllControllers();
}

void CActionSelectObjectArray::Execute(const CParamListBase& params, CParamList**) {
  if (std::vector<CDataObject*>* objects = ReadObjects(params))
    for (CDataObject* object : *objects)
      if (object && object->CanSelect()) CSelection::SelectObject(object);
}

void CActionDeselectObjectArray::Execute(const CParamListBase& params, CParamList**) {
  if (std::vector<CDataObject*>* objects = ReadObjects(params))
    for (CDataObject* object : *objects)
      if (object) CSelection::DeselectObject(object);
}

void CActionToggleObjectSelection::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = ReadObject(params);
  if (!object) return;
  // This tests for a CSelection child of either kind, so an element selection in first place is
  // erased as well, rather than replaced by an object selection.
  if (CDataObject* selection = object->GetChild(CSelection::ClassReg()))
    selection->Erase();
  else
    CSelection::SelectObject(object);
}

void CActionSelectHierarchy::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = ReadObject(params);
  if (!object) return;
  std::vector<CDataObject*> objects;
  // The list is complete before the first selection is made, because selecting attaches a new
  // child and would change the child lists during the walk.
  CollectHierarchy(object, objects);
  // The starting object comes last and so takes the highest number, if it can be selected.
  for (CDataObject* each : objects) CSelection::SelectObject(each);
}

void CActionToggleHierarchySelection::Execute(const CParamListBase& params, CParamList**) {
  CDataObject* object = ReadObject(params);
  if (!object) return;
  // Read once, before the loop: the starting object's state decides for the whole hierarchy, so a
  // partly selected one becomes uniform instead of having each member flipped.
  const bool deselect = object->IsSelected();
  std::vector<CDataObject*> objects;
  CollectHierarchy(object, objects);
  for (CDataObject* each : objects)
    deselect ? CSelection::DeselectObject(each) : CSelection::SelectObject(each);
}
