#include "objectmodel/UndoRedoManager.h"

#include "objectmodel/SingletonDestruction.h"

CUndoRedoManager* CUndoRedoManager::_Instance = nullptr;
POM_SINGLETON_DESTRUCTOR(CUndoRedoManager);

CUndoRedoManager* CUndoRedoManager::Get() {
  if (!_Instance) _Instance = new CUndoRedoManager;
  return _Instance;
}

void CUndoRedoManager::Release() {
  delete _Instance;
  _Instance = nullptr;
}

// The history is not recorded yet: these are the points where the object model hands its changes
// over.
void CUndoRedoManager::OnObjectChange(CDataObject*, const CMemberAtomBase&) {}
void CUndoRedoManager::OnObjectReparent(CDataObject*, CDataObject*, CDataObject*) {}
void CUndoRedoManager::OnObjectRemoved(CDataObject*) {}
void CUndoRedoManager::AddInvalidMember(CDataObject*, const CMemberAtomBase&) {}
