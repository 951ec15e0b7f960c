#pragma once

#include "objectmodel/Atom.h"

class CFileObject;

// The action manager's calls into the undo history of the documents.
namespace undosteps {

// Closes the open undo step of every document under `name` (flags 0x02: the step is not kept).
// True when any document recorded a step.
bool FinalizeAction(const CAtom& name, unsigned flags);
// Reverts the open undo step of `document` in place; the step stays open.
void UndoCurrent(CFileObject* document);
// Sends the member-change notifications of the open step of `document`.
void NotifyMemberChanges(CFileObject* document);

}  // namespace undosteps
