#pragma once

#include <vector>

class CDataObject;

// The objects selected in `scene` (a document root's scene object, may be null), in the order their
// selections were registered: the parents of its object selections. Empty when `scene` is null; a
// scene without a selection manager is given one (CSelectionManager::GetOfDocumentScene).
std::vector<CDataObject*> SelectedObjectsOf(CDataObject* scene);
