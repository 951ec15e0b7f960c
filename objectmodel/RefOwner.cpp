/*
 * None of the notices is pure virtual, so a derived owner overrides just those it needs and the
 * rest have no effect.
 */
#include "objectmodel/RefOwner.h"

void CRefOwner::OnPreRefDeleted(CReferenceBase*, CDataObject*) {}
void CRefOwner::OnRefDeleted(CReferenceBase*, CDataObject*) {}
void CRefOwner::OnHierarchyChanged(CDataObject*, CDataObject*) {}
void CRefOwner::OnRefValueChanged(const CDataObject*, const CAtom&) {}
void CRefOwner::OnRefValueAccessed(const CDataObject*, const CAtom&) {}
void CRefOwner::OnProxyTargetChanged(const CRefProxyBase*) {}
